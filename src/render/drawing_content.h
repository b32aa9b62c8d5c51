// What the picture shows, read from the three compiled files: the stations,
// signals, boards, slowdowns and tunnels at their chainages, and the height
// profile from the gradients. Nothing here knows the page.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/track_model.h"

namespace binario {

// The content of the three compiled files, by reference. The plan may be
// empty (not dimensioned, or no point assigned): the picture then says so.
struct scenario_disegnabile {
    const std::vector<cella>& celle;
    const std::array<voce, numero_voci>& tabella;
    const planimetria_metrica& planimetria;
};

// One tunnel as the cells carry it: a maximal run of consecutive cells with the
// same non-zero galleria value. A change of value starts a new tunnel.
struct tratto_galleria {
    int32_t prima_cella = 0;
    int32_t ultima_cella = 0;  // included
    uint8_t tipo = 0;
};
std::vector<tratto_galleria> gallerie_da_celle(const std::vector<cella>& celle);

// The height profile from the gradients: cell i holds (pendenza - 100) per mille
// over chainage 50 i to 50 (i + 1). Points at 0, 50, 100, ... and at `lunghezza`
// itself, which may end inside a cell; the profile stops early where the cells
// end. Heights are summed in whole millimetres, so they carry no rounding drift.
struct punto_profilo {
    int64_t progressiva = 0;
    double quota = 0.0;
};
std::vector<punto_profilo> profilo_altimetrico(const std::vector<cella>& celle, int64_t lunghezza,
                                               double quota_iniziale);

// A station's row: where the train stops, the platform's extent and the times.
// The table holds the departure (seconds of the day) and the stop in seconds;
// the arrival is the departure less the stop.
struct stazione_disegno {
    std::string testo;  // Windows-1252, as in the table
    int64_t progressiva = 0;
    int64_t banchina_inizio = 0, banchina_fine = 0;
    int32_t partenza = 0;  // seconds of the day
    int32_t sosta = 0;     // seconds
    int riga = 0;          // row of the table
};

// A direction board: where it stands and the text of its table row.
struct indicazione_disegno {
    int64_t progressiva = 0;
    std::string testo;  // Windows-1252
    int riga = 0;
};

// A stretch of the cells' profile (gradient, speed limit or adhesion) with one
// value, from `inizio` to `fine` in metres; the value as the field holds it.
struct gradino_profilo {
    int64_t inizio = 0, fine = 0;
    int valore = 0;
};

// Which field of the cells a profile of steps is read from.
enum class campo_profilo { pendenza, velocita, aderenza };

// The runs of cells with the same value of the field, up to `lunghezza`.
std::vector<gradino_profilo> gradini_profilo(const std::vector<cella>& celle, int64_t lunghezza,
                                             campo_profilo campo);

// A curve of the track plan: the metres where the plan turns with one curvature.
// The plan's step rule turns each step by c radians (c > 0 to the right), so
// c = -cross(d1, d2) / |d1|^2 of two successive steps; it is matched to the
// nearest of the curvatures a curve keyword can give.
struct curva_disegno {
    int64_t inizio = 0, fine = 0;  // metres of the plan
    double curvatura = 0.0;        // radians per metre, > 0 to the right
    bool sinistra() const { return curvatura < 0; }
    double raggio() const { return 1.0 / (curvatura < 0 ? -curvatura : curvatura); }
};
std::vector<curva_disegno> curve_da_piano(const planimetria_metrica& piano, int64_t ultimo);

struct cartello_disegno {
    int64_t progressiva = 0;
    int16_t dato1 = 0;
};

struct rallentamento_disegno {
    int64_t inizio = 0;
    int64_t fine = 0;
    int16_t velocita = 0;
    // Its end lies before its start (a negative length): the cells hold an end
    // event with no start before it.
    bool rovescio = false;
};

// A point of the estimated run: where, and the speed the timetable's default
// train is estimated to run there (km/h).
struct punto_marcia_stimata {
    int64_t progressiva = 0;
    double velocita_kmh = 0.0;
};

// The estimated run is kept every this many metres of each section, and at its
// end: one point per cell, enough for a line the drawing thins anyway.
constexpr int32_t passo_marcia_stimata = 50;

struct contenuto_disegno {
    std::string linea, treno;  // Windows-1252
    int64_t lunghezza = 0;
    std::vector<stazione_disegno> stazioni;
    std::vector<int64_t> segnali;
    std::vector<cartello_disegno> cartelli;
    std::vector<cartello_disegno> avvisi;  // slowdown warning boards
    std::vector<rallentamento_disegno> rallentamenti;
    std::vector<tratto_galleria> gallerie;
    std::vector<indicazione_disegno> indicazioni;
    std::vector<curva_disegno> curve;
    std::vector<gradino_profilo> pendenze, limiti, aderenze;  // values as the cells hold them
    // The speed the train may run: the limit, lowered by each slowdown over its
    // stretch (km/h).
    std::vector<gradino_profilo> limite_effettivo;
    // The estimated run (the timetable's default parameters), one run of points
    // per section between two stations, in the direction of travel; empty with
    // fewer than two stations. A section with no estimate (the train stalls, or
    // a limit is 0) has none.
    std::vector<std::vector<punto_marcia_stimata>> marcia_stimata;
    int64_t fine_asse = 0;  // the chainage axis runs from 0 to here
};

// Reads the picture's content from the compiled data.
contenuto_disegno leggi_contenuto(const scenario_disegnabile& s);

}  // namespace binario

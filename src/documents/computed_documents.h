// The driver's three documents computed from a scenario: the train sheet, the
// slowdown order and the line notes, in the layouts of the built-in ones. They are
// built from plain facts (dati_documenti), which the compile service reads from a
// compiled model; nothing here knows the model or writes a file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace binario {

struct stazione_documento {
    int32_t progressiva = 0;
    int32_t inizio_marciapiede = 0;  // platform extent, as the compile gives it
    int32_t fine_marciapiede = 0;
    int32_t genere = 0;  // 25 and above: a stop without signals
    int32_t orario = 0;  // departure, seconds since midnight
    int32_t sosta = 0;   // seconds; arrival is orario - sosta
    std::string nome;    // Windows-1252
};

// The speed limit from this chainage on (km/h).
struct limite_documento {
    int32_t progressiva = 0;
    int32_t velocita = 0;
};

struct rallentamento_documento {
    int32_t inizio = 0;
    int32_t fine = 0;
    int32_t velocita = 0;
    bool tutto_il_treno = false;  // to be observed until the last car has cleared it
};

struct galleria_documento {
    int32_t inizio = 0;
    int32_t fine = 0;
};

struct segnale_documento {
    int32_t progressiva = 0;
    int32_t pendenza = 0;  // the steepest gradient (per mille) of the 100 m before it
};

struct dati_documenti {
    std::string linea;  // Windows-1252, as in the file names ("Lavena_Torre Alta")
    std::string treno;  // "A 1"
    int32_t lunghezza = 0;
    int32_t percentuale_frenata = 0;
    std::vector<stazione_documento> stazioni;            // in the order of the train file
    std::vector<limite_documento> limiti;                // one at each change, the first at 0
    std::vector<rallentamento_documento> rallentamenti;  // by chainage
    std::vector<galleria_documento> gallerie;
    std::vector<segnale_documento> segnali;
    std::vector<int32_t> pendenze;  // per mille, one per 50 m from chainage 0
};

// What the scenario does not hold, with its defaults.
struct opzioni_documenti {
    std::string classificazione = "Accelerato";  // Windows-1252
    std::optional<int32_t> massa_bloccata;       // tonnes; the box stays empty without it
    std::string rango;                           // the letter after the speed; none by default
    int32_t soglia_pendenza = 25;  // per mille: signals on a steeper rise are pointed out
};

// The running speed (km/h) over the stretch of line from chainage `da` to chainage
// `a`, where the running-time estimate gives one. The sheet asks it for the
// stretch that begins at each row and ends at the next row the train reaches
// (da == a on the rows at the end of the run).
using velocita_di_marcia = std::function<std::optional<int32_t>(int32_t da, int32_t a)>;

// A section where the timetable leaves little margin, between two stations.
struct tratto_stretto {
    std::string da;  // Windows-1252
    std::string a;
};

// The lines of each document, without line ends.
std::vector<std::string> scheda_calcolata(const dati_documenti& d, const opzioni_documenti& o,
                                          const velocita_di_marcia& marcia = {});
std::vector<std::string> ordine_calcolato(const dati_documenti& d);
std::vector<std::string> note_calcolate(const dati_documenti& d, const opzioni_documenti& o,
                                        const std::vector<tratto_stretto>& tratti_stretti = {});

// The train's number on the sheet: the last run of digits of the code ("A 1"
// gives "1"), or the code without blanks when it has none.
std::string numero_treno(const std::string& treno);

}  // namespace binario

// Whether a scenario's timetable can be kept: for each section between two
// consecutive stations, from the departure of the one to the arrival at the
// other, the timetabled time beside the bound and the estimate of the run
// (run_calculation), with a verdict; the estimated speed along the run, for the
// documents and the drawing; and the diagnostics a compile adds for them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/track_model.h"
#include "running_time/route_profile.h"
#include "running_time/run_calculation.h"

namespace binario {

// The parameters a calculation used, each with where it came from.
struct parametri_usati {
    double accelerazione = 0.0;       // a0, m/s²
    double potenza_specifica = 0.0;   // p, W/kg
    double frenatura = 0.0;           // b, m/s²
    bool frenatura_da_massa = false;  // b from the braked-mass percentage
    int32_t massa_frenata = 0;        // λ, percent, from the table
    int32_t vetture = 0;              // from the table
    double lunghezza_vettura = 0.0;   // m
    double lunghezza_treno = 0.0;     // m, cars x car length
    bool limite_fino_coda = false;
    double coefficiente_curve = 0.0;  // k of k / R, per mille x metres
    bool curve_dal_piano = false;     // false: no plan, curves not counted
};

enum class verdetto_tratta {
    mantenibile,  // at least the estimate
    stretta,      // at least the bound, below the estimate (or the train stalls)
    impossibile,  // below the bound: no train within the limits keeps it
};
const char* nome_verdetto(verdetto_tratta v);  // "ok", "tight", "impossible"

struct esito_tratta {
    size_t da = 0, a = 0;      // the two stations, indices into esito_orario::fermate
    int64_t distanza = 0;      // metres between their chainages
    int64_t orario = 0;        // timetabled seconds: arrival at `a` less departure from `da`
    double limite_minimo = 0;  // the bound, s (infinite when a limit is 0)
    std::optional<int32_t> limite_nullo;  // chainage of the first metre with limit 0
    std::optional<double> stima;          // the estimate, s; unset when none
    std::optional<int32_t> arresto;       // chainage where the estimated train stalls
    verdetto_tratta verdetto = verdetto_tratta::mantenibile;
    // The estimated run, one point per metre from `da`'s chainage toward `a`'s:
    // speed in m/s and time since the departure in s. Only when asked for.
    std::vector<double> velocita;
    std::vector<double> tempo;

    // Timetabled time less the estimate (or the bound when there is no estimate),
    // in seconds and in per cent of it.
    double margine() const;
    double margine_percento() const;
    double margine_sul_limite() const { return static_cast<double>(orario) - limite_minimo; }
};

struct esito_orario {
    parametri_usati parametri;
    std::vector<fermata> fermate;
    std::vector<esito_tratta> tratte;
    int64_t orario_totale = 0;
    double limite_totale = 0.0;
    std::optional<double> stima_totale;  // unset when a section has none
    bool impossibile() const;            // some section is below its bound
};

// The timetable of a scenario. With `con_profilo`, each section keeps its
// estimated speed and time per metre. The sections are run on up to `fili`
// threads (0: two when the machine has two processors and the sections add up
// to `metri_per_due_fili` or more); the results are the same whatever the count.
esito_orario calcola_orario(const percorso_marcia& p, const parametri_marcia& richiesta,
                            bool con_profilo, int fili = 0);

// Below this many metres of sections a second thread costs more than it saves.
constexpr int64_t metri_per_due_fili = 200000;

// The estimated speed in km/h where the run passes chainage `progressiva`: in
// the first section (with its profile) that covers it; unset elsewhere.
std::optional<double> velocita_stimata_kmh(const esito_orario& e, int32_t progressiva);

// The highest estimated speed in km/h anywhere from chainage `da` to chainage
// `a` (both included, either way round), over every section whose run passes
// there; unset where no section with its profile does.
std::optional<double> velocita_massima_kmh(const esito_orario& e, int32_t da, int32_t a);

// The estimated run sampled every `passo` metres of each section (and at its
// end): for a table of the speed profile or a drawing of it.
struct punto_profilo_marcia {
    size_t tratta = 0;          // index into esito_orario::tratte
    int32_t progressiva = 0;    // chainage, m
    double limite_kmh = 0.0;    // the limit of the line there, with the slowdowns
    double velocita_kmh = 0.0;  // the estimated speed
    double tempo = 0.0;         // s since the section's departure
};
std::vector<punto_profilo_marcia> campiona_profilo(const percorso_marcia& p, const esito_orario& e,
                                                   int32_t passo);

// The diagnostics of a compiled model, at the arriving station's record:
// "timetable-impossible" (a warning) below the bound and "timetable-tight" (a
// note) below the estimate, with the default parameters.
void segnala_orario(modello& m);

// The same in two steps, so that the calculation may run beside other work that
// only reads the model: the run to report on (nothing when both diagnostics are
// turned off or there are fewer than two stations), which only reads `m`, then
// its diagnostics added to `m`.
std::optional<esito_orario> orario_da_segnalare(const modello& m);
void segnala_orario(modello& m, const std::optional<esito_orario>& e);

}  // namespace binario

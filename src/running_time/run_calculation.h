// The run of one train over one section, metre by metre: the least time the
// limits allow (the bound) and a run with finite acceleration and braking (the
// estimate). Nothing here knows the scenario's files: the caller gives the
// section as arrays along the direction of travel (route_profile builds them).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace binario {

// Standard gravity, m/s².
constexpr double gravita = 9.81;

// The train's side of the estimate, as given by the user or by default. The
// defaults and where they come from are in docs/running_time.md.
struct parametri_marcia {
    double accelerazione = 0.5;       // a0: the most the traction gives, m/s²
    double potenza_specifica = 10.0;  // p: traction power per unit of mass, W/kg
    // b: the service braking, m/s²; unset: from the braked-mass percentage.
    std::optional<double> frenatura;
    double lunghezza_vettura = 18.0;    // metres per car; the train's length = cars x this
    bool limite_fino_coda = true;       // a limit holds until the train's tail has passed
    double coefficiente_curve = 800.0;  // k in the curve's equivalent gradient k / R per mille
};

// The braking deceleration for a braked-mass percentage λ: 0.0075 λ + 0.076 m/s²,
// the low-speed deceleration of the conversion model of the European train
// control system's braking curves.
double frenatura_da_massa_frenata(double lambda);

// One section along the direction of travel, one value per metre: entry i holds
// for the metre from i to i + 1 after the start.
struct tratto_marcia {
    std::vector<double> limite;  // m/s: the line's limit with the slowdowns; 0: no train may pass
    std::vector<double> limite_treno;  // m/s: the limit the train obeys (held until its tail
                                       // passes); empty: the same as `limite`
    std::vector<double> pendenza;      // per mille, uphill positive: gradient plus curves
};

// The physics of the estimate, resolved.
struct fisica_marcia {
    double accelerazione = 0.5;       // a0, m/s²
    double potenza_specifica = 10.0;  // p, W/kg
    double frenatura = 0.6;           // b, m/s²
};

struct risultato_corsa {
    // The bound, s: the sum of 1 m / limit. Infinite where a metre's limit is 0.
    double limite_minimo = 0.0;
    std::optional<int32_t> limite_nullo;  // the first metre whose limit is 0
    // The estimate, s, from standing at the start to standing at the end; unset
    // when the train cannot get through (it stalls, or a limit is 0).
    std::optional<double> stima;
    std::optional<int32_t> arresto;  // the metre where the train comes to a stand on a climb
    // With the profile asked for: the estimated speed (m/s) and time (s) at each
    // point 0 to n metres from the start. Empty when the estimate is unset.
    std::vector<double> velocita;
    std::vector<double> tempo;
};

// The bound alone: the sum of 1 / limit over the metres (infinite if one is 0).
double tempo_limite(const std::vector<double>& limite);

// The bound and the estimate of one section. The estimate: a forward pass with
// a(v) = min(a0, p / v) - g i / 1000 from standing, a backward pass with b from
// the standstill at the end and from every drop of the limit; the speed at each
// point is the least of the two and of the limits on either side of it, and the
// time of a metre is 2 / (v_i + v_i+1), exact for a constant acceleration.
risultato_corsa corri_tratto(const tratto_marcia& t, const fisica_marcia& f, bool con_profilo);
// The same, with the backward pass kept in `indietro`, whose memory a caller
// running section after section gives each of them again.
risultato_corsa corri_tratto(const tratto_marcia& t, const fisica_marcia& f, bool con_profilo,
                             std::vector<double>& indietro);

}  // namespace binario

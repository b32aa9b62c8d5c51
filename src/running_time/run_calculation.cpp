#include "running_time/run_calculation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace binario {

double frenatura_da_massa_frenata(double lambda) {
    return 0.0075 * lambda + 0.076;
}

double tempo_limite(const std::vector<double>& limite) {
    double t = 0.0;
    for (const double v : limite) {
        if (!(v > 0.0)) return std::numeric_limits<double>::infinity();
        t += 1.0 / v;
    }
    return t;
}

risultato_corsa corri_tratto(const tratto_marcia& t, const fisica_marcia& f, bool con_profilo) {
    risultato_corsa r;
    const size_t n = t.limite.size();
    for (size_t i = 0; i < n; ++i)
        if (!(t.limite[i] > 0.0)) {
            r.limite_nullo = static_cast<int32_t>(i);
            break;
        }
    r.limite_minimo = tempo_limite(t.limite);
    if (r.limite_nullo) return r;

    const std::vector<double>& obbedito = t.limite_treno.empty() ? t.limite : t.limite_treno;
    // The most a point may hold: the limits of the metres on either side of it.
    // The train stands at both ends.
    std::vector<double> tetto(n + 1, 0.0);
    for (size_t i = 1; i < n; ++i) tetto[i] = std::min(obbedito[i - 1], obbedito[i]);

    // Forward: from standing, as fast as traction and gradient allow, up to the
    // limits. A speed that falls to nothing before the end is a stall: the train
    // cannot climb there, and the run ends (nothing is retried).
    std::vector<double> avanti(n + 1, 0.0);
    for (size_t i = 0; i < n; ++i) {
        const double v = avanti[i];
        const double trazione =
            v > 0.0 ? std::min(f.accelerazione, f.potenza_specifica / v) : f.accelerazione;
        const double a = trazione - gravita * t.pendenza[i] / 1000.0;
        const double v2 = v * v + 2.0 * a;
        if (v2 <= 0.0 && i + 1 < n) {
            r.arresto = static_cast<int32_t>(i + 1);
            return r;
        }
        avanti[i + 1] = std::min(tetto[i + 1], std::sqrt(std::max(v2, 0.0)));
    }
    // Backward: braking at b to the stand at the end and to every lower limit.
    std::vector<double> indietro(n + 1, 0.0);
    for (size_t i = n; i-- > 0;)
        indietro[i] =
            std::min(tetto[i], std::sqrt(indietro[i + 1] * indietro[i + 1] + 2.0 * f.frenatura));

    double tempo = 0.0;
    if (con_profilo) {
        r.velocita.assign(n + 1, 0.0);
        r.tempo.assign(n + 1, 0.0);
    }
    double prima = 0.0;  // the speed at the point before
    for (size_t i = 1; i <= n; ++i) {
        const double v = std::min(avanti[i], indietro[i]);
        // Only a one-metre section stands at both its points: start and stop at a0.
        tempo += prima + v > 0.0 ? 2.0 / (prima + v) : 2.0 * std::sqrt(1.0 / f.accelerazione);
        prima = v;
        if (con_profilo) {
            r.velocita[i] = v;
            r.tempo[i] = tempo;
        }
    }
    r.stima = tempo;
    return r;
}

}  // namespace binario

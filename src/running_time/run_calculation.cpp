#include "running_time/run_calculation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace binario {

double frenatura_da_massa_frenata(double lambda) {
    return 0.0075 * lambda + 0.076;
}

namespace {

// x / y, divided again only when y changed. A run holds its limits for whole
// cells and its speed at the limit for most metres, so most divisions of a run
// would repeat the last one. Compared bit for bit, so that 0 and -0 (whose
// quotients differ in sign) are told apart: the result is the division's own.
class quoziente_ricordato {
  public:
    explicit quoziente_ricordato(double x) : x_(x) {}
    double di(double y) {
        const uint64_t bit = std::bit_cast<uint64_t>(y);
        if (!diviso_ || bit != y_) {
            y_ = bit;
            q_ = x_ / y;
            diviso_ = true;
        }
        return q_;
    }

  private:
    double x_;
    uint64_t y_ = 0;  // the bits of the last divisor
    double q_ = 0.0;
    bool diviso_ = false;
};

}  // namespace

double tempo_limite(const std::vector<double>& limite) {
    double t = 0.0;
    quoziente_ricordato uno_su(1.0);
    for (const double v : limite) {
        if (!(v > 0.0)) return std::numeric_limits<double>::infinity();
        t += uno_su.di(v);
    }
    return t;
}

risultato_corsa corri_tratto(const tratto_marcia& t, const fisica_marcia& f, bool con_profilo) {
    std::vector<double> indietro;
    return corri_tratto(t, f, con_profilo, indietro);
}

risultato_corsa corri_tratto(const tratto_marcia& t, const fisica_marcia& f, bool con_profilo,
                             std::vector<double>& indietro) {
    risultato_corsa r;
    const size_t n = t.limite.size();
    for (size_t i = 0; i < n; ++i)
        if (!(t.limite[i] > 0.0)) {
            r.limite_nullo = static_cast<int32_t>(i);
            break;
        }
    if (r.limite_nullo) {
        r.limite_minimo = std::numeric_limits<double>::infinity();
        return r;
    }

    const std::vector<double>& obbedito = t.limite_treno.empty() ? t.limite : t.limite_treno;
    // The most point i may hold: the limits of the metres on either side of it.
    // The train stands at both ends.
    auto tetto = [&obbedito, n](size_t i) {
        return i == 0 || i >= n ? 0.0 : std::min(obbedito[i - 1], obbedito[i]);
    };

    // Backward: braking at b to the stand at the end and to every lower limit.
    indietro.resize(n + 1);  // every point written below
    indietro[n] = 0.0;
    const double due_b = 2.0 * f.frenatura;
    for (size_t i = n; i-- > 0;) {
        const double tetto_i = tetto(i);
        const double w2 = indietro[i + 1] * indietro[i + 1] + due_b;
        // At the limit, as most of the run is, no root is needed.
        indietro[i] = w2 >= tetto_i * tetto_i ? tetto_i : std::sqrt(w2);
    }

    // Forward from standing, as fast as traction and gradient allow, up to the
    // limits; the speed run is the lesser of it and the backward pass. A speed
    // that falls to nothing before the end is a stall: the train cannot climb
    // there, and the run ends (nothing is retried).
    if (con_profilo) {
        r.velocita.assign(n + 1, 0.0);
        r.tempo.assign(n + 1, 0.0);
    }
    double avanti = 0.0;  // the forward pass at point i
    double prima = 0.0;   // the speed run at point i
    double tempo = 0.0;
    // The bound, summed in the same loop: its sum and the run's time are two
    // chains of additions that wait on nothing else, and side by side each
    // runs in the other's latency. Metre by metre in the same order as
    // tempo_limite, so the same sum.
    double limite_minimo = 0.0;
    quoziente_ricordato potenza_su(f.potenza_specifica), due_su(2.0), uno_su(1.0);
    auto resto_del_limite = [&](size_t da) {
        for (size_t k = da; k < n; ++k) limite_minimo += uno_su.di(t.limite[k]);
        r.limite_minimo = limite_minimo;
    };
    for (size_t i = 0; i < n; ++i) {
        limite_minimo += uno_su.di(t.limite[i]);
        // min(a0, p / v), dividing only above the speed where power takes over.
        const double trazione = avanti * f.accelerazione <= f.potenza_specifica
                                    ? f.accelerazione
                                    : potenza_su.di(avanti);
        const double a = trazione - gravita * t.pendenza[i] / 1000.0;
        const double v2 = avanti * avanti + 2.0 * a;
        if (v2 <= 0.0 && i + 1 < n) {
            r.arresto = static_cast<int32_t>(i + 1);
            r.velocita.clear();
            r.tempo.clear();
            resto_del_limite(i + 1);
            return r;
        }
        const double tetto_i = tetto(i + 1);
        avanti = v2 >= tetto_i * tetto_i ? tetto_i : std::sqrt(std::max(v2, 0.0));
        const double v = std::min(avanti, indietro[i + 1]);
        // Only a one-metre section stands at both its points: start and stop at a0.
        tempo += prima + v > 0.0 ? due_su.di(prima + v) : 2.0 * std::sqrt(1.0 / f.accelerazione);
        prima = v;
        if (con_profilo) {
            r.velocita[i + 1] = v;
            r.tempo[i + 1] = tempo;
        }
    }
    r.limite_minimo = limite_minimo;
    r.stima = tempo;
    return r;
}

}  // namespace binario

#include "running_time/route_profile.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>

#include "formats/compiled_records.h"
#include "model/format_facts.h"

namespace binario {

namespace {

// Calls visita(m, x, y) for each point from metre `primo` to `ultimo` whose two
// values are assigned, in ascending metres; a compact plan computes its points
// again from the start of the run holding `primo`.
template <class Visita>
void visita_punti(const planimetria_metrica& p, int64_t primo, int64_t ultimo, Visita&& visita) {
    if (!p.esiste()) return;
    primo = std::max<int64_t>(primo, 0);
    ultimo = std::min<int64_t>(ultimo, p.ultimo_metro);
    if (primo > ultimo) return;
    const int32_t da = static_cast<int32_t>(primo), a = static_cast<int32_t>(ultimo);
    if (p.compatta) {
        if (p.seminata)
            for (int32_t m = da; m < 2 && m <= a; ++m)
                visita(m, static_cast<double>(p.semi[m][0]), static_cast<double>(p.semi[m][1]));
        // The first run that ends after `da`.
        auto t = std::upper_bound(p.tratti.begin(), p.tratti.end(), da,
                                  [](int32_t m, const tratto_piano& r) { return m < r.a; });
        for (; t != p.tratti.end() && t->da <= a; ++t) {
            ultimi_punti u = t->prima;
            passi_piano(u, t->da, std::min(t->a, a + 1), t->c, [&](int32_t m, double x, double y) {
                if (m >= da) visita(m, x, y);
            });
        }
        return;
    }
    for (int32_t m = da; m <= a; ++m)
        if (p.tipo(m, 0) != tipo_valore::vuoto && p.tipo(m, 1) != tipo_valore::vuoto)
            visita(m, p.valore(m, 0), p.valore(m, 1));
}

}  // namespace

curvatura_metrica::curvatura_metrica(const planimetria_metrica* piano, int64_t metri)
    : piano_(piano != nullptr && piano->esiste() ? piano : nullptr), metri_(metri) {}

// The curvature of metre m - 1 comes from points m - 2, m - 1 and m: the metres
// da to a - 1 need the points da - 1 to a. Points without both neighbours give 0.
void curvatura_metrica::copia(int64_t da, int64_t a, float* fuori) const {
    if (a <= da) return;
    std::fill(fuori, fuori + (a - da), 0.0f);
    if (piano_ == nullptr) return;
    int64_t m1 = -2, m2 = -2;  // the two points before, and their coordinates
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    visita_punti(*piano_, da - 1, a, [&](int32_t m, double x, double y) {
        if (m1 == m - 2 && m2 == m - 1) {
            const double ax = x2 - x1, ay = y2 - y1, bx = x - x2, by = y - y2;
            const double vettoriale = ax * by - ay * bx;
            const double la2 = ax * ax + ay * ay, lb2 = bx * bx + by * by;
            // Straight track (a turn below a nanoradian, rounding), most of a line,
            // costs neither root nor trigonometry: its curvature stays 0.
            const bool dritto = vettoriale * vettoriale <= 1e-18 * la2 * lb2;
            const int64_t i = int64_t{m} - 1;
            if (!dritto && i >= da && i < a && i < metri_) {
                const double la = std::sqrt(la2), lb = std::sqrt(lb2);
                // The turn: its sine is the cross product over the two lengths,
                // which for the turns of a metre of track is the angle itself.
                const double scalare = ax * bx + ay * by;
                const double angolo = scalare > 0.0 ? std::fabs(vettoriale) / (la * lb)
                                                    : std::fabs(std::atan2(vettoriale, scalare));
                const double c = angolo / ((la + lb) / 2.0);
                if (la > 0 && lb > 0 && std::isfinite(c)) fuori[i - da] = static_cast<float>(c);
            }
        }
        m1 = m2;
        x1 = x2;
        y1 = y2;
        m2 = m;
        x2 = x;
        y2 = y;
    });
}

percorso_marcia percorso_da_scenario(const std::vector<cella>& celle,
                                     const std::array<voce, numero_voci>& tabella,
                                     const planimetria_metrica& piano,
                                     const std::array<int32_t, numero_voci>* righe) {
    percorso_marcia p;
    const size_t metri = celle.size() * static_cast<size_t>(metri_cella);
    p.limite_kmh.resize(celle.size());
    p.pendenza.resize(celle.size());
    p.curvatura = curvatura_metrica(&piano, static_cast<int64_t>(metri));
    for (size_t c = 0; c < celle.size(); ++c) {
        p.limite_kmh[c] = kmh_di_velocita(celle[c].velocita);
        p.pendenza[c] = static_cast<float>(per_mille_di_pendenza(celle[c].pendenza));
    }
    // Slowdowns: each start board with the next end board, from the chainage of
    // the one to that of the other. A start without its end (both in one cell)
    // lowers nothing: the bound stays a bound.
    std::deque<size_t> aperti;
    for (size_t c = 0; c < celle.size(); ++c) {
        if (celle[c].evento == evento_inizio_rallentamento) aperti.push_back(c);
        if (celle[c].evento != evento_fine_rallentamento || aperti.empty()) continue;
        // The event of cell k stands at chainage 50 (k - 1), where profile cell
        // k - 1 starts: the slowdown covers the profile cells from the one before
        // its start's event cell to the one before its end's.
        const size_t da = aperti.front() > 0 ? aperti.front() - 1 : 0;
        const size_t a = c > 0 ? c - 1 : 0;
        const double v = std::max<int16_t>(celle[aperti.front()].dato1, 0);
        aperti.pop_front();
        for (size_t k = da; k < a; ++k) p.limite_kmh[k] = std::min(p.limite_kmh[k], v);
    }
    p.con_piano = p.curvatura.dal_piano();

    // Stations fill the rows from 1 up to the first empty one or the first row of
    // a direction board's text.
    std::set<int> righe_cartelli;
    for (const cella& x : celle)
        if (x.evento == evento_cartello) righe_cartelli.insert(x.dato1);
    for (int r = riga_prima_stazione; r < riga_primo_cartello; ++r) {
        const voce& v = tabella[static_cast<size_t>(r)];
        if (voce_vuota(v) || righe_cartelli.count(r) != 0) break;
        p.fermate.push_back({r, v.testo, v.valore3, v.ottetto2, v.codice,
                             righe ? (*righe)[static_cast<size_t>(r)] : 0});
    }
    p.massa_frenata = tabella[riga_valori_generali].valore1;
    p.vetture = tabella[riga_valori_generali].valore3;
    return p;
}

tratto_marcia tratto_da_percorso(const percorso_marcia& p, int32_t da, int32_t a,
                                 double coefficiente_curve, int32_t coda) {
    tratto_marcia t;
    appoggio_tratto appoggio;
    tratto_da_percorso(p, da, a, coefficiente_curve, coda, t, appoggio);
    return t;
}

void tratto_da_percorso(const percorso_marcia& p, int32_t da, int32_t a, double coefficiente_curve,
                        int32_t coda, tratto_marcia& t, appoggio_tratto& appoggio) {
    const bool salita = a >= da;
    const size_t n = static_cast<size_t>(salita ? int64_t{a} - da : int64_t{da} - a);
    // Every metre is written below: resizing clears nothing it need not.
    t.limite.resize(n);
    t.pendenza.resize(n);
    const int64_t metri = p.metri();
    // The metres the section covers, lowest first, with their curvature.
    const int64_t basso = salita ? int64_t{da} : int64_t{da} - static_cast<int64_t>(n);
    std::vector<float>& curve = appoggio.curve;
    curve.resize(n);
    p.curvatura.copia(basso, basso + static_cast<int64_t>(n), curve.data());
    for (size_t i = 0; i < n;) {
        // The metre of line the train covers i metres after the start.
        const int64_t x = salita ? int64_t{da} + static_cast<int64_t>(i)
                                 : int64_t{da} - 1 - static_cast<int64_t>(i);
        if (x < 0 || x >= metri) {  // no limit: no train may pass
            t.limite[i] = 0.0;
            t.pendenza[i] = 0.0;
            ++i;
            continue;
        }
        // The rest of the metres of x's cell, along the direction of travel.
        const size_t cella = static_cast<size_t>(x / metri_cella);
        const int64_t nella_cella = salita ? (x / metri_cella + 1) * metri_cella - x
                                           : x - x / metri_cella * metri_cella + 1;
        const size_t fine = std::min(n, i + static_cast<size_t>(nella_cella));
        const double limite = p.limite_kmh[cella] / 3.6;
        const double g = salita ? p.pendenza[cella] : -p.pendenza[cella];
        for (; i < fine; ++i) {
            t.limite[i] = limite;
            const size_t k = salita ? i : n - 1 - i;
            t.pendenza[i] = g + coefficiente_curve * curve[k];
        }
    }
    if (coda <= 0) {
        t.limite_treno.clear();
        return;
    }
    // The least limit over the train's length behind its head (within the
    // section: the train starts there), by a sliding minimum.
    t.limite_treno.resize(n);
    // The candidates are finestra[testa] to finestra[fine - 1], limits increasing.
    std::vector<size_t>& finestra = appoggio.finestra;
    finestra.resize(n);
    size_t testa = 0, fine = 0;
    for (size_t i = 0; i < n; ++i) {
        while (fine > testa && t.limite[finestra[fine - 1]] >= t.limite[i]) --fine;
        finestra[fine++] = i;
        if (finestra[testa] + static_cast<size_t>(coda) < i) ++testa;
        t.limite_treno[i] = t.limite[finestra[testa]];
    }
}

}  // namespace binario

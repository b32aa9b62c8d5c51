#include "running_time/route_profile.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>

#include "formats/compiled_records.h"
#include "model/format_facts.h"

namespace binario {

namespace {

// Calls visita(m, x, y) for each point of the plan whose two values are
// assigned, in ascending metres; a compact plan is computed again run by run.
template <class Visita>
void visita_punti(const planimetria_metrica& p, Visita&& visita) {
    if (!p.esiste()) return;
    if (p.compatta) {
        if (p.seminata)
            for (int32_t m = 0; m < 2 && m <= p.ultimo_metro; ++m)
                visita(m, static_cast<double>(p.semi[m][0]), static_cast<double>(p.semi[m][1]));
        for (const tratto_piano& t : p.tratti) {
            ultimi_punti u = t.prima;
            passi_piano(u, t.da, t.a, t.c, visita);
        }
        return;
    }
    for (int32_t m = 0; m <= p.ultimo_metro; ++m)
        if (p.tipo(m, 0) != tipo_valore::vuoto && p.tipo(m, 1) != tipo_valore::vuoto)
            visita(m, p.valore(m, 0), p.valore(m, 1));
}

// The curvature at each point from the turn of the heading between the metre
// before and the metre after, over their mean length. Points without both
// neighbours keep 0.
bool curvatura_dal_piano(const planimetria_metrica& p, std::vector<float>& k) {
    bool qualcuno = false;
    int32_t m1 = -2, m2 = -2;  // the two points before, and their coordinates
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    visita_punti(p, [&](int32_t m, double x, double y) {
        if (m1 == m - 2 && m2 == m - 1) {
            const double ax = x2 - x1, ay = y2 - y1, bx = x - x2, by = y - y2;
            const double vettoriale = ax * by - ay * bx;
            const double la2 = ax * ax + ay * ay, lb2 = bx * bx + by * by;
            // Straight track (a turn below a nanoradian, rounding), most of a line,
            // costs neither root nor trigonometry: its curvature stays 0.
            const bool dritto = vettoriale * vettoriale <= 1e-18 * la2 * lb2;
            const size_t i = static_cast<size_t>(m - 1);
            if (!dritto && i < k.size()) {
                const double la = std::sqrt(la2), lb = std::sqrt(lb2);
                // The turn: its sine is the cross product over the two lengths,
                // which for the turns of a metre of track is the angle itself.
                const double scalare = ax * bx + ay * by;
                const double angolo = scalare > 0.0 ? std::fabs(vettoriale) / (la * lb)
                                                    : std::fabs(std::atan2(vettoriale, scalare));
                const double c = angolo / ((la + lb) / 2.0);
                if (la > 0 && lb > 0 && std::isfinite(c)) {
                    k[i] = static_cast<float>(c);
                    qualcuno = true;
                }
            }
        }
        m1 = m2;
        x1 = x2;
        y1 = y2;
        m2 = m;
        x2 = x;
        y2 = y;
    });
    return qualcuno;
}

}  // namespace

percorso_marcia percorso_da_scenario(const std::vector<cella>& celle,
                                     const std::array<voce, numero_voci>& tabella,
                                     const planimetria_metrica& piano,
                                     const std::array<int32_t, numero_voci>* righe) {
    percorso_marcia p;
    const size_t metri = celle.size() * static_cast<size_t>(metri_cella);
    p.limite_kmh.resize(celle.size());
    p.pendenza.resize(celle.size());
    p.curvatura.assign(metri, 0.0f);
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
    p.con_piano = curvatura_dal_piano(piano, p.curvatura);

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
    const bool salita = a >= da;
    const size_t n = static_cast<size_t>(salita ? int64_t{a} - da : int64_t{da} - a);
    t.limite.resize(n);
    t.pendenza.resize(n);
    const int64_t metri = p.metri();
    for (size_t i = 0; i < n; ++i) {
        // The metre of line the train covers i metres after the start.
        const int64_t x = salita ? int64_t{da} + static_cast<int64_t>(i)
                                 : int64_t{da} - 1 - static_cast<int64_t>(i);
        if (x < 0 || x >= metri) continue;  // no limit: no train may pass
        const size_t j = static_cast<size_t>(x);
        const size_t cella = j / metri_cella;
        t.limite[i] = p.limite_kmh[cella] / 3.6;
        const double g = salita ? p.pendenza[cella] : -p.pendenza[cella];
        t.pendenza[i] = g + coefficiente_curve * p.curvatura[j];
    }
    if (coda > 0) {
        // The least limit over the train's length behind its head (within the
        // section: the train starts there), by a sliding minimum.
        t.limite_treno.resize(n);
        // The candidates are finestra[testa] to finestra[fine - 1], limits increasing.
        std::vector<size_t> finestra(n);
        size_t testa = 0, fine = 0;
        for (size_t i = 0; i < n; ++i) {
            while (fine > testa && t.limite[finestra[fine - 1]] >= t.limite[i]) --fine;
            finestra[fine++] = i;
            if (finestra[testa] + static_cast<size_t>(coda) < i) ++testa;
            t.limite_treno[i] = t.limite[finestra[testa]];
        }
    }
    return t;
}

}  // namespace binario

/*
 * Turns a scenario's cells, table and plan into the lists a drawing needs. leggi_contenuto drives
 * the work: it reads the table, walks the cells once to collect events and pair slowdown starts
 * with ends, then calls the helpers that merge cells into tunnels, steps and curves. The order
 * matters, since the effective limit needs the finished slowdowns and the axis end needs all the
 * marks. profilo_altimetrico stands apart and gives the heights along the line from the same
 * cells.
 */
#include "render/drawing_content.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "formats/compiled_records.h"
#include "model/format_facts.h"
#include "running_time/timetable.h"

namespace binario {

// Joins neighbouring cells of the same non-zero type: the values 0, 2, 2, 0, 2 give one tunnel
// over cells 1 to 2 and another at cell 4.
std::vector<tratto_galleria> gallerie_da_celle(const std::vector<cella>& celle) {
    std::vector<tratto_galleria> gallerie;
    for (size_t i = 0; i < celle.size(); ++i) {
        const uint8_t g = celle[i].galleria;
        if (g == 0) continue;
        // The test on the last cell keeps two tunnels of one type apart when a gap lies between
        // them.
        const bool continua = !gallerie.empty() && gallerie.back().tipo == g &&
                              gallerie.back().ultima_cella == static_cast<int32_t>(i) - 1;
        if (continua)
            gallerie.back().ultima_cella = static_cast<int32_t>(i);
        else
            gallerie.push_back({static_cast<int32_t>(i), static_cast<int32_t>(i), g});
    }
    return gallerie;
}

// Gives the starting point and then one point at the end of each cell within `lunghezza`; the last
// cell is cut at the line's end.
std::vector<punto_profilo> profilo_altimetrico(const std::vector<cella>& celle, int64_t lunghezza,
                                               double quota_iniziale) {
    std::vector<punto_profilo> punti;
    punti.push_back({0, quota_iniziale});
    int64_t millimetri = 0;  // per mille times metres
    for (size_t i = 0; i < celle.size(); ++i) {
        const int64_t inizio = inizio_cella(static_cast<int64_t>(i));
        if (inizio >= lunghezza) break;
        const int64_t fine = std::min(inizio + metri_cella, lunghezza);
        // The sum stays in integers so that rounding does not build up along the line: 10 per
        // mille over 100 m adds 1000, which is 1.0 m of height.
        millimetri += int64_t{per_mille_di_pendenza(celle[i].pendenza)} * (fine - inizio);
        punti.push_back({fine, quota_iniziale + static_cast<double>(millimetri) / 1000.0});
    }
    return punti;
}

// Makes steps of constant value, extending the last step while the value repeats. The steps touch,
// each starting where the one before ends, and the last stops at `lunghezza`.
std::vector<gradino_profilo> gradini_profilo(const std::vector<cella>& celle, int64_t lunghezza,
                                             campo_profilo campo) {
    auto valore = [campo](const cella& x) -> int {
        switch (campo) {
            case campo_profilo::pendenza:
                return x.pendenza;
            case campo_profilo::velocita:
                return x.velocita;
            case campo_profilo::aderenza:
                return x.aderenza;
        }
        return 0;
    };
    std::vector<gradino_profilo> gradini;
    for (size_t i = 0; i < celle.size(); ++i) {
        const int64_t inizio = inizio_cella(static_cast<int64_t>(i));
        if (inizio >= lunghezza) break;
        const int64_t fine = std::min(inizio + metri_cella, lunghezza);
        const int v = valore(celle[i]);
        if (!gradini.empty() && gradini.back().valore == v)
            gradini.back().fine = fine;
        else
            gradini.push_back({inizio, fine, v});
    }
    return gradini;
}

// Slides a window of three consecutive metres along the plan and measures the turn between its two
// steps. A metre with an empty or non-finite coordinate silences each window that contains it, so
// a curve is broken there rather than guessed.
std::vector<curva_disegno> curve_da_piano(const planimetria_metrica& piano, int64_t ultimo) {
    std::vector<curva_disegno> curve;
    ultimo = std::min<int64_t>(ultimo, piano.ultimo_metro);
    auto punto = [&](int64_t m, double& x, double& y) {
        const auto i = static_cast<int32_t>(m);
        if (piano.tipo(i, 0) == tipo_valore::vuoto || piano.tipo(i, 1) == tipo_valore::vuoto)
            return false;
        x = piano.valore(i, 0);
        y = piano.valore(i, 1);
        return std::isfinite(x) && std::isfinite(y);
    };
    // Half the smallest curvature: below it the plan runs straight.
    const double soglia = curvature_gradi.front() / 2;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool ha0 = false, ha1 = false;
    for (int64_t m = 0; m <= ultimo; ++m) {
        const bool ha2 = punto(m, x2, y2);
        if (ha0 && ha1 && ha2) {
            const double ax = x1 - x0, ay = y1 - y0, bx = x2 - x1, by = y2 - y1;
            const double l2 = ax * ax + ay * ay;
            // The cross product of the two steps over the square of the first. Steps (1, 0) and
            // (1, 0.01) give -0.01: the sign tells the side of the turn. Two equal points would
            // divide by zero, so they count as straight.
            const double c = l2 > 0 ? -(ax * by - ay * bx) / l2 : 0.0;
            if (std::fabs(c) >= soglia) {
                double grado = curvature_gradi.front();
                // Snaps the size to the nearest listed curvature. Both sides of the later
                // comparison of cg then come from the same table, so exact equality of doubles is
                // enough to join metres.
                for (const double g : curvature_gradi)
                    if (std::fabs(std::fabs(c) - g) < std::fabs(std::fabs(c) - grado)) grado = g;
                const double cg = c < 0 ? -grado : grado;
                // The step into metre m turns: the curve covers metres m - 1 to m.
                if (!curve.empty() && curve.back().curvatura == cg && curve.back().fine == m - 1)
                    curve.back().fine = m;
                else
                    curve.push_back({m - 1, m, cg});
            }
        }
        // The window moves on even when no turn was found, and the validity flags move with their
        // points.
        x0 = x1, y0 = y1, ha0 = ha1;
        x1 = x2, y1 = y2, ha1 = ha2;
    }
    return curve;
}

namespace {

// An event of cell i stands at the chainage it was recorded for.
int64_t progressiva_evento(size_t i) {
    // The qualified name reaches the int64_t function of binario; unqualified, this call would
    // find the wrapper itself and recurse without end.
    return binario::progressiva_evento(static_cast<int64_t>(i));
}

}  // namespace

// Gathers everything to be drawn from one scenario. Negative lengths and station chainages are
// raised to 0.
contenuto_disegno leggi_contenuto(const scenario_disegnabile& s) {
    contenuto_disegno c;
    c.linea = s.tabella[riga_linea].testo;
    c.treno = s.tabella[riga_treno].testo;
    c.lunghezza = std::max<int64_t>(0, s.tabella[riga_valori_generali].valore2);

    // Stations fill the rows from 1 upward; direction-board texts fill them from 80
    // downward, and the cells name those rows.
    std::set<int> righe_cartelli;
    // Collected before the stations are read, because a row named by one of these events ends the
    // station list.
    for (const cella& x : s.celle)
        if (x.evento == evento_cartello) righe_cartelli.insert(x.dato1);
    for (int r = riga_prima_stazione; r < riga_primo_cartello; ++r) {
        const voce& v = s.tabella[static_cast<size_t>(r)];
        // The first empty row ends the list, so a station written after a gap is not read.
        if (voce_vuota(v) || righe_cartelli.count(r) != 0) break;
        c.stazioni.push_back({v.testo, std::max<int64_t>(0, v.valore3), v.valore1, v.valore2,
                              v.codice, v.ottetto2, r});
    }

    // Starts waiting for an end, served oldest first: starts at cells 3 and 5 with ends at 8 and
    // 10 give 3 to 8 and 5 to 10.
    std::vector<size_t> inizi_aperti;
    std::vector<size_t> fini_orfane;  // ends met before any open start
    for (size_t i = 0; i < s.celle.size(); ++i) {
        const cella& x = s.celle[i];
        const int64_t p = progressiva_evento(i);
        // A cell without a usable chainage contributes no event, whatever its type.
        if (p < 0) continue;
        switch (x.evento) {
            case evento_segnale:
                c.segnali.push_back(p);
                break;
            case evento_indicatori_velocita:
                c.cartelli.push_back({p, x.dato1});
                break;
            case evento_avviso_rallentamento:
                c.avvisi.push_back({p, x.dato1});
                break;
            case evento_inizio_rallentamento:
                inizi_aperti.push_back(i);
                break;
            case evento_cartello:
                // The row comes from the cell's data, so it is checked before it indexes the
                // table.
                if (x.dato1 >= 0 && x.dato1 < numero_voci)
                    c.indicazioni.push_back(
                        {p, s.tabella[static_cast<size_t>(x.dato1)].testo, x.dato1});
                break;
            case evento_fine_rallentamento:
                if (!inizi_aperti.empty()) {
                    const size_t inizio = inizi_aperti.front();
                    inizi_aperti.erase(inizi_aperti.begin());
                    c.rallentamenti.push_back(
                        {progressiva_evento(inizio), p, s.celle[inizio].dato1});
                } else {
                    fini_orfane.push_back(i);
                }
                break;
            default:
                break;
        }
    }
    // A start left open: its end came before it (a negative length), the nearest
    // end not yet taken; or it shares its start's cell, which keeps only the start.
    for (const size_t i : inizi_aperti) {
        // The ends are in cell order, so searching backwards finds the nearest one before the
        // start: with ends at 4 and 9, a start at 12 takes 9. The last field set to true marks
        // such a reversed pair, whose `fine` lies before its `inizio`.
        auto fine =
            std::find_if(fini_orfane.rbegin(), fini_orfane.rend(), [i](size_t j) { return j < i; });
        if (fine != fini_orfane.rend()) {
            c.rallentamenti.push_back(
                {progressiva_evento(i), progressiva_evento(*fine), s.celle[i].dato1, true});
            // A reverse iterator's base() points one element further on, so it is advanced first
            // to erase the end just used and not its neighbour.
            fini_orfane.erase(std::next(fine).base());
        } else {
            c.rallentamenti.push_back(
                {progressiva_evento(i), progressiva_evento(i), s.celle[i].dato1});
        }
    }
    // Starts left open were appended after the closed pairs, so the list is out of order until
    // here.
    std::sort(c.rallentamenti.begin(), c.rallentamenti.end(),
              [](const rallentamento_disegno& a, const rallentamento_disegno& b) {
                  return a.inizio < b.inizio;
              });
    c.gallerie = gallerie_da_celle(s.celle);
    c.pendenze = gradini_profilo(s.celle, c.lunghezza, campo_profilo::pendenza);
    c.limiti = gradini_profilo(s.celle, c.lunghezza, campo_profilo::velocita);
    c.aderenze = gradini_profilo(s.celle, c.lunghezza, campo_profilo::aderenza);
    if (s.planimetria.esiste()) c.curve = curve_da_piano(s.planimetria, c.lunghezza);

    // The effective limit cell by cell: the limit (km/h), lowered over each
    // slowdown's stretch of whole cells.
    const auto celle_linea = static_cast<size_t>(std::min<int64_t>(
        (c.lunghezza + metri_cella - 1) / metri_cella, static_cast<int64_t>(s.celle.size())));
    // The cell count rounds the length up, so a partly covered last cell is included, and it is
    // capped at the cells that exist.
    std::vector<int> effettivo(celle_linea);
    for (size_t i = 0; i < celle_linea; ++i) effettivo[i] = kmh_di_velocita(s.celle[i].velocita);
    for (const rallentamento_disegno& r : c.rallentamenti) {
        // The start rounds down and the end rounds up, so partly touched cells are lowered too:
        // with cells of 100 m, 1250 to 1430 would lower cells 12 to 14. A reversed pair lying in
        // different cells gives an empty range and lowers nothing.
        const int64_t da = std::max<int64_t>(0, r.inizio / metri_cella);
        const int64_t a = std::min<int64_t>(static_cast<int64_t>(celle_linea),
                                            (r.fine + metri_cella - 1) / metri_cella);
        for (int64_t i = da; i < a; ++i)
            effettivo[static_cast<size_t>(i)] =
                std::min<int>(effettivo[static_cast<size_t>(i)], r.velocita);
    }
    // Joins cells of equal limit into steps as gradini_profilo does, but from the lowered values.
    for (size_t i = 0; i < celle_linea; ++i) {
        const int64_t inizio = inizio_cella(static_cast<int64_t>(i));
        const int64_t fine = std::min(inizio + metri_cella, c.lunghezza);
        if (!c.limite_effettivo.empty() && c.limite_effettivo.back().valore == effettivo[i])
            c.limite_effettivo.back().fine = fine;
        else
            c.limite_effettivo.push_back({inizio, fine, effettivo[i]});
    }

    // The estimated run, read from the same cells, table and plan, so alike from
    // the description files and from a compiled set.
    const percorso_marcia percorso = percorso_da_scenario(s.celle, s.tabella, s.planimetria);
    // A run needs a departure and an arrival, so with fewer than two stops the estimate stays
    // empty.
    if (percorso.fermate.size() >= 2) {
        const esito_orario orario = calcola_orario(percorso, parametri_marcia{}, true);
        for (const punto_profilo_marcia& q :
             campiona_profilo(percorso, orario, passo_marcia_stimata)) {
            // Samples are grouped by leg, and the list grows to the highest leg number met.
            if (c.marcia_stimata.size() <= q.tratta) c.marcia_stimata.resize(q.tratta + 1);
            c.marcia_stimata[q.tratta].push_back({q.progressiva, q.velocita_kmh});
        }
        // Legs without samples are dropped, so from here a position in the list need not be the
        // leg's number.
        std::erase_if(c.marcia_stimata, [](const auto& t) { return t.empty(); });
    }

    // The axis is at least 100 m long, even for an empty line, and grows to take in stations and
    // marks that stand beyond the line's length.
    c.fine_asse = std::max<int64_t>(c.lunghezza, 100);
    for (const stazione_disegno& st : c.stazioni)
        c.fine_asse = std::max(c.fine_asse, st.progressiva);
    for (const int64_t p : c.segnali) c.fine_asse = std::max(c.fine_asse, p);
    for (const cartello_disegno& b : c.cartelli) c.fine_asse = std::max(c.fine_asse, b.progressiva);
    for (const cartello_disegno& b : c.avvisi) c.fine_asse = std::max(c.fine_asse, b.progressiva);
    for (const rallentamento_disegno& r : c.rallentamenti)
        c.fine_asse = std::max(c.fine_asse, r.fine);
    for (const indicazione_disegno& b : c.indicazioni)
        c.fine_asse = std::max(c.fine_asse, b.progressiva);
    return c;
}

}  // namespace binario

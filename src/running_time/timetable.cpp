/*
 * Turns a route with its stations into a verdict per section: the timetabled time is held against
 * the bound and the estimate of the run. calcola_orario resolves the parameters, runs the sections
 * on one or two threads into slots of their own, and then gathers them in order into chainages,
 * times, verdicts and totals. The speed queries and the sampling read the profiles kept in that
 * result, so they find nothing unless it was calculated with them. For a compiled model the work
 * is split into a calculation that only reads it and a reporting step that adds messages to it.
 */
#include "running_time/timetable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>

#include "common/windows_1252.h"

namespace binario {

const char* nome_verdetto(verdetto_tratta v) {
    switch (v) {
        case verdetto_tratta::mantenibile:
            return "ok";
        case verdetto_tratta::stretta:
            return "tight";
        case verdetto_tratta::impossibile:
            return "impossible";
    }
    // Reached only by a value outside the enumeration, since each verdict returns above.
    return "ok";
}

// Negative when the timetable gives too little time: 300 s against an estimate of 280 s leaves 20
// s, against 310 s it leaves -10 s. A section with limit 0 has an infinite bound and no estimate,
// so its margin is minus infinity.
double esito_tratta::margine() const {
    return static_cast<double>(orario) - (stima ? *stima : limite_minimo);
}

double esito_tratta::margine_percento() const {
    const double base = stima ? *stima : limite_minimo;
    // Two stations at one chainage can give a base of 0, and a closed section an infinite one;
    // dividing would then give infinity or NaN, so 0 is returned. Written as a negation, the test
    // catches a NaN base too.
    if (!(base > 0.0) || !std::isfinite(base)) return 0.0;
    return 100.0 * margine() / base;
}

bool esito_orario::impossibile() const {
    for (const esito_tratta& t : tratte)
        if (t.verdetto == verdetto_tratta::impossibile) return true;
    return false;
}

esito_orario calcola_orario(const percorso_marcia& p, const parametri_marcia& richiesta,
                            bool con_profilo, int fili) {
    esito_orario e;
    parametri_usati& u = e.parametri;
    u.accelerazione = richiesta.accelerazione;
    u.potenza_specifica = richiesta.potenza_specifica;
    u.frenatura_da_massa = !richiesta.frenatura.has_value();
    u.massa_frenata = p.massa_frenata;
    u.frenatura =
        richiesta.frenatura ? *richiesta.frenatura : frenatura_da_massa_frenata(p.massa_frenata);
    u.vetture = p.vetture;
    u.lunghezza_vettura = richiesta.lunghezza_vettura;
    // A negative car count is taken as no cars, so the length never comes from it.
    u.lunghezza_treno = std::max(0, p.vetture) * richiesta.lunghezza_vettura;
    u.limite_fino_coda = richiesta.limite_fino_coda;
    u.coefficiente_curve = richiesta.coefficiente_curve;
    u.curve_dal_piano = p.con_piano;
    e.fermate = p.fermate;
    // A braked mass of nothing brakes nothing: the estimate then has no end, and
    // the floor keeps it finite and plainly slow instead.
    const fisica_marcia f{u.accelerazione, u.potenza_specifica, std::max(u.frenatura, 0.01)};
    // Whole metres, as the arrays of a section have one entry per metre: 7 cars of 18 m hold a
    // limit for 126 m more. With 0 the limit ends as the head of the train passes.
    const int32_t coda =
        u.limite_fino_coda ? static_cast<int32_t>(std::llround(u.lunghezza_treno)) : 0;
    // The sizes are unsigned: without the test, an empty list of stations would wrap round to a
    // huge number of sections.
    const size_t tratte = p.fermate.size() < 2 ? 0 : p.fermate.size() - 1;
    const int64_t metri = p.metri();
    // A station off the line's data: the metres past its end have no limit. Said
    // without building a section of them, which may be billions long.
    auto fuori_linea = [&](size_t i) {
        const fermata& da = p.fermate[i];
        const fermata& a = p.fermate[i + 1];
        // A station exactly at `metri` is still on the line: it is the end point of the last
        // metre, whose index is metri - 1.
        return std::min(da.progressiva, a.progressiva) < 0 ||
               std::max(da.progressiva, a.progressiva) > metri;
    };

    // The runs of the sections on the line, each on its own: they may run on two
    // threads, and are gathered in order below.
    std::vector<risultato_corsa> corse(tratte);
    // The memory of a thread's sections, used again by each.
    struct lavoro {
        tratto_marcia tratto;
        appoggio_tratto appoggio;
        std::vector<double> indietro;
    };
    // Writes to corse[i] alone, so two threads with different sections need no lock. A section off
    // the line keeps its default result here and gets its values in the gathering loop.
    auto corri = [&](size_t i, lavoro& l) {
        if (fuori_linea(i)) return;
        tratto_da_percorso(p, p.fermate[i].progressiva, p.fermate[i + 1].progressiva,
                           u.coefficiente_curve, coda, l.tratto, l.appoggio);
        corse[i] = corri_tratto(l.tratto, f, con_profilo, l.indietro);
    };
    if (fili <= 0) {
        int64_t lunghezza = 0;
        for (size_t i = 0; i < tratte; ++i)
            if (!fuori_linea(i))
                lunghezza +=
                    std::llabs(int64_t{p.fermate[i + 1].progressiva} - p.fermate[i].progressiva);
        // Sections of 120 km and 90 km add up to 210000 m and get two threads.
        // hardware_concurrency may return 0 when the count is not known, which gives one.
        fili = lunghezza >= metri_per_due_fili && std::thread::hardware_concurrency() > 1 ? 2 : 1;
    }
    // Each thread takes the next section not yet taken; a failure (out of memory)
    // on the second thread is thrown again here. Without a second thread (none
    // asked for, or none to be had) this one runs them all.
    std::atomic<size_t> prossima{0};
    std::exception_ptr guasto;
    auto lavora = [&] {
        lavoro l;
        // fetch_add hands out each index once, whichever thread asks. The counter may end above
        // `tratte`, so the loop tests with < and not for equality.
        for (size_t i; (i = prossima.fetch_add(1)) < tratte;) corri(i, l);
    };
    std::thread altro;
    if (fili > 1 && tratte > 1) {
        try {
            altro = std::thread([&] {
                try {
                    lavora();
                } catch (...) {
                    // An exception leaving a thread's function would end the program, so it is
                    // kept here. The calling thread reads it only after the join, which makes a
                    // plain variable enough.
                    guasto = std::current_exception();
                    // The other thread finds no section left and stops after the one it is
                    // running.
                    prossima = tratte;
                }
            });
        } catch (const std::system_error&) {
        }
    }
    try {
        lavora();
    } catch (...) {
        // The second thread must be joined before the exception leaves: it uses this function's
        // locals, and destroying a joinable std::thread terminates the program.
        prossima = tratte;
        if (altro.joinable()) altro.join();
        throw;
    }
    if (altro.joinable()) altro.join();
    if (guasto) std::rethrow_exception(guasto);

    // Set to 0 so that the sum can start; the first section without an estimate unsets it, and the
    // test in the loop then keeps it unset.
    e.stima_totale = 0.0;
    for (size_t i = 0; i < tratte; ++i) {
        const fermata& da = p.fermate[i];
        const fermata& a = p.fermate[i + 1];
        esito_tratta t;
        t.da = i;
        t.a = i + 1;
        t.distanza = std::llabs(int64_t{a.progressiva} - da.progressiva);
        // The arrival is the departure less the stop: leaving `da` at 36000 and `a` at 36330 after
        // a stop of 30 gives 300 s.
        t.orario = int64_t{a.partenza} - a.sosta - da.partenza;
        const int32_t verso = a.progressiva >= da.progressiva ? 1 : -1;
        risultato_corsa& r = corse[i];
        if (fuori_linea(i)) {
            // An infinite bound makes the verdict impossible whatever the timetable gives. With
            // 5000 m of line, a run from 4000 to 6000 names chainage 5000, one from 6000 to 4000
            // names 6000, and one from 3000 to -200 names -1.
            r.limite_minimo = std::numeric_limits<double>::infinity();
            if (verso > 0)
                t.limite_nullo = da.progressiva < 0 ? da.progressiva : static_cast<int32_t>(metri);
            else
                t.limite_nullo = da.progressiva > metri ? da.progressiva : -1;
        }
        t.limite_minimo = r.limite_minimo;
        // The run counts metres along the travel; going down from 8000, metre 120 becomes chainage
        // 7880.
        if (r.limite_nullo) t.limite_nullo = da.progressiva + verso * *r.limite_nullo;
        if (r.arresto) t.arresto = da.progressiva + verso * *r.arresto;
        t.stima = r.stima;
        t.velocita = std::move(r.velocita);
        t.tempo = std::move(r.tempo);
        // With a bound of 240 s and an estimate of 270 s, 230 s is impossible, 250 s tight and 270
        // s kept. The bound is tested first, so a limit of 0 is never reported as a mere stall.
        if (static_cast<double>(t.orario) < t.limite_minimo)
            t.verdetto = verdetto_tratta::impossibile;
        else if (!t.stima || static_cast<double>(t.orario) < *t.stima)
            t.verdetto = verdetto_tratta::stretta;
        e.orario_totale += t.orario;
        e.limite_totale += t.limite_minimo;
        if (e.stima_totale && t.stima)
            *e.stima_totale += *t.stima;
        else
            e.stima_totale.reset();
        e.tratte.push_back(std::move(t));
    }
    return e;
}

std::optional<double> velocita_stimata_kmh(const esito_orario& e, int32_t progressiva) {
    for (const esito_tratta& t : e.tratte) {
        if (t.velocita.empty()) continue;
        const int64_t inizio = e.fermate[t.da].progressiva;
        const int64_t passo = int64_t{progressiva} - inizio;
        // Going down the line the offset changes sign: from 5000 toward 3000, chainage 4200 is
        // point 800. A negative result lies behind the departure.
        const int64_t i = e.fermate[t.a].progressiva >= inizio ? passo : -passo;
        if (i >= 0 && i < static_cast<int64_t>(t.velocita.size()))
            return t.velocita[static_cast<size_t>(i)] * 3.6;
    }
    return std::nullopt;
}

std::optional<double> velocita_massima_kmh(const esito_orario& e, int32_t da, int32_t a) {
    const int64_t basso = std::min(da, a), alto = std::max(da, a);
    std::optional<double> massima;
    for (const esito_tratta& t : e.tratte) {
        if (t.velocita.empty()) continue;
        // Point i of the profile stands at inizio + verso * i.
        const int64_t inizio = e.fermate[t.da].progressiva;
        const int64_t verso = e.fermate[t.a].progressiva >= inizio ? 1 : -1;
        const int64_t n = static_cast<int64_t>(t.velocita.size());
        // The range is turned into points of the profile: going down from 5000, chainages 4200 to
        // 4500 are points 500 to 800. After the clipping below, a section that does not reach the
        // range has primo > ultimo and the loop does not run.
        int64_t primo = verso > 0 ? basso - inizio : inizio - alto;
        int64_t ultimo = verso > 0 ? alto - inizio : inizio - basso;
        primo = std::max<int64_t>(primo, 0);
        ultimo = std::min<int64_t>(ultimo, n - 1);
        for (int64_t i = primo; i <= ultimo; ++i) {
            const double v = t.velocita[static_cast<size_t>(i)] * 3.6;
            if (!massima || v > *massima) massima = v;
        }
    }
    return massima;
}

// `e` must have been calculated from this same `p`, as the speeds come from the one and the limits
// from the other.
std::vector<punto_profilo_marcia> campiona_profilo(const percorso_marcia& p, const esito_orario& e,
                                                   int32_t passo) {
    std::vector<punto_profilo_marcia> punti;
    if (passo <= 0) passo = 1;
    const int64_t metri = p.metri();
    for (size_t k = 0; k < e.tratte.size(); ++k) {
        const esito_tratta& t = e.tratte[k];
        if (t.velocita.empty()) continue;
        const int64_t da = e.fermate[t.da].progressiva;
        const int64_t verso = e.fermate[t.a].progressiva >= da ? 1 : -1;
        const int64_t n = static_cast<int64_t>(t.velocita.size()) - 1;
        // The step is cut at n so that the end is always sampled: 250 m by 100 gives points 0,
        // 100, 200 and 250. The loop must leave at n, where the cut step would stay for ever.
        for (int64_t i = 0;; i = std::min(i + passo, n)) {
            // The limit of the metre ahead of the point (behind it at the end).
            const int64_t avanti = i < n ? i : i - 1;
            // A metre is indexed by its lower end, so going down from 5000 the first one ahead is
            // 4999.
            const int64_t x = verso > 0 ? da + avanti : da - 1 - avanti;
            const double limite = x >= 0 && x < metri && n > 0 ? p.limite_kmh_a(x) : 0.0;
            punti.push_back({k, static_cast<int32_t>(da + verso * i), limite,
                             t.velocita[static_cast<size_t>(i)] * 3.6,
                             t.tempo[static_cast<size_t>(i)]});
            if (i == n) break;
        }
    }
    return punti;
}

namespace {

std::string secondi(double s) {
    char b[32];
    std::snprintf(b, sizeof b, "%.0f s", s);
    return b;
}

// Station names are held in Windows-1252, the messages in UTF-8.
std::string nome_di(const fermata& f) {
    return "'" + windows_1252_to_utf8(f.nome) + "'";
}

}  // namespace

std::optional<esito_orario> orario_da_segnalare(const modello& m) {
    // Nothing to say when both are turned off (as for 'binario timetable' itself).
    if (!avviso_attivo(m, "timetable-impossible") && !avviso_attivo(m, "timetable-tight"))
        return std::nullopt;
    const percorso_marcia p =
        percorso_da_scenario(m.celle, m.tabella, m.planimetria, &m.righe_voci);
    if (p.fermate.size() < 2) return std::nullopt;
    // No profile is asked for: the messages need only times and chainages, and the speeds per
    // metre would take memory for nothing.
    return calcola_orario(p, parametri_marcia{}, false);
}

void segnala_orario(modello& m) {
    segnala_orario(m, orario_da_segnalare(m));
}

void segnala_orario(modello& m, const std::optional<esito_orario>& esito) {
    if (!esito) return;
    const esito_orario& e = *esito;
    const std::string sorgente = m.sorgente_corrente;
    const int32_t riga = m.riga_corrente;
    // The messages belong to the source at index 2; the position saved above is put back after the
    // loop, so that the caller's later work on the model finds its own.
    m.sorgente_corrente = m.nomi_file[2];
    for (const esito_tratta& t : e.tratte) {
        const fermata& da = e.fermate[t.da];
        const fermata& a = e.fermate[t.a];
        const std::string tratta = "from " + nome_di(da) + " to " + nome_di(a) + " (" +
                                   std::to_string(t.distanza) + " m) the timetable gives " +
                                   std::to_string(t.orario) + " s";
        if (t.verdetto == verdetto_tratta::impossibile) {
            // With a limit of 0 the bound is infinite and there is no least time to quote, so the
            // chainage is named instead.
            std::string perche = t.limite_nullo
                                     ? "the speed limit is 0 at chainage " +
                                           std::to_string(*t.limite_nullo) + ": no train may pass"
                                     : "no train within the speed limits needs less than " +
                                           secondi(t.limite_minimo);
            registra_avviso(m, "timetable-impossible", tratta + ", but " + perche, a.riga_sorgente);
        } else if (t.verdetto == verdetto_tratta::stretta) {
            // A tight section has a finite bound and thus no limit of 0; if its estimate is unset
            // the train has stalled, which is why `arresto` is read without a test.
            std::string perche =
                t.stima
                    ? "the estimated run takes " + secondi(*t.stima) + " (see binario timetable)"
                    : "the estimated train stalls on the climb at chainage " +
                          std::to_string(*t.arresto) + " (see binario timetable)";
            registra_nota(m, "timetable-tight", tratta + ", below the estimate: " + perche,
                          a.riga_sorgente);
        }
    }
    m.sorgente_corrente = sorgente;
    m.riga_corrente = riga;
}

}  // namespace binario

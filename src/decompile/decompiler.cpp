#include "decompile/decompiler.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>

#include "common/rounding.h"
#include "common/windows_1252.h"
#include "compiler/record_cells.h"
#include "compiler/recorders.h"
#include "decompile/round_trip.h"
#include "formats/compiled_records.h"
#include "model/format_facts.h"
#include "model/track_plan.h"

namespace binario {

namespace {

// One line of a description file, CR LF ended.
__attribute__((format(printf, 2, 3))) void riga(std::string& out, const char* formato, ...) {
    char buffer[512];
    va_list argomenti;
    va_start(argomenti, formato);
    const int n = std::vsnprintf(buffer, sizeof buffer, formato, argomenti);
    va_end(argomenti);
    if (n > 0) out.append(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
    out += "\r\n";
}

void riga_testo(std::string& out, const std::string& prima, const std::string& testo) {
    out += prima;
    out += testo;
    out += "\r\n";
}

// Floor division, so that q * d + r gives n with 0 <= r < d for any sign of n.
int64_t quoziente(int64_t n, int64_t d) {
    int64_t q = n / d;
    if ((n % d) != 0 && ((n < 0) != (d < 0))) --q;
    return q;
}

const char* const intestazione =
    "-- recovered from compiled files by binario decompile: compiles to the same bytes --";

// A text as an item that the reader gives back whole: as it is, or between double
// quotes when it holds a comma or blanks at its ends. None for a text that no item
// gives: one with a line end, or with a double quote where quotes are needed.
std::optional<std::string> voce_di_testo(const std::string& t) {
    if (t.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    const bool bianco_ai_capi = !t.empty() && (t.front() == ' ' || t.front() == '\t' ||
                                               t.back() == ' ' || t.back() == '\t');
    const bool virgolette_in_testa = !t.empty() && t.front() == '"';
    if (t.find(',') == std::string::npos && !bianco_ai_capi && !virgolette_in_testa) return t;
    if (t.find('"') != std::string::npos) return std::nullopt;
    return "\"" + t + "\"";
}

// ---- Line file --------------------------------------------------------------------

struct riferimento {
    int32_t v1, v2, v3;
};

riferimento leggi(const voce& v) {
    return {v.valore1, v.valore2, v.valore3};
}

// The three kilometre-post records, in the order "uno", "due", "tre", that the
// chainage sort turns into the stored rows 81 to 83. The sort is run on every
// order of the stored rows, with the +100 of a third value 1 taken back.
std::optional<std::array<riferimento, 3>> riferimenti_sorgente(const tabella_compilata& t) {
    const std::array<riferimento, 3> memorizzati{leggi(t[riga_progressiva_tre]),
                                                 leggi(t[riga_progressiva_due]),
                                                 leggi(t[riga_progressiva_uno])};
    std::array<int, 3> ordine{0, 1, 2};
    do {
        std::array<riferimento, 3> prova{};  // rows 81, 82, 83 as read
        for (int r = 0; r < 3; ++r) {
            prova[r] = memorizzati[ordine[r]];
            if (prova[r].v3 == 1) prova[r].v2 = static_cast<int32_t>(int64_t{prova[r].v2} - 100);
        }
        modello m;
        for (int r = 0; r < 3; ++r) {
            voce& v = m.tabella[riga_progressiva_tre + r];
            v.valore1 = prova[r].v1;
            v.valore2 = prova[r].v2;
            v.valore3 = prova[r].v3;
        }
        progressive_ordina(m);
        bool uguale = true;
        for (int r = 0; r < 3; ++r) {
            const riferimento d = leggi(m.tabella[riga_progressiva_tre + r]);
            uguale = uguale && d.v1 == memorizzati[r].v1 && d.v2 == memorizzati[r].v2 &&
                     d.v3 == memorizzati[r].v3;
        }
        if (uguale) return std::array<riferimento, 3>{prova[2], prova[1], prova[0]};
    } while (std::next_permutation(ordine.begin(), ordine.end()));
    return std::nullopt;
}

void sezione_generale_linea(std::string& out, const tabella_compilata& t,
                            std::vector<std::string>& note) {
    riga(out, "[generale]");
    riga(out, "lunghezza percorso,    %d", t[riga_valori_generali].valore2);
    auto rif = riferimenti_sorgente(t);
    if (!rif) {
        note.push_back("kilometre-post references: no three records sort into the stored rows");
        rif = std::array<riferimento, 3>{leggi(t[riga_progressiva_uno]),
                                         leggi(t[riga_progressiva_due]),
                                         leggi(t[riga_progressiva_tre])};
    }
    const char* nomi[3] = {"uno", "due", "tre"};
    for (int i = 0; i < 3; ++i)
        riga(out, "progressiva chilometrica %s,  %6d, %6d, %2d", nomi[i], (*rif)[i].v1,
             (*rif)[i].v2, (*rif)[i].v3);
    const voce& l = t[riga_linea];
    riga(out, "sfondo uno,    %d", l.valore1);
    riga(out, "sfondo due,    %d", l.valore3);
    riga(out, "sfondo tre,    %d", l.valore2);
    const voce& r = t[riga_treno];
    // The number of codes is kept only with a second chainage; without one it is 0.
    const int codici = r.valore3 == 9 ? 9 : 4;
    if (!(r.valore3 == 4 || r.valore3 == 9 || (r.valore3 == 0 && r.valore2 == 0)))
        note.push_back("signal repetition: " + std::to_string(r.valore3) +
                       " codes cannot be given");
    riga(out, "ripetizione segnali %d codici,    %d, %d", codici, r.valore1, r.valore2);
}

// The curvature of each of the six degrees, as the loader gives it.
constexpr const std::array<double, 6>& curvature = curvature_gradi;

bool stesso_reale(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

struct curva_trovata {
    int64_t inizio, lunghezza;
    int grado;  // 1 to 6
    bool sinistra;
};

// The curves of a plan: for each metre the one curvature (0, or one of the twelve
// of the six degrees and two hands) whose step gives the stored point exactly from
// the two points before it; runs of one curvature are the curve records.
std::vector<curva_trovata> curve_del_piano(const planimetria_metrica& p, int32_t estesa,
                                           std::vector<std::string>& note) {
    std::vector<curva_trovata> curve;
    const int32_t ultimo = p.ultimo_metro;
    if (ultimo != estesa || ultimo < 4) {
        note.push_back("plan: " + std::to_string(int64_t{ultimo} + 1) +
                       " points where the line length gives " +
                       std::to_string(int64_t{estesa} + 1));
        return curve;
    }
    auto intero_a = [&](int32_t metro, int c, double v) {
        return p.tipo(metro, c) == tipo_valore::intero && p.valore(metro, c) == v;
    };
    if (!intero_a(0, 0, 0) || !intero_a(0, 1, 0) || !intero_a(1, 0, 0) || !intero_a(1, 1, 1)) {
        note.push_back("plan: metres 0 and 1 are not the seed points (0, 0) and (0, 1)");
        return curve;
    }
    // The candidates, the last one found tried first.
    std::array<double, 13> candidati{};
    candidati[0] = 0.0;
    for (size_t i = 0; i < 6; ++i) {
        candidati[1 + 2 * i] = curvature[i];
        candidati[2 + 2 * i] = -curvature[i];
    }
    ultimi_punti u{0.0, 0.0, 0.0, 1.0};
    double c_corrente = 0.0;
    int64_t inizio_run = -1;
    auto chiudi = [&](int32_t fine_esclusa) {
        if (inizio_run < 0 || c_corrente == 0.0) return;
        const double a = c_corrente < 0 ? -c_corrente : c_corrente;
        int grado = 1;
        for (size_t i = 0; i < 6; ++i)
            if (curvature[i] == a) grado = static_cast<int>(i) + 1;
        curve.push_back({inizio_run - 1, fine_esclusa - inizio_run, grado, c_corrente < 0});
    };
    int32_t t = 2;
    bool guasto = false;
    for (; t <= ultimo; ++t) {
        if (p.tipo(t, 0) != tipo_valore::reale || p.tipo(t, 1) != tipo_valore::reale) break;
        const double x = p.valore(t, 0);
        const double y = p.valore(t, 1);
        std::optional<double> trovata;
        auto prova = [&](double c) {
            ultimi_punti v = u;
            passi_piano(v, t, t + 1, c, [](int32_t, double, double) {});
            if (stesso_reale(v.x1, x) && stesso_reale(v.y1, y)) {
                u = v;
                return true;
            }
            return false;
        };
        if (prova(c_corrente)) {
            trovata = c_corrente;
        } else {
            for (double c : candidati)
                if (c != c_corrente && prova(c)) {
                    trovata = c;
                    break;
                }
        }
        if (!trovata) {
            if (!guasto)
                note.push_back("plan: the point of metre " + std::to_string(t) +
                               " follows from no curvature of the six degrees");
            guasto = true;
            u = {u.x1, x, u.y1, y};
            trovata = 0.0;
        }
        if (*trovata != c_corrente) {
            chiudi(t);
            c_corrente = *trovata;
            inizio_run = t;
        }
    }
    chiudi(t);
    // Reals end at lunghezza_estesa - 2 unless a curve ran to the end; the rest is empty.
    const int32_t fine_reali = t;
    bool forma = fine_reali >= ultimo - 1;
    for (int32_t m = fine_reali; m <= ultimo && forma; ++m)
        forma = p.tipo(m, 0) == tipo_valore::vuoto && p.tipo(m, 1) == tipo_valore::vuoto;
    if (!forma)
        note.push_back("plan: the points stop at metre " + std::to_string(fine_reali) +
                       ", not where the loader ends them");
    return curve;
}

// A profile as records: one at 0 and one at every cell where the value changes.
// Cells from the last one at or before the line's end on are written one record
// each, all at that cell's chainage: each such record writes one further cell, so
// values past the end (as far as the last cell) come back without a record past
// the line's end, which would draw a warning the original need not have had.
template <class Campo>
void profilo(std::string& out, const std::vector<cella>& celle, int32_t lunghezza,
             const char* parola, Campo campo, int scarto, int fattore) {
    const int64_t ultima = static_cast<int64_t>(celle.size()) - 1;
    // The end of the load fills the cells up to ultima - 3 with the last value.
    const int64_t fine = std::max<int64_t>(ultima - 3, 0);
    // The last cell that a record at a multiple of 50 may name (the position check).
    const int64_t ultima_nominabile = std::max<int64_t>(ultima - 2, 1);
    auto valore = [&](int64_t i) {
        return (int{campo(celle[static_cast<size_t>(i)])} - scarto) * fattore;
    };
    auto scrivi = [&](int64_t c, int64_t i) {
        riga(out, "%s,  %7lld,  %4d", parola, static_cast<long long>(c * metri_cella), valore(i));
    };
    // The last cell that a record must reach: the last change, or the last value
    // past the cells the end fills.
    int64_t ultima_scritta = 0;
    for (int64_t i = 1; i <= ultima; ++i) {
        const bool significativa = i <= fine ? campo(celle[static_cast<size_t>(i)]) !=
                                                   campo(celle[static_cast<size_t>(i - 1)])
                                             : campo(celle[static_cast<size_t>(i)]) != 0;
        if (significativa) ultima_scritta = i;
    }
    // From this cell on, records at its chainage write one cell each.
    const int64_t base = std::clamp<int64_t>(lunghezza / metri_cella, 1, ultima_nominabile);
    scrivi(0, 0);
    const int64_t fine_cambi = ultima_scritta > base ? base - 1 : ultima_scritta;
    for (int64_t i = 1; i <= fine_cambi; ++i)
        if (campo(celle[static_cast<size_t>(i)]) != campo(celle[static_cast<size_t>(i - 1)]))
            scrivi(i, i);
    if (ultima_scritta > base)
        for (int64_t i = base; i <= ultima_scritta; ++i) scrivi(base, i);
}

// ---- Tunnels ----------------------------------------------------------------------

struct record_galleria {
    int64_t inizio, fine, tipo;  // as written
};

// The tunnel records read in order, as the loader records them, on cells that hold
// nothing yet (the tunnels come before every other event of the recovered files).
// Returns the warnings they draw, or -1 when the loader would refuse one.
int simula_gallerie(const std::vector<record_galleria>& r, size_t celle, modello& m) {
    m = modello{};
    m.celle.assign(celle, cella{});
    m.ultima_cella = static_cast<int32_t>(celle) - 1;
    for (const record_galleria& g : r) {
        int32_t inizio = static_cast<int32_t>(g.inizio), fine = static_cast<int32_t>(g.fine),
                tipo = static_cast<int32_t>(g.tipo);
        if (!memo_montagna(m, inizio, fine, tipo)) return -1;
    }
    return static_cast<int>(m.diagnostiche.size());
}

// Whether the simulated tunnels give the set's types, and its tunnel marks wherever
// the set's cell holds a mark or nothing (any other event replaces a mark).
bool gallerie_uguali(const std::vector<cella>& celle, const modello& m) {
    for (size_t i = 0; i < celle.size(); ++i) {
        if (celle[i].galleria != m.celle[i].galleria) return false;
        const uint8_t e = celle[i].evento;
        if ((e == evento_nessuno || e == evento_galleria) &&
            (e == evento_galleria) != (m.celle[i].evento == evento_galleria))
            return false;
    }
    return true;
}

// A tunnel within 150 m of the record before it takes type 3, and one that starts
// before it ends draws a warning: an empty record between them (it covers no cell,
// and ends far before the line) keeps the next one's type and says nothing.
void con_separatori(const std::vector<record_galleria>& senza, int64_t ultima_cella,
                    std::vector<record_galleria>& r) {
    r.clear();
    for (const record_galleria& g : senza) {
        if (!r.empty()) {
            const int64_t fine = r.back().fine;
            const int64_t distacco = g.inizio - fine;
            const bool tipo_3 = g.tipo == 3 || g.tipo == 13;
            if (distacco <= 150 && (!tipo_3 || distacco < 0))
                r.push_back({std::min(fine, ultima_cella * metri_cella - 100), -1000000, 0});
        }
        r.push_back(g);
    }
}

// The written type of a tunnel that stores `tipo`: marked (tipo + 10), or unmarked,
// which above 10 only the low 8 bits of a negative type give.
int64_t tipo_scritto(uint8_t tipo, bool marcata) {
    if (marcata && tipo > 0) return tipo + 10;
    return tipo <= 10 ? tipo : tipo - 256;
}

// The type of a marked record over cells a to b (a may lie before the line): the
// type above 10 that most of them hold, since a record written later gives the
// others theirs unmarked, which only types up to 10 can be without losing bits; else
// the type of its first mark.
uint8_t tipo_catena(const std::vector<cella>& celle, int64_t a, int64_t b) {
    std::map<uint8_t, int64_t> conti;
    for (int64_t c = std::max<int64_t>(a, 0); c <= b; ++c)
        if (celle[static_cast<size_t>(c)].galleria > 10)
            ++conti[celle[static_cast<size_t>(c)].galleria];
    uint8_t migliore = 0;
    int64_t piu = 0;
    for (const auto& [t, n] : conti)
        if (n > piu) {
            migliore = t;
            piu = n;
        }
    if (migliore != 0) return migliore;
    const uint8_t primo = celle[static_cast<size_t>(a + 3)].galleria;
    return primo != 0 ? primo : uint8_t{1};
}

// Records from the tunnel marks: the marks of one record lie 4 cells apart, with
// nothing but other events between them; each such chain is a marked record whose
// range starts 3 cells before its first mark. Then unmarked records (or marked ones
// whose marks fall only where other events are) give every cell its type.
std::vector<record_galleria> gallerie_da_marche(const std::vector<cella>& celle) {
    const int64_t n = static_cast<int64_t>(celle.size());
    auto evento = [&](int64_t c) { return celle[static_cast<size_t>(c)].evento; };
    auto tipo = [&](int64_t c) { return celle[static_cast<size_t>(c)].galleria; };
    std::vector<record_galleria> catene;
    for (int64_t resto = 0; resto < 4; ++resto) {
        int64_t f = -1, l = -1;
        auto chiudi = [&] {
            if (f < 0) return;
            while (f - 4 >= 0 && evento(f - 4) != evento_nessuno &&
                   evento(f - 4) != evento_galleria && tipo(f - 4) != 0)
                f -= 4;
            while (l + 4 < n && evento(l + 4) != evento_nessuno &&
                   evento(l + 4) != evento_galleria && tipo(l + 4) != 0)
                l += 4;
            int64_t e = l;
            while (e + 1 <= l + 3 && e + 1 < n && tipo(e + 1) != 0) ++e;
            catene.push_back({(f - 3) * metri_cella, (e + 1) * metri_cella,
                              tipo_catena(celle, f - 3, e) + int64_t{10}});
            f = l = -1;
        };
        for (int64_t c = resto; c < n; c += 4) {
            const uint8_t e = evento(c);
            if (e == evento_galleria) {
                if (f < 0) f = c;
                l = c;
            } else if (f >= 0 && (e == evento_nessuno || tipo(c) == 0)) {
                chiudi();
            }
        }
        chiudi();
    }
    std::sort(catene.begin(), catene.end(), [](const record_galleria& a, const record_galleria& b) {
        return a.inizio < b.inizio;
    });
    std::vector<record_galleria> r;
    con_separatori(catene, n - 1, r);
    modello m;
    if (simula_gallerie(r, celle.size(), m) < 0) return r;
    // The types: one record over each stretch of one type that the chains left wrong.
    std::vector<record_galleria> tipi;
    for (int64_t a = 0; a < n;) {
        int64_t b = a;
        while (b + 1 < n && tipo(b + 1) == tipo(a)) ++b;
        int64_t p = -1, q = -1;
        for (int64_t c = a; c <= b; ++c)
            if (m.celle[static_cast<size_t>(c)].galleria != tipo(c)) {
                if (p < 0) p = c;
                q = c;
            }
        if (p >= 0) {
            const uint8_t t = tipo(a);
            // Marked when its marks would fall only on marks or other events. A record
            // from the line's first cell may start up to 3 cells before the line,
            // which writes no more cells but moves its marks.
            const int64_t prima_possibile = p == 0 ? -3 : p;
            bool marcabile = false;
            int64_t inizio = p;
            for (int64_t prima = p; t > 10 && !marcabile && prima >= prima_possibile; --prima) {
                marcabile = true;
                for (int64_t c = prima + 3; c <= q && marcabile; c += 4)
                    marcabile = evento(c) != evento_nessuno;
                if (marcabile) inizio = prima;
            }
            tipi.push_back(
                {inizio * metri_cella, (q + 1) * metri_cella, tipo_scritto(t, marcabile)});
        }
        a = b + 1;
    }
    std::vector<record_galleria> tutti = catene;
    tutti.insert(tutti.end(), tipi.begin(), tipi.end());
    con_separatori(tutti, n - 1, r);
    return r;
}

// The tunnel records of the old reading: one per stretch of one type, marked when it
// holds a mark.
std::vector<record_galleria> gallerie_per_tratti(const std::vector<cella>& celle) {
    const int64_t n = static_cast<int64_t>(celle.size());
    std::vector<record_galleria> tratti;
    for (int64_t i = 0; i < n;) {
        const uint8_t tipo = celle[static_cast<size_t>(i)].galleria;
        if (tipo == 0) {
            ++i;
            continue;
        }
        const int64_t a = i;
        bool marcata = false;
        while (i < n && celle[static_cast<size_t>(i)].galleria == tipo)
            marcata |= celle[static_cast<size_t>(i++)].evento == evento_galleria;
        tratti.push_back({a * metri_cella, i * metri_cella, tipo_scritto(tipo, marcata)});
    }
    std::vector<record_galleria> r;
    con_separatori(tratti, n - 1, r);
    return r;
}

void tunnel(std::string& out, const std::vector<cella>& celle, std::vector<std::string>& note) {
    // Two readings; the one that gives the set back with the fewest warnings.
    std::optional<std::vector<record_galleria>> scelti;
    int avvisi_scelti = 0;
    for (auto&& r : {gallerie_per_tratti(celle), gallerie_da_marche(celle)}) {
        if (static_cast<int>(r.size()) > massimo_gallerie) continue;
        modello m;
        const int avvisi = simula_gallerie(r, celle.size(), m);
        if (avvisi < 0 || !gallerie_uguali(celle, m)) continue;
        if (!scelti || avvisi < avvisi_scelti) {
            scelti = r;
            avvisi_scelti = avvisi;
        }
    }
    if (!scelti) {
        scelti = gallerie_per_tratti(celle);
        note.push_back("tunnels: no records found that give every tunnel type and mark");
        if (static_cast<int>(scelti->size()) > massimo_gallerie)
            note.push_back("tunnels: " + std::to_string(scelti->size()) +
                           " records, more than the " + std::to_string(massimo_gallerie) +
                           " the loader keeps");
    }
    for (const record_galleria& g : *scelti) {
        if (g.fine < g.inizio)
            riga(out, "- an empty tunnel: the next one keeps its type beside the one before");
        riga(out, "montagna,  %7lld,  %7lld,  %2lld", static_cast<long long>(g.inizio),
             static_cast<long long>(g.fine), static_cast<long long>(g.tipo));
    }
}

// ---- Records under a station's mark ----------------------------------------------

// A station's mark takes its cell whatever it held, and keeps of the event there all
// but `evento` and `dato1`. What survives (the other fields, a board's table row, a
// slowdown's other boards, a signal's approach marks) tells that a record was there;
// it comes back as a record read before the station, which the mark then replaces
// as it did.
struct coperture {
    std::vector<bool> presa;                 // a station mark cell already given a record
    std::map<int64_t, uint8_t> marche;       // the stations' approach marks: cell, value
    std::vector<int64_t> segnali_coperti;    // signals under a mark
    std::vector<int64_t> tabelloni_coperti;  // speed boards under a mark
    std::vector<int64_t> cartelli_coperti;   // cells for boards whose rows show no cell
};

bool marca_stazione_in(const std::vector<cella>& celle, int64_t c) {
    return c >= 0 && c < static_cast<int64_t>(celle.size()) &&
           celle[static_cast<size_t>(c)].evento == evento_stazione;
}

// What a cell under a station's mark still holds of the event before it.
bool resti(const cella& c) {
    return c.dato2 != 0 || c.dato3 != 0 || c.dato4 != 0 || c.tempo != 0;
}

// The approach marks a station of row r writes, as the loader computes them.
void marche_della_stazione(const voce& r, int64_t celle, std::map<int64_t, uint8_t>& marche) {
    if (!stazione_con_marche_avvicinamento(r.genere)) return;
    for (int j = 1; j <= 4; ++j) {
        const double x = posizione_marca_avvicinamento(r.valore2, j);
        if (x <= 1) continue;
        const int64_t c = arrotonda(x);
        if (c >= 0 && c < celle) marche[c] = static_cast<uint8_t>(marca_stazione + j);
    }
}

// The side value (sx * 3 + dx) of a signal in cell k, from its approach marks: the
// digit of dato4 tells it unless it has more than one digit, which the marks, in
// 8 bits, then tell. Marks that a station or a signal read after it replaced tell
// nothing; `letto_dopo(k2)` tells whether the signal in cell k2 (if there is one)
// is read after the one in cell k.
template <typename LettoDopo>
int64_t lato_segnale(const std::vector<cella>& celle, int64_t k, const coperture& cop,
                     LettoDopo letto_dopo) {
    const int64_t d4 = celle[static_cast<size_t>(k)].dato4;
    const int64_t base = d4 - quoziente(d4, 10) * 10;
    std::vector<std::pair<int, uint8_t>> marche;  // j and the mark, where the signal's own
    for (int j = 1; j <= marche_segnale; ++j) {
        const int64_t m = cella_marca_segnale(k, j);
        if (m < 0) break;
        bool coperta = false;  // a signal read later writes the same mark cell
        for (int jj = 1; jj <= marche_segnale; ++jj) {
            const int64_t k2 = cella_marca_segnale(m, -jj);
            if (k2 != k && letto_dopo(k2)) coperta = true;
        }
        const uint8_t marca = celle[static_cast<size_t>(m)].marca;
        const auto st = cop.marche.find(m);
        if (!coperta && !(st != cop.marche.end() && st->second == marca))
            marche.emplace_back(j, marca);
    }
    // The side value that most of them agree with, the nearest to the digit first.
    int64_t migliore = base;
    int accordi_migliori = 0;
    for (int64_t r = 0; r <= 60; ++r)
        for (int64_t segno : {int64_t{1}, int64_t{-1}}) {
            const int64_t q = base + segno * 10 * r;
            int accordi = 0;
            for (const auto& [j, marca] : marche)
                accordi += static_cast<uint8_t>(q * 10 + j) == marca ? 1 : 0;
            if (accordi > accordi_migliori) {
                migliore = q;
                accordi_migliori = accordi;
            }
        }
    return migliore;
}

// Whether the approach marks before cell k show a signal there: a mark that no
// station wrote and that is the one of the side value the signal's dato4 gives.
bool marche_di_segnale(const std::vector<cella>& celle, int64_t k, const coperture& cop) {
    const int64_t d4 = celle[static_cast<size_t>(k)].dato4;
    const int64_t base = d4 - quoziente(d4, 10) * 10;
    for (int j = 1; j <= marche_segnale; ++j) {
        const int64_t m = cella_marca_segnale(k, j);
        if (m < 0) break;
        const uint8_t marca = celle[static_cast<size_t>(m)].marca;
        const auto st = cop.marche.find(m);
        if (marca == 0 || (st != cop.marche.end() && st->second == marca)) continue;
        if (static_cast<uint8_t>(base * 10 + j) == marca) return true;
    }
    return false;
}

// Whether a station's mark in cell k that kept nothing of an earlier event hides a
// signal all of whose fields left there are 0 (side value 0, so marks 1 to 4): each
// of its approach marks is j, or is explained by a station's mark or by another
// signal's, and one at least is j.
bool segnale_senza_resti(const std::vector<cella>& celle, int64_t k, const coperture& cop) {
    const int64_t n = static_cast<int64_t>(celle.size());
    bool visto = false;
    for (int j = 1; j <= marche_segnale; ++j) {
        const int64_t m = cella_marca_segnale(k, j);
        if (m < 0) break;
        const uint8_t marca = celle[static_cast<size_t>(m)].marca;
        if (marca == j) {
            visto = true;
            continue;
        }
        const auto st = cop.marche.find(m);
        bool spiegata = st != cop.marche.end() && st->second == marca;
        for (int jj = 1; jj <= marche_segnale && !spiegata; ++jj) {
            const int64_t k2 = cella_marca_segnale(m, -jj);
            spiegata = k2 != k && k2 < n && celle[static_cast<size_t>(k2)].evento == evento_segnale;
        }
        if (!spiegata) return false;
    }
    return visto;
}

void tabelloni(std::string& out, const std::vector<cella>& celle,
               const std::vector<int64_t>& coperti) {
    std::vector<int64_t> celle_tabelloni = coperti;
    for (size_t i = 0; i < celle.size(); ++i)
        if (celle[i].evento == evento_indicatori_velocita)
            celle_tabelloni.push_back(static_cast<int64_t>(i));
    std::sort(celle_tabelloni.begin(), celle_tabelloni.end());
    for (int64_t i : celle_tabelloni) {
        const cella& c = celle[static_cast<size_t>(i)];
        // dato = speed left * 20 + speed right / 5: the right speed a multiple of 5.
        // Under a station's mark dato1 is the station's: any value does.
        auto coppia = [](int16_t d, int64_t& s, int64_t& r) {
            s = quoziente(d, base_indicatori);
            r = (d - s * base_indicatori) * passo_velocita;
        };
        int64_t vas, vad, vbs, vbd, vcs, vcd;
        coppia(c.evento == evento_stazione ? int16_t{0} : c.dato1, vas, vad);
        coppia(c.dato2, vbs, vbd);
        coppia(c.dato3, vcs, vcd);
        const int64_t ss = quoziente(c.dato4, 10);
        const int64_t sd = c.dato4 - ss * 10;
        riga(
            out,
            "indicatori_vmax,  %7lld,  %3lld,  %3lld,  %3lld,  %lld,  %3lld,  %3lld,  %3lld,  %lld",
            static_cast<long long>(progressiva_evento(i)), static_cast<long long>(vas),
            static_cast<long long>(vbs), static_cast<long long>(vcs), static_cast<long long>(ss),
            static_cast<long long>(vad), static_cast<long long>(vbd), static_cast<long long>(vcd),
            static_cast<long long>(sd));
    }
}

bool solo_testo(const voce& v) {
    bool vuota = !v.testo.empty();
    campi_numerici_voce(v, [&](const char*, const auto& campo) { vuota = vuota && campo == 0; });
    return vuota;
}

// A free station mark cell for a record under it, those with nothing left of an
// earlier event first; -1 when there is none.
int64_t cella_coperta_libera(const std::vector<cella>& celle, coperture& cop) {
    int64_t scelta = -1;
    for (size_t i = 0; i < celle.size(); ++i) {
        if (celle[i].evento != evento_stazione || cop.presa[i]) continue;
        if (!resti(celle[i])) return static_cast<int64_t>(i);
        if (scelta < 0) scelta = static_cast<int64_t>(i);
    }
    return scelta;
}

// Direction boards in the order of their rows (80 first), which is the order the
// loader gave them their rows in. A row with a text and no board's cell was a board
// whose cell a station's mark took.
void cartelli(std::string& out, const insieme_compilato& s, coperture& cop, int& righe_cartelli,
              std::vector<std::string>& note) {
    std::map<int, int64_t, std::greater<int>> per_riga;
    for (size_t i = 0; i < s.celle.size(); ++i)
        if (s.celle[i].evento == evento_cartello) {
            const int r = s.celle[i].dato1;
            if (r < riga_ultimo_cartello || r > riga_primo_cartello || per_riga.count(r)) {
                note.push_back("direction board in cell " + std::to_string(i) + ": row " +
                               std::to_string(r) + " is not a board row of its own");
                continue;
            }
            per_riga[r] = static_cast<int64_t>(i);
        }
    int piu_bassa = per_riga.empty() ? riga_primo_cartello + 1 : per_riga.rbegin()->first;
    while (piu_bassa - 1 >= riga_ultimo_cartello &&
           solo_testo(s.tabella[static_cast<size_t>(piu_bassa - 1)]))
        --piu_bassa;
    for (int r = riga_primo_cartello; r >= piu_bassa; --r) {
        int64_t i = -1;
        if (per_riga.count(r)) {
            i = per_riga[r];
        } else {
            i = cella_coperta_libera(s.celle, cop);
            if (i < 0) {
                note.push_back("direction boards: row " + std::to_string(r) +
                               " has no board, and no station's mark can have taken its cell");
                continue;
            }
            cop.presa[static_cast<size_t>(i)] = true;
        }
        const std::string& testo = s.tabella[static_cast<size_t>(r)].testo;
        const std::optional<std::string> voce = voce_di_testo(testo);
        if (!voce)
            note.push_back("direction board in cell " + std::to_string(i) +
                           ": its text cannot be written as one item");
        char testa[64];
        std::snprintf(testa, sizeof testa, "cartello_indicatore,  %7lld,   ",
                      static_cast<long long>(progressiva_evento(i)));
        riga_testo(out, testa, voce.value_or(testo));
    }
    righe_cartelli = riga_primo_cartello + 1 - piu_bassa;
}

std::string file_linea(const insieme_compilato& s, coperture& cop, int& righe_cartelli,
                       std::vector<std::string>& note) {
    std::string out;
    riga(out, "%s", intestazione);
    sezione_generale_linea(out, s.tabella, note);
    const int32_t lunghezza = s.tabella[riga_valori_generali].valore2;
    riga(out, "[curve]");
    if (s.piano) {
        const int64_t estesa = int64_t{lunghezza} + metri_oltre_la_fine;
        for (const curva_trovata& c : curve_del_piano(
                 *s.piano, static_cast<int32_t>(std::clamp<int64_t>(estesa, -1, INT32_MAX)), note))
            riga(out, "curva%c%d,  %7lld,  %5lld", c.sinistra ? 's' : 'd', c.grado,
                 static_cast<long long>(c.inizio), static_cast<long long>(c.lunghezza));
    } else {
        riga(out, "- no plan file: the curves are left out");
    }
    riga(out, "[pendenze]");
    profilo(
        out, s.celle, lunghezza, "pendenza", [](const cella& c) { return c.pendenza; },
        scarto_pendenza, 1);
    riga(out, "[montagne]");
    tunnel(out, s.celle, note);
    riga(out, "[cartelli]");
    tabelloni(out, s.celle, cop.tabelloni_coperti);
    riga(out, "[indicazioni]");
    cartelli(out, s, cop, righe_cartelli, note);
    riga(out, "[fine]");
    return out;
}

// ---- Train file -------------------------------------------------------------------

bool riga_vuota(const voce& v) {
    bool vuota = v.testo.empty();
    campi_numerici_voce(v, [&](const char*, const auto& campo) { vuota = vuota && campo == 0; });
    return vuota;
}

void stazioni(std::string& out, const tabella_compilata& t, int righe_cartelli,
              std::vector<std::string>& note) {
    const int limite = riga_primo_cartello - righe_cartelli;
    for (int k = riga_prima_stazione; k < limite; ++k) {
        const voce& r = t[static_cast<size_t>(k)];
        if (riga_vuota(r)) break;
        const int64_t ch = r.valore3;
        int64_t lung = 0;
        int est = 0;
        const int tipo = r.genere;
        if (tipo == 5 || tipo == 6) {
            lung = ch - r.valore1;
        } else if (tipo == 7 || tipo == 8) {
            lung = ch - r.valore1;
        } else {
            lung = 2 * (ch - r.valore1);
            const int64_t fine = ch + lung / 2;
            if (k == riga_prima_stazione)
                est = r.valore2 - fine == 50 ? 1 : 0;  // stored as 0 for the first station
            else
                est = r.ottetto3;
        }
        const std::optional<std::string> voce = voce_di_testo(r.testo);
        if (!voce)
            note.push_back("station in row " + std::to_string(k) +
                           ": its name cannot be written as one item");
        const int64_t ora = r.codice / 3600;
        const int64_t minuti = (r.codice - ora * 3600) / 60;
        const int64_t secondi = r.codice - ora * 3600 - minuti * 60;
        char testa[256];
        std::snprintf(testa, sizeof testa,
                      "stazione,  %7lld, %2d, %4lld,  %d, %d, %d,  %d,%d,%d,  %d,%d,%d,  %3d,  "
                      "%lld,%lld,%lld, ",
                      static_cast<long long>(ch), tipo, static_cast<long long>(lung), r.stato,
                      r.ottetto4, est, r.intero1, r.intero2, r.ottetto1, r.intero3, r.intero4,
                      r.intero5, r.ottetto2, static_cast<long long>(ora),
                      static_cast<long long>(minuti), static_cast<long long>(secondi));
        riga_testo(out, testa, voce.value_or(r.testo));
    }
}

// Slowdowns: each start board with an end board of the same values (the first free
// one after it, else before it), else with a station mark cell that kept those
// values, else none (start and end share the cell). An end board left over had its
// start under a station's mark. A slowdown with a board under a station's mark is
// read before the stations (`prima`). `nuovi` gets what this pairing shows the next
// one (see rallentamenti).
struct vincoli_rallentamenti {
    // Station mark cells that no start takes as its end.
    std::set<int64_t> riservate;
    // Starts under a station's mark that their warning boards show, with their values.
    std::map<int64_t, cella> inizi_coperti;
};
void accoppia_rallentamenti(std::string& prima, std::string& dopo, const std::vector<cella>& celle,
                            coperture& cop, std::vector<std::string>& note,
                            const vincoli_rallentamenti& vincoli, vincoli_rallentamenti& nuovi) {
    const int64_t n = static_cast<int64_t>(celle.size());
    const std::set<int64_t>& riservate = vincoli.riservate;
    // A start's values: its board's, or for one under a station's mark dato1 from its
    // warning board and the rest from what the mark kept.
    auto valori_di = [&](int64_t sc) {
        const auto i = vincoli.inizi_coperti.find(sc);
        return i != vincoli.inizi_coperti.end() ? i->second : celle[static_cast<size_t>(sc)];
    };
    for (const auto& [sc, v] : vincoli.inizi_coperti) cop.presa[static_cast<size_t>(sc)] = true;
    std::set<int64_t> avvisi_scritti;  // the warning boards' cells of the records written
    std::vector<bool> usata(celle.size(), false);
    auto in = [&](int64_t c) -> const cella* {
        return c >= 0 && c < n ? &celle[static_cast<size_t>(c)] : nullptr;
    };
    auto stessi = [](const cella& a, const cella& b) {
        return a.dato1 == b.dato1 && a.dato2 == b.dato2 && a.dato3 == b.dato3;
    };
    // A station mark cell that kept dato2 and dato3 of a slowdown's board.
    auto coperta_come = [&](int64_t c, const cella& r) {
        const cella* z = in(c);
        return z && z->evento == evento_stazione && !cop.presa[static_cast<size_t>(c)] &&
               z->dato2 == r.dato2 && z->dato3 == r.dato3 && z->dato4 == 0 && z->tempo == 0;
    };
    auto scrivi = [&](int64_t sc, int64_t ec, const cella& valori) {
        int64_t x = progressiva_evento(sc);
        // A start at the threshold has no warning board; one a little past it has. A
        // board writes only dato2 besides what a station's mark replaces, so one under
        // a mark shows itself by a dato2 that is the slowdown's and nothing else left,
        // or by its approach steps; without either the cell stays free for another
        // record under that mark, and the start stays at the threshold.
        if (x == soglia_avviso_rallentamento) {
            const int64_t cw = cella_avviso_rallentamento(x + 10);
            const cella* w = in(cw);
            bool passi = false;
            for (int j = 0; j < passi_avviso; ++j) {
                const cella* z = in(cella_passo_avviso(x + 10) - j);
                passi = passi || (z && z->evento == evento_passo_avviso && z->dato1 == j + 1);
            }
            if (w && w->evento == evento_avviso_rallentamento) {
                x += 10;
            } else if (w && w->evento == evento_stazione && w->dato2 == valori.dato2 &&
                       w->dato3 == 0 && w->dato4 == 0 && w->tempo == 0 &&
                       !cop.presa[static_cast<size_t>(cw)] && (w->dato2 != 0 || passi)) {
                cop.presa[static_cast<size_t>(cw)] = true;
                x += 10;
            }
        }
        const bool avviso = ha_avviso_rallentamento(x);
        std::vector<int64_t> scritte{sc, ec};
        if (avviso) scritte.push_back(cella_avviso_rallentamento(x));
        if (avviso) avvisi_scritti.insert(cella_avviso_rallentamento(x));
        // The approach steps hold 1 to 4 (and the same in dato2 when d_v is not 0).
        int f_ta = 0;
        bool passo_dato2 = false;
        if (avviso)
            for (int j = 0; j < passi_avviso; ++j) {
                const cella* z = in(cella_passo_avviso(x) - j);
                if (z && z->evento == evento_passo_avviso && z->dato1 == j + 1) {
                    f_ta = 1;
                    passo_dato2 = passo_dato2 || z->dato2 == j + 1;
                }
            }
        if (f_ta)
            for (int j = 0; j < passi_avviso; ++j) scritte.push_back(cella_passo_avviso(x) - j);
        // A d_v whose low 16 bits are 0 leaves the boards' dato2 alone but not the steps'.
        const int64_t d_v = valori.dato2 != 0 ? valori.dato2 : passo_dato2 ? 65536 : 0;
        const int64_t l = progressiva_evento(ec) - x;
        bool coperto = false;
        for (int64_t c : scritte) coperto = coperto || marca_stazione_in(celle, c);
        riga(coperto ? prima : dopo, "rallentamento,  %7lld,  %4d,  %5lld,  %d,  %d,  %4lld",
             static_cast<long long>(x), valori.dato1, static_cast<long long>(l), valori.dato3, f_ta,
             static_cast<long long>(d_v));
    };
    // Each start takes the nearest free end ahead that shows its values, else one
    // under a station's mark ahead (which shows only dato2 and dato3). The starts go
    // from the last one back, so that a later start cannot take the end of an earlier
    // one; only then do the starts left without one look behind them, so that no
    // slowdown runs backwards while an end ahead is free: first for an end in sight,
    // and for one under a station's mark only after the ends left without a start
    // have taken theirs there, as a start whose end fell into its own cell has none.
    std::map<int64_t, int64_t> coppie;  // start cell: end cell, or -1
    auto prendi = [&](int64_t sc, bool avanti, bool in_vista = true, bool sotto_marca = true) {
        const cella s = valori_di(sc);
        auto libera = [&](int64_t j) {
            const cella& e = celle[static_cast<size_t>(j)];
            return e.evento == evento_fine_rallentamento && !usata[static_cast<size_t>(j)] &&
                   stessi(e, s);
        };
        const bool riconoscibile = s.dato2 != 0 || s.dato3 != 0;
        auto coperta = [&](int64_t j) {
            return riconoscibile && riservate.count(j) == 0 && coperta_come(j, s);
        };
        const int64_t passo = avanti ? 1 : -1;
        int64_t ec = -1;
        for (int64_t j = sc + passo; in_vista && j >= 0 && j < n && ec < 0; j += passo)
            if (libera(j)) ec = j;
        for (int64_t j = sc + passo; sotto_marca && j >= 0 && j < n && ec < 0; j += passo)
            if (coperta(j)) ec = j;
        if (ec < 0) return;
        if (celle[static_cast<size_t>(ec)].evento == evento_fine_rallentamento)
            usata[static_cast<size_t>(ec)] = true;
        else
            cop.presa[static_cast<size_t>(ec)] = true;
        coppie[sc] = ec;
    };
    for (int64_t sc = n - 1; sc >= 0; --sc)
        if (celle[static_cast<size_t>(sc)].evento == evento_inizio_rallentamento ||
            vincoli.inizi_coperti.count(sc) != 0) {
            coppie[sc] = -1;
            prendi(sc, true);
        }
    for (const auto& [sc, ec] : coppie)
        if (ec < 0) prendi(sc, false, true, false);
    // Written in the order of their starts; those still without an end after.
    for (const auto& [sc, ec] : coppie)
        if (ec >= 0) scrivi(sc, ec, valori_di(sc));
    // Ends left without a start had theirs under a station's mark: each takes the
    // nearest such start behind it whose warning board agrees, else any such start
    // behind it, the first end first; only the ends left then look ahead.
    std::map<int64_t, int64_t> senza_inizio;  // end cell: start cell, or -1
    for (int64_t ec = 0; ec < n; ++ec)
        if (celle[static_cast<size_t>(ec)].evento == evento_fine_rallentamento &&
            !usata[static_cast<size_t>(ec)])
            senza_inizio[ec] = -1;
    auto inizio_coperto = [&](int64_t ec, bool indietro) {
        const cella& e = celle[static_cast<size_t>(ec)];
        auto avviso_concorde = [&](int64_t sc) {
            const int64_t x = progressiva_evento(sc);
            if (!ha_avviso_rallentamento(x)) return true;
            const cella* w = in(cella_avviso_rallentamento(x));
            return w && ((w->evento == evento_avviso_rallentamento && w->dato1 == e.dato1 &&
                          w->dato2 == e.dato2) ||
                         (w->evento == evento_stazione && w->dato2 == e.dato2));
        };
        const int64_t passo = indietro ? -1 : 1;
        int64_t sc = -1;
        for (int64_t j = ec + passo; j >= 0 && j < n && sc < 0; j += passo)
            if (coperta_come(j, e) && avviso_concorde(j)) sc = j;
        for (int64_t j = ec + passo; j >= 0 && j < n && sc < 0; j += passo)
            if (coperta_come(j, e)) sc = j;
        if (sc < 0) return;
        cop.presa[static_cast<size_t>(sc)] = true;
        senza_inizio[ec] = sc;
    };
    for (const auto& [ec, sc] : senza_inizio) inizio_coperto(ec, true);
    for (const auto& [ec, sc] : senza_inizio)
        if (sc < 0) inizio_coperto(ec, false);
    // An end still without a start: the station mark cell, the nearest behind it
    // first, that a start took as its end where this one's start could have been.
    for (const auto& [fine, inizio] : senza_inizio) {
        if (inizio >= 0) continue;
        const int64_t ec = fine;
        const cella& e = celle[static_cast<size_t>(ec)];
        auto prima_di = [ec](int64_t a, int64_t b) {
            return (a < ec) != (b < ec) ? a < ec : a < ec ? a > b : a < b;
        };
        std::optional<int64_t> conteso;
        for (const auto& [s0, e0] : coppie) {
            const cella* z = in(e0);
            if (!z || z->evento != evento_stazione || riservate.count(e0) != 0 ||
                z->dato2 != e.dato2 || z->dato3 != e.dato3)
                continue;
            if (!conteso || prima_di(e0, *conteso)) conteso = e0;
        }
        if (conteso) nuovi.riservate.insert(*conteso);
    }
    for (auto& [sc, ec] : coppie) {
        if (ec >= 0) continue;
        prendi(sc, false, false, true);
        scrivi(sc, ec >= 0 ? ec : sc, valori_di(sc));
    }
    for (const auto& [ec, sc] : senza_inizio) {
        if (sc < 0) {
            note.push_back("slowdown end board in cell " + std::to_string(ec) +
                           " has no start board");
            continue;
        }
        scrivi(sc, ec, celle[static_cast<size_t>(ec)]);
    }
    // A warning board that no record written gives had its start under a station's
    // mark: the one whose chainage puts its board there, if it kept the board's dato2.
    for (int64_t w = 0; w < n; ++w) {
        const cella& b = celle[static_cast<size_t>(w)];
        if (b.evento != evento_avviso_rallentamento || avvisi_scritti.count(w) != 0) continue;
        for (int64_t sc = w + 1; sc < n; ++sc) {
            const cella& z = celle[static_cast<size_t>(sc)];
            const int64_t x = progressiva_evento(sc);
            if (cella_avviso_rallentamento(x) > w) break;
            if (!ha_avviso_rallentamento(x) || cella_avviso_rallentamento(x) != w ||
                z.evento != evento_stazione || cop.presa[static_cast<size_t>(sc)] ||
                z.dato2 != b.dato2 || z.dato4 != 0 || z.tempo != 0 ||
                vincoli.inizi_coperti.count(sc) != 0)
                continue;
            cella inizio = z;
            inizio.evento = evento_inizio_rallentamento;
            inizio.dato1 = b.dato1;
            nuovi.inizi_coperti[sc] = inizio;
            break;
        }
    }
}

// Slowdowns, as accoppia_rallentamenti pairs them, again while a pairing shows
// something it missed. An end board shows a slowdown whose start must have been
// somewhere, while a start can do without an end board (its end fell into its own
// cell): a station mark cell that a start took as its end, where an end board left
// without a start could have had its start, is kept from the starts. A warning board
// that no record gives shows a start under the mark its chainage points to, which
// then takes its end like any start. A set whose slowdowns all come back is paired
// once.
void rallentamenti(std::string& prima, std::string& dopo, const std::vector<cella>& celle,
                   coperture& cop, std::vector<std::string>& note) {
    vincoli_rallentamenti vincoli;
    for (;;) {
        std::string p, d;
        coperture c = cop;
        std::vector<std::string> nn = note;
        vincoli_rallentamenti nuovi;
        accoppia_rallentamenti(p, d, celle, c, nn, vincoli, nuovi);
        if (nuovi.riservate.empty() && nuovi.inizi_coperti.empty()) {
            prima += p;
            dopo += d;
            cop = std::move(c);
            note = std::move(nn);
            return;
        }
        vincoli.riservate.insert(nuovi.riservate.begin(), nuovi.riservate.end());
        vincoli.inizi_coperti.insert(nuovi.inizi_coperti.begin(), nuovi.inizi_coperti.end());
    }
}

// The record of the signal in cell k, whose side value is `lato`.
void segnale(std::string& out, const std::vector<cella>& celle, int64_t k, int64_t lato) {
    const cella& c = celle[static_cast<size_t>(k)];
    // dato4 = rapp * 10 + (sx * 3 + dx); the approach marks carry (sx * 3 + dx) * 10 + j
    // in 8 bits, which tells the side value when it has more than one digit.
    const int64_t d4 = c.dato4;
    int64_t sx, dx;
    int64_t tempo = 0;
    if (c.tempo != 0) {
        sx = 2;
        dx = lato - 6;
        tempo = c.tempo <= 100 ? c.tempo + 256 : c.tempo;  // 1 to 100 become 101
    } else {
        sx = quoziente(lato, 3);
        dx = lato - sx * 3;
    }
    const int64_t rapp = (d4 - lato) / 10;
    auto cifre = [](int16_t d, int64_t& s, int64_t& r) {
        s = quoziente(d, 10);
        r = d - s * 10;
    };
    int64_t s1, d1, s2, d2, s3, d3;
    // Under a station's mark dato1 is the station's: any value does.
    cifre(c.evento == evento_stazione ? int16_t{0} : c.dato1, s1, d1);
    cifre(c.dato2, s2, d2);
    cifre(c.dato3, s3, d3);
    riga(out, "segnale,  %7lld,  %lld, %lld, %lld, %lld,  %lld,  %lld,  %lld,%lld,%lld,  %lld",
         static_cast<long long>(progressiva_evento(k)), static_cast<long long>(sx),
         static_cast<long long>(s1), static_cast<long long>(s2), static_cast<long long>(s3),
         static_cast<long long>(rapp), static_cast<long long>(dx), static_cast<long long>(d1),
         static_cast<long long>(d2), static_cast<long long>(d3), static_cast<long long>(tempo));
}

// Signals in cell order. One under a station's mark, or whose approach marks a
// station's replaced, is read before the stations (`prima`), and so before every
// signal of the [segnali] section, those in lower cells too.
void segnali(std::string& prima, std::string& dopo, const std::vector<cella>& celle,
             const coperture& cop) {
    std::vector<int64_t> celle_segnali = cop.segnali_coperti;
    for (size_t k = 0; k < celle.size(); ++k)
        if (celle[k].evento == evento_segnale) celle_segnali.push_back(static_cast<int64_t>(k));
    std::sort(celle_segnali.begin(), celle_segnali.end());
    // Which are read first, judged with the side values they would have among the
    // signals in cell order.
    std::map<int64_t, bool> letto_prima;
    for (int64_t k : celle_segnali) letto_prima[k] = false;
    auto segnale_in = [&](int64_t k2) { return letto_prima.count(k2) != 0; };
    for (int64_t k : celle_segnali) {
        bool sotto = celle[static_cast<size_t>(k)].evento == evento_stazione;
        const int64_t lato =
            lato_segnale(celle, k, cop, [&](int64_t k2) { return segnale_in(k2) && k2 > k; });
        for (int j = 1; j <= marche_segnale && !sotto; ++j) {
            const int64_t m = cella_marca_segnale(k, j);
            if (m < 0) break;
            const auto st = cop.marche.find(m);
            const uint8_t marca = celle[static_cast<size_t>(m)].marca;
            sotto = st != cop.marche.end() && st->second == marca &&
                    static_cast<uint8_t>(lato * 10 + j) != marca;
        }
        letto_prima[k] = sotto;
    }
    for (int64_t k : celle_segnali) {
        const bool p = letto_prima[k];
        const int64_t lato = lato_segnale(celle, k, cop, [&](int64_t k2) {
            if (!segnale_in(k2)) return false;
            const bool p2 = letto_prima[k2];
            return p == p2 ? k2 > k : p;
        });
        segnale(p ? prima : dopo, celle, k, lato);
    }
}

std::string testa_treno(const insieme_compilato& s, int righe_cartelli,
                        const std::string& rallentamenti_prima,
                        const std::string& rallentamenti_dopo, const coperture& cop,
                        std::vector<std::string>& note) {
    const tabella_compilata& t = s.tabella;
    std::string out;
    riga(out, "%s", intestazione);
    riga(out, "[generale]");
    riga(out, "numero vetture,    %d", t[riga_valori_generali].valore3);
    riga(out, "percentuale massa frenata,    %d", t[riga_valori_generali].valore1);
    riga(out, "sabbia,    %d", t[riga_treno].intero1);
    riga(out, "orologio,    %d, %d, %d", t[riga_treno].intero3, t[riga_treno].intero4,
         t[riga_treno].intero5);
    riga(out, "[aderenze]");
    profilo(
        out, s.celle, t[riga_valori_generali].valore2, "aderenza",
        [](const cella& c) { return c.aderenza; }, 0, 1);
    riga(out, "[vel_limite]");
    profilo(
        out, s.celle, t[riga_valori_generali].valore2, "velocita",
        [](const cella& c) { return c.velocita; }, 0, passo_velocita);
    std::string segnali_prima, segnali_dopo;
    segnali(segnali_prima, segnali_dopo, s.celle, cop);
    if (!rallentamenti_prima.empty() || !segnali_prima.empty()) {
        riga(out, "[sotto le stazioni]");
        out += rallentamenti_prima + segnali_prima;
    }
    riga(out, "[stazioni]");
    stazioni(out, t, righe_cartelli, note);
    riga(out, "[rallentamenti]");
    out += rallentamenti_dopo;
    riga(out, "[segnali]");
    out += segnali_dopo;
    riga(out, "[codici]");
    return out;
}

bool marca_codice(const cella& c) {
    return c.evento == evento_codice || c.evento == evento_codice_senza_valore;
}

std::string codici(const std::vector<cella>& celle, const std::set<size_t>& scelte) {
    std::string out;
    for (size_t i : scelte) {
        const cella& c = celle[i];
        // A value of 0 or less stands for a mark without value; a stored value of 0
        // or less comes from the low 16 bits of a larger one.
        int64_t valore = 0;
        if (c.evento == evento_codice) valore = c.dato1 > 0 ? c.dato1 : int64_t{c.dato1} + 65536;
        riga(out, "abbattimento,  %7lld,  %5lld",
             static_cast<long long>(inizio_cella(static_cast<int64_t>(i))),
             static_cast<long long>(valore));
    }
    return out;
}

// Texts of the table are Windows-1252 bytes. A file whose bytes happen to be valid
// UTF-8 as a whole would be read as UTF-8 and its texts changed; a line that is not
// UTF-8 ("\xAB" alone), before "[generale]" where nothing is read, keeps it Windows-1252.
void resta_windows_1252(std::string& testo) {
    if (!reads_as_utf8(testo)) return;
    const size_t dopo_intestazione = testo.find("\r\n") + 2;
    testo.insert(dopo_intestazione, "-- text in Windows-1252: \xABWindows-1252\xBB --\r\n");
}

}  // namespace

decompilazione decompila(const insieme_compilato& s, const std::string& linea,
                         const std::string& treno) {
    decompilazione d;
    if (s.celle.empty()) {
        d.non_riproducibili.push_back("cells: the set has none");
        return d;
    }
    // What lay under the stations' marks: slowdowns first, then signals and speed
    // boards where something is left of them, then the boards whose rows show them.
    coperture cop;
    cop.presa.assign(s.celle.size(), false);
    for (int k = riga_prima_stazione; k <= riga_primo_cartello; ++k)
        marche_della_stazione(s.tabella[static_cast<size_t>(k)],
                              static_cast<int64_t>(s.celle.size()), cop.marche);
    std::string rallentamenti_prima, rallentamenti_dopo;
    rallentamenti(rallentamenti_prima, rallentamenti_dopo, s.celle, cop, d.non_riproducibili);
    for (size_t i = 0; i < s.celle.size(); ++i) {
        const cella& c = s.celle[i];
        if (c.evento != evento_stazione || cop.presa[i]) continue;
        if (!resti(c)) {
            if (segnale_senza_resti(s.celle, static_cast<int64_t>(i), cop)) {
                cop.presa[i] = true;
                cop.segnali_coperti.push_back(static_cast<int64_t>(i));
            }
            continue;
        }
        cop.presa[i] = true;
        if (c.tempo != 0 || marche_di_segnale(s.celle, static_cast<int64_t>(i), cop))
            cop.segnali_coperti.push_back(static_cast<int64_t>(i));
        else
            cop.tabelloni_coperti.push_back(static_cast<int64_t>(i));
    }
    int righe_cartelli = 0;
    d.testo_linea = file_linea(s, cop, righe_cartelli, d.non_riproducibili);
    resta_windows_1252(d.testo_linea);
    std::string testa = testa_treno(s, righe_cartelli, rallentamenti_prima, rallentamenti_dopo, cop,
                                    d.non_riproducibili);
    resta_windows_1252(testa);

    // Code marks: the compile places its own. A mark the compile places with another
    // value is a record; of the marks it does not place, the first is taken as a
    // record and the compile asked again, since a record moves the marks placed after
    // it. Last, a record of value 180 that the compile would place by itself goes.
    std::set<size_t> scelte;
    auto compila_con = [&](const std::set<size_t>& marche) {
        return compila_testi(d.testo_linea, testa + codici(s.celle, marche) + "[fine]\r\n", linea,
                             treno, 0);
    };
    auto senza_guasti = [](const modello& m) {
        if (m.errore_numero != 0) return false;
        for (const diagnostica& x : m.diagnostiche)
            if (!x.avviso) return false;
        return true;
    };
    // The first cell, in chainage order, whose code mark the compile gives otherwise
    // than the set holds (one missing, one more, another value); the cells' count
    // when they all agree, 0 for a compile with faults.
    auto primo_scarto = [&](const modello& m) -> size_t {
        if (!senza_guasti(m) || m.celle.size() != s.celle.size()) return 0;
        for (size_t i = 0; i < s.celle.size(); ++i) {
            const cella& f = s.celle[i];
            const cella& r = m.celle[i];
            if ((marca_codice(f) || marca_codice(r)) &&
                (f.evento != r.evento || f.dato1 != r.dato1))
                return i;
        }
        return s.celle.size();
    };
    // How far back a record may move the marks the compile places: a slowdown's
    // walk marks every 8 cells and steps aside by one when a cell is taken. And how
    // far after: a rule that finds its cell taken marks one of the two cells before
    // it (the walk, the marks before a signal, the windows before a start), so the
    // record that took it lies up to two cells after the mark it moved down; its
    // value may be the compile's own, or one that the marks before a signal later
    // lower to it.
    constexpr size_t indietro_massimo = 16;
    constexpr size_t avanti_massimo = 2;
    constexpr int giri_massimi = 400;
    for (int giro = 0; giro < giri_massimi; ++giro) {
        const modello m = compila_con(scelte);
        if (m.celle.size() != s.celle.size()) break;
        std::vector<size_t> certe;
        std::optional<size_t> prima_mancante;
        for (size_t i = 0; i < s.celle.size(); ++i) {
            const cella& f = s.celle[i];
            const cella& r = m.celle[i];
            if (!marca_codice(f) || scelte.count(i)) continue;
            if (marca_codice(r) && (r.evento != f.evento || r.dato1 != f.dato1))
                certe.push_back(i);
            else if (!marca_codice(r) && !prima_mancante)
                prima_mancante = i;
        }
        if (!certe.empty()) {
            scelte.insert(certe.begin(), certe.end());
            continue;
        }
        const size_t scarto = primo_scarto(m);
        if (scarto >= s.celle.size()) break;
        // A mark the compile misses, or one more than the set has, may come from a
        // hand-written mark near it that the compile happens to place too, but
        // whose cell, taken by the record, moved the rule's mark and the walk's
        // marks after it. Of the set's marks that the compile places around the
        // first difference, and the first missing one, the record is the one whose
        // compile agrees the furthest (the missing one on a tie).
        std::vector<size_t> candidati;
        if (prima_mancante) candidati.push_back(*prima_mancante);
        const size_t fine_candidati = std::min(scarto + avanti_massimo + 1, s.celle.size());
        for (size_t c = scarto > indietro_massimo ? scarto - indietro_massimo : 0;
             c < fine_candidati; ++c)
            if (marca_codice(s.celle[c]) && scelte.count(c) == 0 && marca_codice(m.celle[c]))
                candidati.push_back(c);
        std::optional<size_t> migliore;
        size_t piu_lontano = 0;
        for (size_t c : candidati) {
            std::set<size_t> prova = scelte;
            prova.insert(c);
            const size_t fino = primo_scarto(compila_con(prova));
            if (!migliore || fino > piu_lontano) {
                migliore = c;
                piu_lontano = fino;
            }
        }
        if (!migliore) break;
        scelte.insert(*migliore);
    }
    const std::vector<size_t> da_provare(scelte.begin(), scelte.end());
    for (size_t i : da_provare) {
        if (s.celle[i].evento != evento_codice || s.celle[i].dato1 != codice_normale) continue;
        std::set<size_t> senza = scelte;
        senza.erase(i);
        const modello m = compila_con(senza);
        if (!senza_guasti(m) || m.celle.size() != s.celle.size()) continue;
        bool uguali = true;
        for (size_t k = 0; k < s.celle.size() && uguali; ++k)
            uguali = marca_codice(s.celle[k]) == marca_codice(m.celle[k]) &&
                     s.celle[k].evento == m.celle[k].evento && s.celle[k].dato1 == m.celle[k].dato1;
        if (uguali) scelte = std::move(senza);
    }
    d.testo_treno = testa + codici(s.celle, scelte) + "[fine]\r\n";
    return d;
}

}  // namespace binario

#include "random_scenario.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "compiler/compile_driver.h"
#include "compiler/record_cells.h"
#include "compiler/scenario_loader.h"
#include "model/track_model.h"

namespace binario {
namespace {

void riga(std::string& out, const std::string& s) {
    out += s;
    out += "\r\n";
}

std::string n(int64_t v) {
    return std::to_string(v);
}

// The cells taken by events, so that no recorder finds its cell occupied.
struct occupate {
    std::set<int64_t> celle;
    int64_t ultima;
    bool libere(std::initializer_list<int64_t> cs) const {
        for (int64_t c : cs)
            if (c < 2 || c > ultima || celle.count(c)) return false;
        return true;
    }
    void prendi(std::initializer_list<int64_t> cs) {
        for (int64_t c : cs) celle.insert(c);
    }
};

std::string testo_casuale(const scegli& caso) {
    static const char lettere[] = "ABCDEFGHILMNOPRSTUVZ().";
    std::string t;
    const int64_t lunghezza = caso(1, 24);
    for (int64_t i = 0; i < lunghezza; ++i) {
        if (i > 0 && i + 1 < lunghezza && caso(0, 5) == 0)
            t += ' ';
        else
            t += lettere[caso(0, sizeof lettere - 2)];
    }
    return t;
}

// A text item: mostly plain, sometimes quoted with commas and blanks inside it
// ("(Viadotto   ),(Fonte Vecchia)"), which only the quotes keep whole.
std::string voce_testo(const scegli& caso) {
    if (caso(0, 4) != 0) return testo_casuale(caso);
    std::string t = caso(0, 1) ? " " : "";
    for (int64_t i = 0, parti = caso(1, 3); i < parti; ++i)
        t += (i > 0 ? "," : "") + testo_casuale(caso) + (caso(0, 2) == 0 ? "   " : "");
    return "\"" + t + "\"";
}

// A chainage that rounds into cell k as an event's cell (round(p / 50 + 1)): any
// metre of the cell when `ogni_metro`, else the multiple of 50.
int64_t metro_di_cella(const scegli& caso, int64_t k, bool ogni_metro) {
    return 50 * (k - 1) + (ogni_metro ? caso(-24, 24) : 0);
}

// The profile's records past the line's end: a last one within the cells the line
// runs on past it, and sometimes a few more at that same chainage, each of which
// writes one further cell.
void oltre_la_fine(std::string& out, const scegli& caso, const char* parola, int64_t L,
                   int64_t ultima, int64_t lo, int64_t hi) {
    if (caso(0, 2) != 0) return;
    const int64_t c = caso((L + 49) / 50 + 1, ultima - 2);
    const int64_t p = 50 * c;
    for (int64_t i = 0, quanti = caso(0, 1) ? 0 : caso(1, 2); i <= quanti; ++i)
        riga(out, std::string(parola) + ",  " + n(p) + ",  " + n(caso(lo, hi)));
}

}  // namespace

scenario_generato scenario_casuale(const scegli& caso) {
    scenario_generato s;
    s.linea = "Casuale";
    s.treno = "R " + n(caso(1, 99));
    s.lunghezza = static_cast<int32_t>(caso(0, 3) == 0 ? caso(0, 3000) : caso(3000, 40000));
    const int64_t L = s.lunghezza;
    const int64_t estesa = L + 7000;
    const int64_t ultima = static_cast<int64_t>(std::nearbyint(static_cast<double>(estesa) / 50));
    occupate occ{{}, ultima - 4};
    // Classes drawn once per scenario, so that plain scenarios stay among them:
    // events at any metre rather than at multiples of 50, and records that a later
    // one overwrites (events under a station's mark, written before the station).
    const bool ogni_metro = caso(0, 1) == 1;
    const bool nascosti = caso(0, 2) == 0;

    // Stations first, so that records hidden under their marks can be placed.
    // Platforms 350 m apart at least, each mark cell kept free.
    std::string stazioni;
    std::vector<int64_t> marche_stazioni;
    int64_t fine_prec = -1000000;
    for (int64_t ch = 50 * caso(0, 20), k = 1; ch + 800 < 50 * ultima && k < 60; ++k) {
        static const int tipi[] = {5, 6, 7, 8, 12, 22, 28, 30};
        const int tipo = tipi[caso(0, 7)];
        const int64_t lung = 100 * caso(1, 8);
        const int64_t est = caso(0, 1);
        int64_t inizio, fine;
        if (tipo == 5 || tipo == 6) {
            inizio = ch - lung;
            fine = ch + 150;
        } else if (tipo == 7 || tipo == 8) {
            inizio = ch - lung;
            fine = ch + lung;
        } else {
            inizio = ch - lung / 2;
            fine = ch + lung / 2 + (est ? 50 : 0);
        }
        const int64_t marca = fine / 50 - 1;
        if (inizio - 350 < fine_prec || (tipo < 25 && (marca <= 1 || !occ.libere({marca})))) {
            ch += 50 * caso(1, 40);
            --k;
            if (ch > 50 * ultima) break;
            continue;
        }
        if (tipo < 25) {
            occ.prendi({marca});
            marche_stazioni.push_back(marca);
        }
        fine_prec = fine;
        riga(stazioni, "stazione,  " + n(ch) + ", " + n(tipo) + ", " + n(lung) + ", " +
                           n(caso(0, 1)) + ", " + n(caso(0, 1)) + ", " + n(est) + ", " +
                           n(caso(0, 9)) + "," + n(caso(-3, 300)) + "," + n(caso(0, 255)) + ", " +
                           n(caso(0, 9)) + "," + n(caso(0, 9)) + "," + n(caso(0, 9)) + ", " +
                           n(caso(0, 255)) + ", " + n(caso(0, 23)) + "," + n(caso(0, 59)) + "," +
                           n(caso(0, 59)) + ", " + voce_testo(caso));
        ch = fine + 350 + 50 * caso(0, 80) + lung;
    }

    // Records under a station's mark: the station, read later, takes the cell.
    std::string sotto_linea, sotto_treno;
    std::set<int64_t> coperte;
    if (nascosti && !marche_stazioni.empty()) {
        for (int i = 0, quanti = static_cast<int>(caso(1, 3)); i < quanti; ++i) {
            const int64_t k = marche_stazioni[static_cast<size_t>(
                caso(0, static_cast<int64_t>(marche_stazioni.size()) - 1))];
            if (!coperte.insert(k).second) continue;  // one hidden record per mark
            const std::string p = n(metro_di_cella(caso, k, ogni_metro));
            switch (caso(0, 4)) {
                case 0:
                    riga(sotto_linea, "cartello_indicatore,  " + p + ",  " + voce_testo(caso));
                    break;
                case 1:
                    riga(sotto_linea, "indicatori_vmax,  " + p + ",  " + n(5 * caso(0, 30)) +
                                          ", 0, " + n(5 * caso(0, 30)) + ", " + n(caso(0, 3)) +
                                          ", 0, 0, " + n(5 * caso(0, 19)) + ", " + n(caso(0, 3)));
                    break;
                case 2:
                    riga(sotto_treno, "segnale,  " + p + ",  " + n(caso(0, 2)) + ", " +
                                          n(caso(0, 9)) + ", " + n(caso(0, 9)) + ", " +
                                          n(caso(0, 9)) + ", " + n(caso(0, 3)) + ", " +
                                          n(caso(0, 2)) + ", 0,0,0, " + n(caso(0, 1) ? 0 : 120));
                    break;
                case 3: {
                    // A slowdown whose start or end board lies under the mark.
                    const bool inizio = caso(0, 1) == 0;
                    const int64_t altra = inizio ? k + caso(1, 30) : k - caso(1, 30);
                    const int64_t sc = inizio ? k : altra, ec = inizio ? altra : k;
                    const int64_t x = metro_di_cella(caso, sc, ogni_metro);
                    const bool avviso = ha_avviso_rallentamento(x);
                    const int64_t wc = cella_avviso_rallentamento(x);
                    const int64_t passo = cella_passo_avviso(x);
                    const int64_t f_ta = caso(0, 1);
                    if (!occ.libere({altra}) || (avviso && !occ.libere({wc})) ||
                        (avviso && f_ta && !occ.libere({passo, passo - 1, passo - 2, passo - 3})))
                        break;
                    occ.prendi({altra});
                    if (avviso) occ.prendi({wc});
                    if (avviso && f_ta) occ.prendi({passo, passo - 1, passo - 2, passo - 3});
                    const int64_t v = 5 * caso(1, 30);
                    riga(sotto_treno, "rallentamento,  " + n(x) + ",  " + n(v) + ",  " +
                                          n(50 * (ec - 1) - x) + ", " + n(caso(0, 1)) + ", " +
                                          n(f_ta) + ", " + n(caso(0, 1) ? v : 0));
                    break;
                }
                default:
                    riga(sotto_treno, "abbattimento,  " + n(50 * k) + ",  " + n(caso(0, 300)));
            }
        }
    }

    std::string& l = s.testo_linea;
    riga(l, "[generale]");
    riga(l, "lunghezza percorso,    " + n(L));
    const char* nomi[3] = {"uno", "due", "tre"};
    for (const char* r : nomi)
        riga(l, std::string("progressiva chilometrica ") + r + ",  " +
                    n(50 * caso(0, 3) * caso(0, 200)) + ", " + n(50 * caso(0, 100)) + ", " +
                    n(caso(0, 1)));
    riga(l, "sfondo uno,    " + n(caso(0, L)));
    riga(l, "sfondo due,    " + n(caso(0, L)));
    riga(l, "sfondo tre,    " + n(caso(0, L)));
    riga(l, std::string("ripetizione segnali ") + (caso(0, 1) ? "4" : "9") + " codici,  " +
                n(50 * caso(0, L / 50)) + ", " + n(caso(0, 1) ? 50 * caso(0, L / 50) : 0));

    riga(l, "[curve]");
    for (int64_t t = caso(1, 400); t < estesa - 2;) {
        const int64_t lung = caso(0, 900);
        riga(l, std::string("curva") + (caso(0, 1) ? "s" : "d") + n(caso(1, 6)) + ",  " + n(t) +
                    ",  " + n(lung));
        t += lung + caso(0, 1500);
    }

    // Profiles: now and then a record out of chainage order (it writes one cell and
    // takes over), and records past the line's end.
    riga(l, "[pendenze]");
    riga(l, "pendenza,  0,  " + n(caso(-100, 155)));
    for (int64_t c = caso(1, 60); c <= ultima - 3; c += caso(1, 80)) {
        riga(l, "pendenza,  " + n(50 * c) + ",  " + n(caso(-100, 155)));
        if (caso(0, 15) == 0)
            riga(l, "pendenza,  " + n(50 * std::max<int64_t>(c - caso(1, 5), 1)) + ",  " +
                        n(caso(-100, 155)));
    }
    oltre_la_fine(l, caso, "pendenza", L, ultima, -100, 155);

    // Tunnels take no event cell: their marks yield to every other event. Some
    // overlap the one before or follow it closely, some start before the line, and
    // some types keep only their low 8 bits.
    riga(l, "[montagne]");
    int gallerie = 0;
    for (int64_t a = caso(0, 5) == 0 ? -caso(1, 4) : caso(0, 100);
         a + 2 < ultima - 3 && gallerie < 30; ++gallerie) {
        const int64_t b = std::min(a + caso(1, 40), ultima - 4);
        static const int64_t strani[] = {25, 265, -250, -3, 300, 13, 20};
        const int64_t tipo =
            caso(0, 5) == 0 ? strani[caso(0, 6)] : caso(0, 10) + (caso(0, 1) ? 10 : 0);
        const int64_t da = ogni_metro ? 50 * a + caso(-24, 24) : 50 * a;
        const int64_t a_fine = ogni_metro ? 50 * (b + 1) + caso(-24, 24) : 50 * (b + 1);
        riga(l, "montagna,  " + n(da) + ",  " + n(a_fine) + ",  " + n(tipo));
        switch (caso(0, 5)) {
            case 0:
                a = std::max(a + 1, b - caso(0, 10));  // overlapping
                break;
            case 1:
                a = b + 1;  // adjacent
                break;
            default:
                a = b + 1 + caso(1, 60);
        }
    }

    riga(l, "[cartelli]");
    for (int i = 0, quanti = static_cast<int>(caso(0, 8)); i < quanti; ++i) {
        const int64_t k = caso(2, ultima - 4);
        if (!occ.libere({k})) continue;
        occ.prendi({k});
        auto lato = [&] { return n(caso(0, 30) * 5); };
        riga(l, "indicatori_vmax,  " + n(metro_di_cella(caso, k, ogni_metro)) + ",  " + lato() +
                    ", " + lato() + ", " + lato() + ", " + n(caso(0, 3)) + ", " +
                    (caso(0, 1) ? lato() : "") + ", " + lato() + ", " + lato() + ", " +
                    n(caso(0, 3)));
    }
    riga(l, "[indicazioni]");
    for (int i = 0, quanti = static_cast<int>(caso(0, 10)); i < quanti; ++i) {
        const int64_t k = caso(2, ultima - 4);
        if (!occ.libere({k})) continue;
        occ.prendi({k});
        riga(l, "cartello_indicatore,  " + n(metro_di_cella(caso, k, ogni_metro)) + ",  " +
                    voce_testo(caso));
    }
    l += sotto_linea;
    riga(l, "[fine]");

    std::string& t = s.testo_treno;
    riga(t, "[generale]");
    riga(t, "numero vetture,  " + n(caso(1, 12)));
    riga(t, "percentuale massa frenata,  " + n(caso(0, 150)));
    riga(t, "sabbia,  " + n(caso(0, 32767)));
    riga(t, "orologio,  " + n(caso(0, 23)) + "  " + n(caso(0, 59)) + "  " + n(caso(0, 59)));
    riga(t, "[aderenze]");
    riga(t, "aderenza,  0,  " + n(caso(0, 255)));
    for (int64_t c = caso(1, 60); c <= ultima - 3; c += caso(1, 100))
        riga(t, "aderenza,  " + n(50 * c) + ",  " + n(caso(0, 255)));
    oltre_la_fine(t, caso, "aderenza", L, ultima, 0, 255);
    riga(t, "[vel_limite]");
    riga(t, "velocita,  0,  " + n(caso(0, 200)));
    for (int64_t c = caso(1, 60); c <= ultima - 3; c += caso(1, 100))
        riga(t, "velocita,  " + n(50 * c) + ",  " + n(caso(0, 1275)));
    oltre_la_fine(t, caso, "velocita", L, ultima, 0, 1275);

    t += sotto_treno;
    riga(t, "[stazioni]");
    t += stazioni;

    // Slowdowns: at any metre and of any length in some scenarios, now and then
    // with speeds that keep only their low 16 bits.
    riga(t, "[rallentamenti]");
    for (int i = 0, quanti = static_cast<int>(caso(0, 4)); i < quanti; ++i) {
        const int64_t sc = caso(2, ultima - 60);
        const int64_t x = metro_di_cella(caso, sc, ogni_metro);
        const int64_t lung = ogni_metro ? caso(0, 2000) : 50 * caso(0, 40);
        const int64_t ec = cella_evento(x + lung);
        const int64_t f_ta = caso(0, 1);
        const bool avviso = ha_avviso_rallentamento(x);
        const int64_t wc = cella_avviso_rallentamento(x);
        const int64_t passo = cella_passo_avviso(x);
        if (ec > ultima - 4 || !occ.libere({sc, ec})) continue;
        if (avviso && !occ.libere({wc})) continue;
        if (avviso && f_ta && !occ.libere({passo, passo - 1, passo - 2, passo - 3})) continue;
        occ.prendi({sc, ec});
        if (avviso) occ.prendi({wc});
        if (avviso && f_ta) occ.prendi({passo, passo - 1, passo - 2, passo - 3});
        static const int64_t strane[] = {65536, 65541, -5, 70000, 1};
        const int64_t v = caso(0, 5) == 0 ? strane[caso(0, 4)] : 5 * caso(1, 30);
        const int64_t d_v = caso(0, 5) == 0 ? strane[caso(0, 4)] : (caso(0, 1) ? v : 0);
        riga(t, "rallentamento,  " + n(x) + ",  " + n(v) + ",  " + n(lung) + ", " +
                    n(caso(0, 4) == 0 ? caso(2, 40000) : caso(0, 1)) + ", " + n(f_ta) + ", " +
                    n(d_v));
    }

    riga(t, "[segnali]");
    std::vector<int64_t> segnali;
    for (int i = 0, quanti = static_cast<int>(caso(0, 12)); i < quanti; ++i) {
        const int64_t k = caso(2, ultima - 4);
        if (!occ.libere({k})) continue;
        occ.prendi({k});
        segnali.push_back(k);
    }
    std::sort(segnali.begin(), segnali.end());
    for (int64_t k : segnali) {
        static const int tempi[] = {0, 0, 50, 101, 250, 255, 300};
        riga(t, "segnale,  " + n(metro_di_cella(caso, k, ogni_metro)) + ",  " + n(caso(0, 2)) +
                    ", " + n(caso(0, 9)) + ", " + n(caso(0, 9)) + ", " + n(caso(0, 9)) + ", " +
                    n(caso(0, 3)) + ", " + n(caso(0, 2)) + ", " + n(caso(0, 9)) + "," +
                    n(caso(0, 9)) + "," + n(caso(0, 9)) + ", " + n(tempi[caso(0, 6)]));
    }

    riga(t, "[codici]");
    for (int i = 0, quanti = static_cast<int>(caso(0, 5)); i < quanti; ++i) {
        const int64_t a = caso(2, ultima - 4);
        if (!occ.libere({a})) continue;
        occ.prendi({a});
        riga(t, "abbattimento,  " + n(50 * a) + ",  " + n(caso(0, 2) ? caso(1, 400) : 0));
    }
    riga(t, "[fine]");
    return s;
}

bool scenario_valido(const scenario_generato& s) {
    sorgente linea{sorgente::stato::letto, s.linea + "_linea.txt", s.testo_linea, {}};
    sorgente treno{sorgente::stato::letto, s.linea + "_" + s.treno + "-.txt", s.testo_treno, {}};
    modello m;
    m.linea = s.linea;
    m.treno = s.treno;
    const esito_compilazione esito = compila_modello(m, 1, linea, treno);
    if (!esito.da_scrivere() || m.errore_numero != 0) return false;
    for (const diagnostica& d : m.diagnostiche)
        if (!d.avviso) return false;
    return true;
}

}  // namespace binario

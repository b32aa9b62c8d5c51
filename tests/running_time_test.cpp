// The running-time model: its closed forms, its properties over random sections,
// the bound against an outside reference, and the timetable's verdicts and
// diagnostics on whole scenarios.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "content/builtin_line.h"
#include "content/builtin_train.h"
#include "running_time/route_profile.h"
#include "running_time/run_calculation.h"
#include "running_time/timetable.h"
#include "scenario_generator.h"
#include "service/compile_service.h"
#include "test_support.h"

namespace binario {
namespace {

constexpr double kmh = 1.0 / 3.6;
constexpr double senza_limite_potenza = 1e9;  // a(v) = a0 at every speed

tratto_marcia piano_uniforme(int n, double v) {
    tratto_marcia t;
    t.limite.assign(static_cast<size_t>(n), v);
    t.pendenza.assign(static_cast<size_t>(n), 0.0);
    return t;
}

// On the flat, with one limit and constant a and b, the run is cruise plus the
// time lost accelerating and braking: L/v + v/(2a) + v/(2b); the bound is L/v.
TEST(RunCalculation, ClosedFormsOnTheFlat) {
    struct caso {
        int metri;
        double kmh_limite, a, b;
    };
    for (const caso& c : {caso{6000, 160, 0.5, 0.5}, caso{10000, 75, 0.3, 0.64},
                          caso{2000, 30, 1.0, 0.2}, caso{50000, 120, 0.8, 1.1}}) {
        SCOPED_TRACE(c.metri);
        const double v = c.kmh_limite * kmh;
        const risultato_corsa r =
            corri_tratto(piano_uniforme(c.metri, v), {c.a, senza_limite_potenza, c.b}, false);
        EXPECT_NEAR(r.limite_minimo, c.metri / v, 1e-6);
        ASSERT_TRUE(r.stima);
        EXPECT_NEAR(*r.stima, c.metri / v + v / (2 * c.a) + v / (2 * c.b), 0.2);
    }
}

// Braking for the stop at 6000 m from 160 km/h at 0.5 m/s² starts 1975 m before it.
TEST(RunCalculation, BrakingForTheStopStartsWhereVSquaredOver2bSays) {
    const double v = 160 * kmh;
    const risultato_corsa r =
        corri_tratto(piano_uniforme(6000, v), {0.5, senza_limite_potenza, 0.5}, true);
    ASSERT_EQ(r.velocita.size(), 6001u);
    size_t ultimo_al_limite = 0;
    for (size_t i = 0; i < r.velocita.size(); ++i)
        if (r.velocita[i] >= v - 1e-9) ultimo_al_limite = i;
    EXPECT_NEAR(static_cast<double>(ultimo_al_limite), 6000 - v * v / (2 * 0.5), 2.0);
    EXPECT_EQ(r.velocita.back(), 0.0);
    EXPECT_NEAR(r.tempo.back(), *r.stima, 1e-9);
}

// A climb steeper than the traction can hold stops the run with the place, once.
TEST(RunCalculation, ATooSteepClimbIsReportedWhereTheTrainStalls) {
    tratto_marcia t = piano_uniforme(3000, 60 * kmh);
    for (size_t i = 1000; i < 2000; ++i) t.pendenza[i] = 70;  // 0.69 m/s² against a0 = 0.5
    const risultato_corsa r = corri_tratto(t, {0.5, 10, 0.6}, true);
    EXPECT_FALSE(r.stima);
    ASSERT_TRUE(r.arresto);
    EXPECT_GT(*r.arresto, 1000);
    EXPECT_LT(*r.arresto, 2000);
    // The bound still counts the metres past the stall.
    EXPECT_EQ(r.limite_minimo, tempo_limite(t.limite));

    // A limit of 0 lets nothing through: no estimate, an infinite bound.
    tratto_marcia chiuso = piano_uniforme(500, 20);
    chiuso.limite[300] = 0;
    const risultato_corsa z = corri_tratto(chiuso, {0.5, 10, 0.6}, false);
    EXPECT_TRUE(std::isinf(z.limite_minimo));
    EXPECT_EQ(z.limite_nullo, 300);
    EXPECT_FALSE(z.stima);
}

// Random sections of limits, slowdowns, gradients and a train length: the bound is
// at most the estimate, the estimate never exceeds a limit, and a stronger traction
// or brake never makes the run longer.
TEST(RunCalculation, PropertiesOverRandomSections) {
    std::mt19937 caso(24);
    std::uniform_int_distribution<int> metri(200, 12000), gradino(2, 32), pendenza(-40, 30);
    std::uniform_real_distribution<double> a0(0.45, 1.2), b(0.2, 1.5), p(3.0, 30.0);
    for (int prova = 0; prova < 200; ++prova) {
        SCOPED_TRACE(prova);
        const int n = metri(caso);
        tratto_marcia t;
        t.limite.resize(static_cast<size_t>(n));
        t.pendenza.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; i += 50) {
            const double v = gradino(caso) * 5 * kmh;
            const double g = pendenza(caso) + (prova % 3 == 0 ? 2.0 : 0.0);
            for (int j = i; j < std::min(n, i + 50); ++j) {
                t.limite[static_cast<size_t>(j)] = v;
                t.pendenza[static_cast<size_t>(j)] = g;
            }
        }
        if (prova % 2 == 0) {  // the limit held over a train of 60 m
            t.limite_treno.resize(t.limite.size());
            for (size_t i = 0; i < t.limite.size(); ++i) {
                double m = t.limite[i];
                for (size_t j = i >= 60 ? i - 60 : 0; j < i; ++j) m = std::min(m, t.limite[j]);
                t.limite_treno[i] = m;
            }
        }
        const fisica_marcia f{a0(caso), p(caso), b(caso)};
        const risultato_corsa r = corri_tratto(t, f, true);
        ASSERT_TRUE(r.stima);  // a0 > g x 40 per mille: no stall
        EXPECT_EQ(r.limite_minimo, tempo_limite(t.limite));
        EXPECT_LE(r.limite_minimo, *r.stima);
        const std::vector<double>& obbedito = t.limite_treno.empty() ? t.limite : t.limite_treno;
        for (size_t i = 0; i < r.velocita.size(); ++i) {
            const double prima = i > 0 ? obbedito[i - 1] : obbedito[0];
            const double dopo = i < obbedito.size() ? obbedito[i] : obbedito.back();
            ASSERT_LE(r.velocita[i], std::min(prima, dopo) + 1e-9) << "at metre " << i;
        }
        for (const fisica_marcia& piu :
             {fisica_marcia{f.accelerazione * 1.5, f.potenza_specifica, f.frenatura},
              fisica_marcia{f.accelerazione, f.potenza_specifica, f.frenatura * 1.5}}) {
            const risultato_corsa q = corri_tratto(t, piu, false);
            ASSERT_TRUE(q.stima);
            EXPECT_LE(*q.stima, *r.stima + 1e-9);
        }
    }
}

// The reference runs of TrainRuns.jl (tests/data/trainruns): for each of its paths
// the bound is at most the time of each of its test trains.
std::vector<double> limiti_del_percorso(const std::string& file) {
    std::istringstream in(
        test::leggi(std::string(BINARIO_SOURCE_DIR) + "/tests/data/trainruns/" + file));
    std::vector<std::pair<double, double>> righe;  // chainage, km/h
    bool sezioni = false;
    for (std::string riga; std::getline(in, riga);) {
        if (riga.find("characteristic_sections:") != std::string::npos) sezioni = true;
        const size_t aperta = riga.find("- [");
        if (!sezioni || aperta == std::string::npos) continue;
        double s = 0, v = 0, r = 0;
        if (std::sscanf(riga.c_str() + aperta, "- [ %lf , %lf , %lf ]", &s, &v, &r) == 3)
            righe.push_back({s, v});
    }
    std::vector<double> limite;
    for (size_t k = 0; k + 1 < righe.size(); ++k)  // the last row is the end
        for (double x = righe[k].first; x < righe[k + 1].first; x += 1.0)
            limite.push_back(righe[k].second * kmh);
    return limite;
}

TEST(RunCalculation, BoundIsAtMostTheTrainRunsReferenceTimes) {
    std::istringstream tempi(
        test::leggi(std::string(BINARIO_SOURCE_DIR) + "/tests/data/trainruns/snapshot_times.csv"));
    int confronti = 0;
    for (std::string riga; std::getline(tempi, riga);) {
        if (riga.empty() || riga[0] == '#') continue;
        const size_t v1 = riga.find(','), v2 = riga.find(',', v1 + 1);
        const std::string percorso = riga.substr(0, v1);
        const double t = std::stod(riga.substr(v2 + 1));
        const std::vector<double> limite = limiti_del_percorso(percorso + ".yaml");
        ASSERT_EQ(limite.size(), 10000u) << percorso;
        EXPECT_LE(tempo_limite(limite), t) << riga;
        ++confronti;
    }
    EXPECT_EQ(confronti, 9);
}

// A run toward lower chainage meets the same limits and the gradient turned: what
// climbs one way falls the other. A station off the line's data has no limit to
// run on, however far off it lies.
TEST(Timetable, RunsBothWaysAndStationsOffTheLine) {
    percorso_marcia p;
    p.limite_kmh.assign(40, 60.0);  // 2000 m at 60 km/h
    p.pendenza.assign(40, 30.0f);   // climbing 30 per mille toward higher chainage
    p.curvatura = curvatura_metrica(nullptr, 2000);
    for (size_t k = 10; k < 20; ++k) p.limite_kmh[k] = 30.0;
    p.massa_frenata = 75;
    p.vetture = 2;
    p.fermate = {{1, "A", 0, 0, 1000, 0}, {2, "B", 2000, 30, 2000, 0}, {3, "C", 0, 0, 3000, 0}};
    const esito_orario e = calcola_orario(p, parametri_marcia{}, true);
    ASSERT_EQ(e.tratte.size(), 2u);
    const esito_tratta& su = e.tratte[0];
    const esito_tratta& giu = e.tratte[1];
    EXPECT_NEAR(su.limite_minimo, 1500 / (60 * kmh) + 500 / (30 * kmh), 1e-6);
    EXPECT_NEAR(giu.limite_minimo, su.limite_minimo, 1e-6);
    ASSERT_TRUE(su.stima && giu.stima);
    EXPECT_GT(*su.stima, *giu.stima);  // uphill is slower
    EXPECT_EQ(su.orario, 970);
    // The speed where the run passes 700 m lies within the 30 km/h stretch there.
    const std::optional<double> nel_tratto = velocita_stimata_kmh(e, 700);
    ASSERT_TRUE(nel_tratto);
    EXPECT_LE(*nel_tratto, 30.0 + 1e-9);
    // Downward, metre i of the run is chainage 2000 - i: 30 km/h at 700, more at 1500.
    ASSERT_EQ(giu.velocita.size(), 2001u);
    EXPECT_LE(giu.velocita[1300] / kmh, 30.0 + 1e-9);
    EXPECT_GT(giu.velocita[500] / kmh, 40.0);
    // The highest speed over a stretch, for the train sheet: both runs, each read at
    // its own metres, the ends in either order.
    const std::optional<double> lento = velocita_massima_kmh(e, 750, 650);
    ASSERT_TRUE(lento);
    EXPECT_LE(*lento, 30.0 + 1e-9);
    EXPECT_EQ(velocita_massima_kmh(e, 1500, 1500),
              std::max(su.velocita[1500], giu.velocita[500]) * 3.6);
    EXPECT_FALSE(velocita_massima_kmh(e, 2001, 2500));

    percorso_marcia fuori = p;
    fuori.fermate[2].progressiva = -2000000000;
    const esito_orario f = calcola_orario(fuori, parametri_marcia{}, false);
    EXPECT_EQ(f.tratte[1].verdetto, verdetto_tratta::impossibile);
    EXPECT_EQ(f.tratte[1].limite_nullo, -1);
    EXPECT_TRUE(f.impossibile());
}

// --- Whole scenarios --------------------------------------------------------------------

std::string testo_di(std::span<const std::string_view> righe) {
    std::string t;
    for (size_t i = 0; i + 1 < righe.size(); ++i) t += std::string(righe[i]) + "\r\n";
    return t;
}

compile_result compila(const std::string& linea, const std::string& treno) {
    compile_request r;
    r.line_file = {"Lavena_Torre Alta_linea.txt", "", linea};
    r.train_file = {"Lavena_Torre Alta_A 1-.txt", "", treno};
    return compile_scenario(r);
}

std::vector<const diagnostica*> dell_orario(const modello& m) {
    std::vector<const diagnostica*> d;
    for (const diagnostica& x : m.diagnostiche)
        if (std::string_view(x.nome).rfind("timetable-", 0) == 0) d.push_back(&x);
    return d;
}

// The built-in timetable is kept with the default train, with at least half the
// bound again in every section, and the compile says nothing of it.
TEST(Timetable, BuiltInScenarioKeepsEverySectionWithHalfTheBoundToSpare) {
    const compile_result c = compila(testo_di(righe_linea()), testo_di(righe_treno()));
    ASSERT_EQ(c.model.errore_numero, 0);
    EXPECT_TRUE(dell_orario(c.model).empty());
    const percorso_marcia p = percorso_da_scenario(c.model.celle, c.model.tabella,
                                                   c.model.planimetria, &c.model.righe_voci);
    EXPECT_TRUE(p.con_piano);
    const esito_orario e = calcola_orario(p, parametri_marcia{}, true);
    ASSERT_EQ(e.tratte.size(), 8u);
    EXPECT_EQ(e.parametri.vetture, 3);
    EXPECT_NEAR(e.parametri.frenatura, 0.0075 * 75 + 0.076, 1e-12);
    for (const esito_tratta& t : e.tratte) {
        SCOPED_TRACE(e.fermate[t.a].nome);
        EXPECT_EQ(t.verdetto, verdetto_tratta::mantenibile);
        EXPECT_GE(static_cast<double>(t.orario), 1.5 * t.limite_minimo);
    }
    // The first section: 500 m at 30 km/h, then 800 m at 75 km/h; 150 s timetabled.
    EXPECT_NEAR(e.tratte[0].limite_minimo, 500 / (30 * kmh) + 800 / (75 * kmh), 1e-6);
    EXPECT_EQ(e.tratte[0].orario, 150);
    // The speed along the run, for the documents: 0 at a stop, within the limit.
    EXPECT_EQ(velocita_stimata_kmh(e, 1300), 0.0);
    const std::optional<double> a_5000 = velocita_stimata_kmh(e, 5000);
    ASSERT_TRUE(a_5000);
    EXPECT_GT(*a_5000, 30.0);
    EXPECT_LE(*a_5000, 75.0 + 1e-9);
}

// Too short a time is a warning at the arriving station's record, a little short
// a note; the names and the lines are what the editor shows.
TEST(Timetable, ImpossibleAndTightSectionsAreNamedAtTheStationRecord) {
    std::string treno = testo_di(righe_treno());
    // LAVENA MARINA leaves at 7:18:00 after 30 s: 150 s for its 1300 m. 7:16:30 gives 60 s,
    // below the bound of 98 s; 7:17:20 gives 110 s, above it but below the estimate.
    const std::string marina = "   30,   7,18, 0, LAVENA MARINA";
    const size_t dove = treno.find(marina);
    ASSERT_NE(dove, std::string::npos);
    const int riga = 1 + static_cast<int>(std::count(treno.begin(), treno.begin() + dove, '\n'));
    struct caso {
        const char* orario;
        const char* nome;
        bool nota;
    };
    for (const caso& k : {caso{"   30,   7,16,30, LAVENA MARINA", "timetable-impossible", false},
                          caso{"   30,   7,17,20, LAVENA MARINA", "timetable-tight", true}}) {
        SCOPED_TRACE(k.nome);
        std::string t = treno;
        t.replace(dove, marina.size(), k.orario);
        const compile_result c = compila(testo_di(righe_linea()), t);
        ASSERT_EQ(c.model.errore_numero, 0);
        const auto d = dell_orario(c.model);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_STREQ(d[0]->nome, k.nome);
        EXPECT_EQ(d[0]->nota, k.nota);
        EXPECT_EQ(d[0]->riga, riga);
        EXPECT_EQ(d[0]->file, "Lavena_Torre Alta_A 1-.txt");
        EXPECT_NE(d[0]->messaggio.find("LAVENA MARINA"), std::string::npos) << d[0]->messaggio;
        EXPECT_EQ(c.model.conteggio.avvisi, k.nota ? 0 : 1);
    }
}

// The generated benchmark scenarios keep their timetables too: the compile says
// nothing of them, and verifica_scenario counts any diagnostic as a fault.
TEST(Timetable, GeneratedScenariosGiveNoTimetableDiagnostic) {
    for (const int32_t lunghezza : {20000, 200000, 1000000}) {
        SCOPED_TRACE(lunghezza);
        const scenario_generato s = genera_scenario(lunghezza);
        compile_request r;
        r.line_file = {s.linea + "_linea.txt", "", s.testo_linea};
        r.train_file = {s.linea + "_" + s.treno + "-.txt", "", s.testo_treno};
        const compile_result c = compile_scenario(r);
        EXPECT_EQ(c.model.errore_numero, 0);
        EXPECT_TRUE(dell_orario(c.model).empty());
        EXPECT_EQ(verifica_scenario(s), "");
    }
}

// The command: sources and their compiled set give the same figures; a section
// below its bound exits 1; the JSON carries every parameter and says where b came from.
TEST(Timetable, CommandReadsSourcesAndCompiledSetAlike) {
    test::cartella_temporanea dir;
    const std::string linea = dir.file("Lavena_Torre Alta_linea.txt");
    const std::string treno = dir.file("Lavena_Torre Alta_A 1-.txt");
    test::scrivi(linea, testo_di(righe_linea()));
    test::scrivi(treno, testo_di(righe_treno()));
    const test::esito_processo da_sorgenti =
        test::esegui_binario({"timetable", linea, treno, "--csv"});
    EXPECT_EQ(da_sorgenti.stato, 0) << da_sorgenti.err;
    ASSERT_EQ(test::esegui_binario({"compile", linea, treno, "--out", dir.percorso()}).stato, 0);
    const test::esito_processo da_compilati =
        test::esegui_binario({"timetable", dir.percorso(), "--csv"});
    EXPECT_EQ(da_compilati.stato, 0) << da_compilati.err;
    EXPECT_EQ(da_compilati.out, da_sorgenti.out);
    EXPECT_EQ(std::count(da_sorgenti.out.begin(), da_sorgenti.out.end(), '\n'), 9);

    const test::esito_processo json = test::esegui_binario(
        {"timetable", linea, treno, "--json", "--braking", "0.4", "--no-tail", "--accel", "0.7"});
    ASSERT_EQ(json.stato, 0) << json.err;
    for (const char* atteso :
         {"\"braking_m_s2\": 0.4", "\"braking_from_braked_mass\": false",
          "\"limit_until_tail_passes\": false", "\"a0_m_s2\": 0.7", "\"power_w_kg\": 10.0",
          "\"car_length_m\": 18.0", "\"curve_coefficient\": 800.0", "\"keepable\": true"})
        EXPECT_NE(json.out.find(atteso), std::string::npos) << atteso << "\n" << json.out;

    std::string corto = testo_di(righe_treno());
    const std::string marina = "   30,   7,18, 0, LAVENA MARINA";
    corto.replace(corto.find(marina), marina.size(), "   30,   7,16,30, LAVENA MARINA");
    test::scrivi(treno, corto);
    const test::esito_processo impossibile = test::esegui_binario({"timetable", linea, treno});
    EXPECT_EQ(impossibile.stato, 1);
    EXPECT_NE(impossibile.out.find("impossible"), std::string::npos) << impossibile.out;
    EXPECT_EQ(test::esegui_binario({"timetable", linea, treno, "--json", "--csv"}).stato, 64);
}

// The curvature a section reads is that of the whole line: from a compact plan,
// whose runs are stepped again from their start, or from its points, read at once
// or in pieces that cut the runs anywhere; 0 past the plan and off the line.
TEST(RouteProfile, CurvatureOfAnyStretchIsThatOfTheWholeLine) {
    planimetria_metrica compatto;
    compatto.dimensiona(3000, true);
    compatto.assegna_intero(0, 0, 0);
    compatto.assegna_intero(0, 1, 0);
    compatto.assegna_intero(1, 0, 1);
    compatto.assegna_intero(1, 1, 0);
    ultimi_punti u{0, 1, 0, 0};
    int32_t da = 2;
    const std::pair<int32_t, double> tratti[] = {{800, 0.0},  {1100, 0.002},  {1101, -0.003},
                                                 {2000, 0.0}, {2600, 0.0001}, {2999, 0.0}};
    for (const auto& [a, c] : tratti) {
        compatto.aggiungi_tratto({da, a, c, u});
        passi_piano(u, da, a, c, [](int32_t, double, double) {});
        da = a;
    }
    const planimetria_metrica punti = compatto.materializzata();
    const int64_t metri = 3050;  // the cells run past the plan's last point
    const curvatura_metrica dal_compatto(&compatto, metri), dai_punti(&punti, metri);

    std::vector<float> tutta(metri), stessa(metri), a_pezzi(metri, -1.0f);
    dal_compatto.copia(0, metri, tutta.data());
    dai_punti.copia(0, metri, stessa.data());
    EXPECT_EQ(tutta, stessa);
    EXPECT_EQ(tutta[500], 0.0f);
    EXPECT_NEAR(tutta[900], 0.002, 1e-6);
    EXPECT_NEAR(tutta[2300], 0.0001, 1e-6);
    EXPECT_EQ(tutta[3020], 0.0f);
    for (int64_t x = 0, passo = 1; x < metri; passo = passo * 7 % 293 + 1) {
        const int64_t y = std::min(metri, x + passo);
        dal_compatto.copia(x, y, a_pezzi.data() + x);
        x = y;
    }
    EXPECT_EQ(a_pezzi, tutta);

    std::vector<float> ai_bordi(30, -1.0f);
    dal_compatto.copia(-10, 20, ai_bordi.data());
    EXPECT_EQ(std::vector<float>(ai_bordi.begin(), ai_bordi.begin() + 10),
              std::vector<float>(10, 0.0f));
    EXPECT_TRUE(std::equal(ai_bordi.begin() + 10, ai_bordi.end(), tutta.begin()));
    // A plan without a curve gives the curvature too (0 everywhere): only a
    // scenario without a plan leaves the curves out, and says so.
    planimetria_metrica dritto;
    dritto.dimensiona(100, true);
    dritto.assegna_intero(1, 0, 1);
    dritto.aggiungi_tratto({2, 99, 0.0, {0, 1, 0, 0}});
    const std::vector<cella> celle(2);
    const std::array<voce, numero_voci> tabella{};
    EXPECT_TRUE(percorso_da_scenario(celle, tabella, dritto).con_piano);
    EXPECT_FALSE(percorso_da_scenario(celle, tabella, planimetria_metrica{}).con_piano);
    const curvatura_metrica senza_piano(nullptr, metri);
    EXPECT_FALSE(senza_piano.dal_piano());
    senza_piano.copia(0, metri, a_pezzi.data());
    EXPECT_EQ(a_pezzi, std::vector<float>(metri, 0.0f));
}

// The sections run on two threads give the same run as on one, bit for bit, in
// both directions and with a station off the line; and each the same as when it
// is built and run alone, not in the memory of the sections before it.
TEST(Timetable, TwoThreadsGiveTheSameRunAsOne) {
    percorso_marcia p;
    std::mt19937 caso(7);
    for (int k = 0; k < 6000; ++k) {  // 300 km
        p.limite_kmh.push_back(30.0 + 10.0 * static_cast<double>(caso() % 6));
        p.pendenza.push_back(static_cast<float>(static_cast<int>(caso() % 61) - 30));
    }
    p.curvatura = curvatura_metrica(nullptr, 300000);
    p.massa_frenata = 80;
    p.vetture = 4;
    int32_t partenza = 0;
    for (const int32_t progressiva : {0, 40000, 95000, 60000, 150000, 300000, 310000, 220000}) {
        partenza += 3600;
        p.fermate.push_back(
            {static_cast<int>(p.fermate.size()) + 1, "S", progressiva, 30, partenza, 0});
    }
    const esito_orario uno = calcola_orario(p, parametri_marcia{}, true, 1);
    const esito_orario due = calcola_orario(p, parametri_marcia{}, true, 2);
    ASSERT_EQ(uno.tratte.size(), 7u);
    ASSERT_EQ(due.tratte.size(), uno.tratte.size());
    for (size_t i = 0; i < uno.tratte.size(); ++i) {
        SCOPED_TRACE(i);
        const esito_tratta &a = uno.tratte[i], &b = due.tratte[i];
        EXPECT_EQ(a.limite_minimo, b.limite_minimo);
        EXPECT_EQ(a.stima, b.stima);
        EXPECT_EQ(a.limite_nullo, b.limite_nullo);
        EXPECT_EQ(a.verdetto, b.verdetto);
        EXPECT_EQ(a.velocita, b.velocita);
        EXPECT_EQ(a.tempo, b.tempo);
    }
    EXPECT_TRUE(uno.tratte[2].stima);                      // downward, on the line
    EXPECT_TRUE(std::isinf(uno.tratte[5].limite_minimo));  // to a station off the line
    EXPECT_EQ(uno.stima_totale, due.stima_totale);

    const parametri_marcia d;
    const fisica_marcia f{d.accelerazione, d.potenza_specifica, frenatura_da_massa_frenata(80)};
    const int32_t coda = static_cast<int32_t>(4 * d.lunghezza_vettura);
    for (size_t i = 0; i < 5; ++i) {  // the sections on the line: longer, shorter, downward
        SCOPED_TRACE(i);
        const risultato_corsa solo = corri_tratto(
            tratto_da_percorso(p, p.fermate[i].progressiva, p.fermate[i + 1].progressiva,
                               d.coefficiente_curve, coda),
            f, true);
        EXPECT_EQ(solo.limite_minimo, uno.tratte[i].limite_minimo);
        EXPECT_EQ(solo.stima, uno.tratte[i].stima);
        EXPECT_EQ(solo.velocita, uno.tratte[i].velocita);
        EXPECT_EQ(solo.tempo, uno.tratte[i].tempo);
    }
}

}  // namespace
}  // namespace binario

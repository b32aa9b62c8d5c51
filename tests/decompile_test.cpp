// The way back from compiled files: description files that compile to the same
// bytes, for the built-in scenario, the benchmark scenarios and random ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "common/text_file_writer.h"
#include "common/windows_1252.h"
#include "content/builtin_line.h"
#include "content/builtin_train.h"
#include "decompile/decompiler.h"
#include "decompile/round_trip.h"
#include "formats/compiled_files.h"
#include "model/format_facts.h"
#include "random_scenario.h"
#include "scenario_generator.h"
#include "tests/test_support.h"

namespace binario {
namespace {

struct insieme_byte {
    std::string piano, tabella, celle;
};

insieme_byte compila_in_byte(const std::string& linea_txt, const std::string& treno_txt,
                             const std::string& linea, const std::string& treno, int32_t j = 1) {
    const modello m = compila_testi(linea_txt, treno_txt, linea, treno, j);
    return {j ? serializza_piano(m) : std::string(), serializza_tabella(m), serializza_celle(m)};
}

insieme_compilato decodifica(const insieme_byte& b) {
    insieme_compilato s;
    s.tabella = decodifica_tabella(b.tabella).dati;
    s.celle = decodifica_celle(b.celle).dati;
    if (!b.piano.empty()) s.piano = decodifica_piano(b.piano).dati;
    return s;
}

// Decompiles the set and compiles the result again: the bytes of every file must
// agree, and the decompiler's own check must say so. Returns a failure message.
std::string andata_e_ritorno(const std::string& linea_txt, const std::string& treno_txt,
                             const std::string& linea, const std::string& treno, int32_t j = 1) {
    const insieme_byte originale = compila_in_byte(linea_txt, treno_txt, linea, treno, j);
    const insieme_compilato s = decodifica(originale);
    const decompilazione d = decompila(s, linea, treno);
    const insieme_byte ritorno = compila_in_byte(d.testo_linea, d.testo_treno, linea, treno, j);
    const esito_confronto e =
        verifica_andata_ritorno(s, d.testo_linea, d.testo_treno, linea, treno);
    std::string guasto;
    if (e.identico != (ritorno.piano == originale.piano && ritorno.tabella == originale.tabella &&
                       ritorno.celle == originale.celle))
        guasto += "the check disagrees with the bytes; ";
    // The recovered files warn of nothing the original files did not, each compile
    // keeping all its diagnostics.
    std::set<std::string> avvisi_originali;
    for (const diagnostica& x :
         compila_testi(linea_txt, treno_txt, linea, treno, j, 0).diagnostiche)
        if (x.avviso) avvisi_originali.insert(x.nome);
    for (const diagnostica& x :
         compila_testi(d.testo_linea, d.testo_treno, linea, treno, j, 0).diagnostiche)
        if (x.avviso && !avvisi_originali.count(x.nome))
            guasto += "a new warning " + std::string(x.nome) + ": " + x.messaggio + "; ";
    if (ritorno.piano != originale.piano) guasto += "plan bytes differ; ";
    if (ritorno.tabella != originale.tabella) guasto += "table bytes differ; ";
    if (ritorno.celle != originale.celle) guasto += "cell bytes differ; ";
    for (const differenza& x : e.differenze)
        guasto += x.file + " " + x.dove + ": " + x.atteso + " / " + x.ottenuto + "; ";
    for (const std::string& n : d.non_riproducibili) guasto += n + "; ";
    return guasto;
}

TEST(Decompile, BuiltInScenarioComesBackByteIdentical) {
    const std::string linea = componi_righe(righe_linea());
    const std::string treno = componi_righe(righe_treno());
    EXPECT_EQ(andata_e_ritorno(linea, treno, "Lavena_Torre Alta", "A 1"), "");
}

TEST(Decompile, WithoutThePlanTheCurvesAreLeftOutAndTheRestComesBack) {
    const std::string linea = componi_righe(righe_linea());
    const std::string treno = componi_righe(righe_treno());
    EXPECT_EQ(andata_e_ritorno(linea, treno, "Lavena_Torre Alta", "A 1", 0), "");
    const insieme_compilato s =
        decodifica(compila_in_byte(linea, treno, "Lavena_Torre Alta", "A 1", 0));
    const decompilazione d = decompila(s, "Lavena_Torre Alta", "A 1");
    EXPECT_EQ(d.testo_linea.find("curva"), std::string::npos);
    EXPECT_NE(d.testo_linea.find("- no plan file: the curves are left out"), std::string::npos);
}

TEST(Decompile, BenchmarkScenariosComeBackByteIdentical) {
    for (int32_t km : {34, 340}) {
        const scenario_generato g = genera_scenario(km * 1000);
        EXPECT_EQ(andata_e_ritorno(g.testo_linea, g.testo_treno, g.linea, g.treno), "") << km;
    }
}

// Lost information that the output must still reproduce: a speed limit between two
// steps of 5, a signal time the side makes irrelevant, a station's extension flag
// that the first station does not keep, a board speed on one side only, tunnels
// close enough to take type 3, a code mark placed beside one written by hand.
TEST(Decompile, ValuesThatSeveralRecordsGiveComeBackAsOneOfThem) {
    const std::string linea =
        "[generale]\r\nlunghezza percorso, 20000\r\n"
        "progressiva chilometrica uno, 1000, 50, 1\r\n"
        "progressiva chilometrica due, 3000, 150, 0\r\n"
        "progressiva chilometrica tre, 2000, 100, 1\r\n"
        "ripetizione segnali 9 codici, 100, 0\r\n"
        "[curve]\r\ncurvas3, 100, 40\r\ncurvad3, 140, 10\r\ncurvad6, 19990, 9000\r\n"
        "[montagne]\r\nmontagna, 1000, 2000, 11\r\nmontagna, 2100, 2500, 2\r\n"
        "montagna, 4000, 4200, -250\r\n"
        "[cartelli]\r\nindicatori_vmax, 550, 75, 0, 0, 1, 70, , , 2\r\n[fine]\r\n";
    const std::string treno =
        "[generale]\r\n[vel_limite]\r\nvelocita, 0, 73\r\nvelocita, 5000, 72\r\n"
        "[stazioni]\r\nstazione, 1000, 12, 400, 1, 1, 1, 1,1,0, 4,1,1, 30, 7,0,0, A\r\n"
        "stazione, 5000, 12, 600, 1, 1, 1, 1,1,0, 4,1,1, 30, 7,5,0, B\r\n"
        "[rallentamenti]\r\nrallentamento, 12000, 60, 1000, 1, 1, 0\r\n"
        "[segnali]\r\nsegnale, 10000, 1, 3, 1, 0, 0, 0, 0,0,0, 250\r\n"
        "segnale, 10500, 2, 3, 1, 0, 1, 12, 0,0,0, 50\r\n"
        "[codici]\r\nabbattimento, 11250, 120\r\nabbattimento, 15000, 0\r\n[fine]\r\n";
    EXPECT_EQ(andata_e_ritorno(linea, treno, "Prova", "T 1"), "");
}

// Table texts whose bytes happen to be valid UTF-8 (C3 A9 is "\xC3\xA9" in Windows-1252
// and an e with acute accent in UTF-8) come back as the same bytes: the files written
// are kept Windows-1252 by a line before "[generale]".
TEST(Decompile, TextsThatPassForUtf8ComeBackAsTheSameBytes) {
    const std::string testo = "\xC3\xA9T\xC3\xA9";
    const std::string linea =
        "-- caff\xE8\r\n[generale]\r\nlunghezza percorso, 10000\r\n"
        "[cartelli]\r\nindicatore cartello, 3000, " +
        testo + "\r\n[fine]\r\n";
    const std::string treno =
        "-- caff\xE8\r\n[generale]\r\nstazione, 2000, 28, 200, 0,0,0, "
        "0,0,0, 0,0,0, 30, 7,0,0, " +
        testo + "\r\n[fine]\r\n";
    EXPECT_EQ(andata_e_ritorno(linea, treno, "Prova", "T 1"), "");
    const insieme_compilato s = decodifica(compila_in_byte(linea, treno, "Prova", "T 1"));
    EXPECT_EQ(s.tabella[1].testo, testo);
    EXPECT_EQ(s.tabella[80].testo, testo);
    const decompilazione d = decompila(s, "Prova", "T 1");
    EXPECT_FALSE(reads_as_utf8(d.testo_linea));
    EXPECT_FALSE(reads_as_utf8(d.testo_treno));
    // Texts in plain ASCII need no such line.
    const decompilazione a = decompila(
        decodifica(compila_in_byte(componi_righe(righe_linea()), componi_righe(righe_treno()),
                                   "Lavena_Torre Alta", "A 1")),
        "Lavena_Torre Alta", "A 1");
    EXPECT_EQ(a.testo_linea.find("Windows-1252"), std::string::npos);
}

// The classes of sets that only some records give back: values past the profile's
// end, texts that need quotes, records that a later station's mark replaced, tunnels
// that overlap, touch, start before the line or keep their type's low bits, and
// slowdowns at any metre with values that keep their low bits.
TEST(Decompile, SetsThatOnlyUnusualRecordsGiveComeBackByteIdentical) {
    const std::string testa_linea =
        "[generale]\r\nlunghezza percorso, 20000\r\n[curve]\r\ncurvad2, 300, 200\r\n";
    const std::string testa_treno = "[generale]\r\nnumero vetture, 4\r\n";
    struct caso {
        const char* nome;
        std::string linea, treno;
    };
    const std::vector<caso> casi = {
        {"values past the profile's end",
         "[pendenze]\r\npendenza, 0, 3\r\npendenza, 26900, 5\r\npendenza, 26900, 7\r\n"
         "pendenza, 26900, 9\r\n",
         "[aderenze]\r\naderenza, 0, 20\r\naderenza, 21000, 30\r\naderenza, 26900, 40\r\n"
         "[vel_limite]\r\nvelocita, 0, 100\r\nvelocita, 26900, 40\r\nvelocita, 26900, 20\r\n"},
        {"texts with commas and outer blanks",
         "[indicazioni]\r\ncartello_indicatore, 5000, \"(Viadotto   ),(Fonte Vecchia)\"\r\n",
         "[stazioni]\r\nstazione, 3000, 12, 200, 0,0,0, 0,0,0, 0,0,0, 30, 7,0,0, \" A, B \"\r\n"},
        {"records under a later station's mark",
         "[cartelli]\r\nindicatori_vmax, 17000, 75, 80, 0, 1, 70, 0, 5, 2\r\n"
         "[indicazioni]\r\ncartello_indicatore, 3000, Nascosto\r\n"
         "cartello_indicatore, 5000, Visibile\r\n",
         "segnale, 8000, 1, 3, 1, 0, 2, 1, 0,0,0, 0\r\n"
         "rallentamento, 13000, 60, 1000, 1, 1, 60\r\n"
         "[stazioni]\r\nstazione, 3000, 12, 200, 0,0,0, 0,0,0, 0,0,0, 30, 7,0,0, A\r\n"
         "stazione, 8000, 12, 200, 0,0,0, 0,0,0, 0,0,0, 30, 7,0,0, B\r\n"
         "stazione, 13000, 12, 200, 0,0,0, 0,0,0, 0,0,0, 30, 7,0,0, C\r\n"
         "stazione, 17000, 12, 200, 0,0,0, 0,0,0, 0,0,0, 30, 7,0,0, D\r\n"},
        {"tunnels that overlap, touch, start before the line or keep low bits",
         "[montagne]\r\nmontagna, -100, 1000, 13\r\nmontagna, 2000, 3000, 25\r\n"
         "montagna, 2800, 4000, 12\r\nmontagna, 4000, 5000, 11\r\n"
         "montagna, 8000, 9000, 265\r\nmontagna, 12000, 12500, -3\r\n"
         "montagna, 15010, 16020, 17\r\n",
         ""},
        {"a marked tunnel from before the line whose marks later events took",
         "[montagne]\r\nmontagna, -50, 300, 265\r\n[cartelli]\r\n"
         "indicatori_vmax, 50, 75, 80, 0, 1, 70, 0, 5, 2\r\n"
         "indicatori_vmax, 250, 75, 80, 0, 1, 70, 0, 5, 2\r\n",
         ""},
        {"slowdowns at any metre", "",
         "[rallentamenti]\r\nrallentamento, 4321, 65541, 777, 40000, 1, 65536\r\n"
         "rallentamento, 1240, 30, 333, 0, 1, 0\r\n"
         "rallentamento, 1510, 40, 100, 0, 1, 7\r\n"
         "rallentamento, 9000, 50, -700, 0, 0, 0\r\n"},
        // A hand-written code mark where a slowdown's walk would put its own takes
        // that cell, so the walk marks the cell before it and every later mark
        // moves: with the compile's own value, and with a larger one that the marks
        // before a signal ahead of a warning board then lower to it.
        {"a hand code mark on a slowdown's walk", "",
         "[rallentamenti]\r\nrallentamento, 5000, 60, 2000, 0, 0, 0\r\n"
         "[codici]\r\nabbattimento, 5850, 180\r\n"},
        // A start whose end fell into its own cell, before a slowdown whose start
        // a station's mark took, with the same dato2 and dato3: the mark is the
        // start of the end board after it, not the first one's end.
        {"a slowdown start under a mark, after a start without an end", "",
         "rallentamento, 9000, 60, 10, 1, 0, 0\r\n"
         "rallentamento, 13000, 90, 200, 1, 0, 0\r\n"
         "[stazioni]\r\nstazione, 13000, 12, 200, 0,0,0, 0,0,0, 0,0,0, 30, 7,0,0, C\r\n"},
        // A start whose end a station's mark took, before a slowdown of the same
        // values whose start a mark took: its warning board shows it, so the end
        // board after it is its own, not the first one's.
        {"a slowdown start under a mark that only its warning board shows", "",
         "rallentamento, 8000, 60, 1000, 0, 0, 0\r\n"
         "rallentamento, 13000, 60, 1000, 0, 0, 0\r\n"
         "[stazioni]\r\nstazione, 9000, 12, 200, 0,0,0, 0,0,0, 0,0,0, 30, 7,0,0, C\r\n"
         "stazione, 13000, 12, 200, 0,0,0, 0,0,0, 0,0,0, 30, 7,0,0, D\r\n"},
        {"a larger hand code mark on a walk, lowered before a signal",
         "[cartelli]\r\nindicatori_vmax, 5850, 75, 80, 0, 1, 70, 0, 5, 2\r\n",
         "[rallentamenti]\r\nrallentamento, 5000, 60, 2000, 0, 0, 0\r\n"
         "rallentamento, 7700, 40, 500, 0, 0, 0\r\n"
         "[segnali]\r\nsegnale, 5900, 1, 3, 1, 0, 2, 1, 0,0,0, 0\r\n"
         "[codici]\r\nabbattimento, 5850, 197\r\n"},
    };
    for (const caso& c : casi) {
        const std::string linea = testa_linea + c.linea + "[fine]\r\n";
        const std::string treno = testa_treno + c.treno + "[fine]\r\n";
        const modello m = compila_testi(linea, treno, "Prova", "T 1", 1);
        ASSERT_EQ(m.errore_numero, 0) << c.nome;
        EXPECT_EQ(andata_e_ritorno(linea, treno, "Prova", "T 1"), "") << c.nome;
    }
}

// What no pair of description files gives is still decompiled, and named: a text
// with a comma and a double quote, a board row whose cell holds neither the board
// nor a station's mark.
TEST(Decompile, FactsThatNoRecordGivesAreNamed) {
    const std::string linea =
        "[generale]\r\nlunghezza percorso, 20000\r\n[indicazioni]\r\n"
        "cartello_indicatore, 5000, Uno\r\ncartello_indicatore, 6000, Due\r\n[fine]\r\n";
    const std::string treno = "[generale]\r\n[fine]\r\n";
    insieme_compilato s = decodifica(compila_in_byte(linea, treno, "Prova", "T 1"));
    s.tabella[80].testo = "a,\"b\"";
    s.celle[static_cast<size_t>(cella_evento(6000))] = cella{};
    const decompilazione d = decompila(s, "Prova", "T 1");
    std::string note;
    for (const std::string& n : d.non_riproducibili) note += n + "|";
    EXPECT_EQ(note,
              "direction board in cell 101: its text cannot be written as one item|"
              "direction boards: row 79 has no board, and no station's mark can have taken its "
              "cell|");
    EXPECT_FALSE(verifica_andata_ritorno(s, d.testo_linea, d.testo_treno, "Prova", "T 1").identico);
}

TEST(Decompile, RandomScenariosComeBackByteIdentical) {
    std::mt19937_64 motore(17);
    int provati = 0, validi = 0, identici = 0;
    std::string guasti;
    for (; provati < 300; ++provati) {
        const uint64_t seme = motore();
        std::mt19937_64 r(seme);
        const scenario_generato g = scenario_casuale([&r](int64_t lo, int64_t hi) {
            return lo + static_cast<int64_t>(r() % static_cast<uint64_t>(hi - lo + 1));
        });
        if (!scenario_valido(g)) continue;
        ++validi;
        const std::string guasto = andata_e_ritorno(g.testo_linea, g.testo_treno, g.linea, g.treno);
        if (guasto.empty())
            ++identici;
        else
            guasti += "seed " + std::to_string(seme) + ": " + guasto.substr(0, 400) + "\n";
    }
    std::printf("random scenarios: %d drawn, %d compile without error, %d of them identical\n",
                provati, validi, identici);
    // The generator keeps events apart; most of what it draws must compile.
    EXPECT_GT(validi, provati * 3 / 4);
    EXPECT_EQ(guasti, "");
}

TEST(Decompile, TheCheckNamesEachDifferingCellRowAndPlanRange) {
    const std::string linea = componi_righe(righe_linea());
    const std::string treno = componi_righe(righe_treno());
    insieme_compilato s = decodifica(compila_in_byte(linea, treno, "Lavena_Torre Alta", "A 1"));
    const decompilazione d = decompila(s, "Lavena_Torre Alta", "A 1");
    // A set edited by hand: a cell event no record writes, a table value, a point.
    s.celle[300].evento = 99;
    s.tabella[riga_valori_generali].valore1 = 76;
    s.piano->assegna_reale(5000, 0, 1.5);
    const esito_confronto e =
        verifica_andata_ritorno(s, d.testo_linea, d.testo_treno, "Lavena_Torre Alta", "A 1");
    EXPECT_FALSE(e.identico);
    std::string elenco;
    for (const differenza& x : e.differenze) elenco += x.file + " " + x.dove + "|";
    EXPECT_EQ(elenco,
              "plan metres 5000 to 5000, first (x, y)|table row 84 valore1|"
              "cells cell 300 (chainage 15000) evento|");
}

TEST(Decompile, CommandWritesChecksAndRefusesWhatItMustNot) {
    test::cartella_temporanea dir;
    const std::string src = dir.file("src"), out = dir.file("out"), rec = dir.file("rec");
    ASSERT_EQ(test::esegui_binario({"example", dir.percorso()}).stato, 0);
    std::filesystem::create_directory(out);
    ASSERT_EQ(test::esegui_binario({"compile", dir.file("Lavena_Torre Alta_linea.txt"),
                                    dir.file("Lavena_Torre Alta_A 1-.txt"), "--out", out})
                  .stato,
              0);
    const std::string celle = out + "/Lavena_Torre Alta_A 1.dat";
    const std::string prima = test::leggi(celle);

    test::esito_processo p = test::esegui_binario({"decompile", out, "-o", rec});
    EXPECT_EQ(p.stato, 0) << p.err;
    EXPECT_NE(p.out.find("round trip: identical"), std::string::npos);
    EXPECT_TRUE(test::esiste(rec + "/Lavena_Torre Alta_linea.txt"));
    EXPECT_TRUE(test::esiste(rec + "/Lavena_Torre Alta_A 1-.txt"));
    EXPECT_EQ(test::leggi(celle), prima);

    struct caso {
        std::vector<std::string> argomenti;
        int stato;
        std::string messaggio;
    };
    const std::vector<caso> casi = {
        {{"decompile", out, "-o", rec}, 73, "pass --force"},
        {{"decompile", out, out + "/x", "-o", rec}, 64, "PLAN TABLE CELLS"},
        {{"decompile", dir.file("nowhere"), "-o", rec}, 64, "does not exist"},
        {{"decompile", out + "/Lavena_Torre Alta_linea.dat", out + "/Lavena_Torre Alta_A 1.sim",
          celle, "-o", out, "--force", "--linea", "Lavena_Torre Alta", "--treno", "A 1"},
         0,
         "round trip: identical"},
    };
    for (const caso& c : casi) {
        p = test::esegui_binario(c.argomenti);
        EXPECT_EQ(p.stato, c.stato) << c.argomenti[1];
        EXPECT_NE((p.out + p.err).find(c.messaggio), std::string::npos) << p.out << p.err;
    }
    EXPECT_EQ(test::leggi(celle), prima);

    // A cell file cut short is refused as damaged; an edited one is decoded and named.
    test::scrivi(celle, prima.substr(0, prima.size() - 3));
    p = test::esegui_binario({"decompile", out, "-o", rec, "--force"});
    EXPECT_EQ(p.stato, 65);
    EXPECT_NE(p.err.find("malformed cell file"), std::string::npos) << p.err;
    std::string modificato = prima;
    modificato[15 * 300] = 99;
    test::scrivi(celle, modificato);
    p = test::esegui_binario({"decompile", out, "-o", rec, "--force", "--json"});
    EXPECT_EQ(p.stato, 1);
    EXPECT_NE(p.out.find("\"identical\": false"), std::string::npos) << p.out;
    EXPECT_NE(p.out.find("cell 300 (chainage 15000) evento"), std::string::npos) << p.out;
    p = test::esegui_binario({"decompile", out, "-o", rec, "--force"});
    EXPECT_EQ(p.stato, 1);
    EXPECT_NE(p.out.find("round trip: 1 difference\n"), std::string::npos) << p.out;
}

}  // namespace
}  // namespace binario

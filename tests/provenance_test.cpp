// The provenance a compile keeps: each record with what it wrote, the last writer
// of each cell's event and mark, the overwrites between records, and the related
// positions of the diagnostics about them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/compile_driver.h"
#include "compiler/record_cells.h"
#include "test_support.h"

namespace binario {
namespace {

using test::da_testo;

struct compilato {
    modello m;
    compilato(const std::string& linea, const std::string& treno) {
        m.compila_planimetria = 1;
        compila_modello(m, 1, da_testo("l.txt", linea), da_testo("t.txt", treno));
    }
    const registrazione* record(uint8_t file, int32_t riga) const {
        return m.provenienza.del_record(file, riga);
    }
    // The writes of the record at that line, as (what, from, to, value).
    std::vector<scrittura> scritture(uint8_t file, int32_t riga) const {
        std::vector<scrittura> out;
        const registrazione* r = record(file, riga);
        if (r != nullptr)
            m.provenienza.per_scrittura(m.provenienza.indice(*r),
                                        [&](const scrittura& w) { out.push_back(w); });
        return out;
    }
    bool scrive(uint8_t file, int32_t riga, bersaglio cosa, int64_t da, int64_t a,
                int valore = -1) const {
        for (const scrittura& w : scritture(file, riga))
            if (w.cosa == cosa && w.da == da && w.a == a && (valore < 0 || w.valore == valore))
                return true;
        return false;
    }
};

const std::string linea =
    "[generale]\r\nlunghezza percorso, 10000\r\n[profili]\r\n"
    "pendenza, 0, 3\r\n"                              // line 4
    "curvad3, 1000, 400\r\n"                          // line 5
    "pendenza, 2000, -2\r\n"                          // line 6
    "montagna, 3000, 3400, 1\r\n"                     // line 7
    "cartello_indicatore, 5000, NORD\r\n[fine]\r\n";  // line 8

TEST(Provenance, EachRecordKeepsWhatItWrote) {
    const compilato c(linea,
                      "[generale]\r\n"
                      "   segnale, 6000, 1,1,1,0,0,0,0,0,0,0\r\n"  // line 2, column 4
                      "velocita, 0, 120\r\n"                       // line 3
                      "velocita, 4000, 90\r\n"                     // line 4
                      "stazione, 8000, 12, 200, 0,0,0, 0,0,0, 0,0,0, 30, 7,0,0, X\r\n"  // 5
                      "[fine]\r\n");
    ASSERT_EQ(c.m.errore_numero, 0);
    const int64_t ultima = c.m.ultima_cella;

    // Profile values: a record's value holds from its cell to the next record's.
    const registrazione* g = c.record(1, 4);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->genere, "gradient");
    EXPECT_EQ(g->progressiva, 0);
    EXPECT_EQ(g->colonna, 1);
    EXPECT_TRUE(c.scrive(1, 4, bersaglio::pendenza, 0, cella_profilo(2000) - 1));
    EXPECT_TRUE(c.scrive(1, 6, bersaglio::pendenza, cella_profilo(2000), ultima - 3));
    EXPECT_TRUE(c.scrive(2, 3, bersaglio::velocita, 0, cella_profilo(4000) - 1));
    EXPECT_TRUE(c.scrive(2, 4, bersaglio::velocita, cella_profilo(4000), ultima - 3));
    // The curve shapes metres 1000 to 1400 of the plan.
    EXPECT_TRUE(c.scrive(1, 5, bersaglio::planimetria, 1000, 1400));
    // The tunnel: its entry and its cells.
    EXPECT_TRUE(c.scrive(1, 7, bersaglio::gallerie, 1, 1));
    EXPECT_TRUE(c.scrive(1, 7, bersaglio::galleria, cella_profilo(3000), 3400 / 50 - 1, 1));
    // The direction board: its cell and the table row of its text.
    const int64_t b = cella_evento(5000);
    EXPECT_TRUE(c.scrive(1, 8, bersaglio::evento, b, b, evento_cartello));
    EXPECT_TRUE(c.scrive(1, 8, bersaglio::voce, riga_primo_cartello, riga_primo_cartello));
    // The signal: its keyword's column, its cell and the four approach marks before it.
    EXPECT_EQ(c.record(2, 2)->colonna, 4);
    const int64_t k = cella_evento(6000);
    EXPECT_TRUE(c.scrive(2, 2, bersaglio::evento, k, k, evento_segnale));
    for (int j = 1; j <= marche_segnale; ++j)
        EXPECT_TRUE(
            c.scrive(2, 2, bersaglio::marca, cella_marca_segnale(k, j), cella_marca_segnale(k, j)))
            << j;
    EXPECT_EQ(c.m.provenienza.autore(bersaglio::evento, k), c.record(2, 2));
    EXPECT_EQ(c.m.provenienza.autore(bersaglio::marca, k - 2), c.record(2, 2));
    EXPECT_EQ(c.m.provenienza.autore(bersaglio::evento, k - 2), nullptr);
    // The station: its table row, its mark and approach marks.
    EXPECT_TRUE(c.scrive(2, 5, bersaglio::voce, riga_prima_stazione, riga_prima_stazione));
    const auto stazione = c.scritture(2, 5);
    EXPECT_EQ(std::count_if(stazione.begin(), stazione.end(),
                            [](const scrittura& w) { return w.cosa == bersaglio::marca; }),
              4);
    EXPECT_TRUE(c.m.provenienza.sovrascritture.empty());
}

// The warning board stands 1200 m before the start only for a slowdown that starts
// past 1500 m; the provenance says where each board went.
TEST(Provenance, SlowdownBoardsNearTheStartOfTheLine) {
    struct caso {
        int32_t x;
        bool avviso;
    };
    for (const caso& k :
         {caso{1000, false}, caso{1500, false}, caso{1550, true}, caso{4000, true}}) {
        SCOPED_TRACE(k.x);
        const compilato c(linea, "[generale]\r\nrallentamento, " + std::to_string(k.x) +
                                     ", 30, 200, 1, 1, 0\r\n[fine]\r\n");
        ASSERT_EQ(c.m.errore_numero, 0);
        const auto w = c.scritture(2, 2);
        std::vector<int64_t> avvisi, passi;
        for (const scrittura& s : w) {
            if (s.cosa != bersaglio::evento) continue;
            if (s.valore == evento_avviso_rallentamento) avvisi.push_back(s.da);
            if (s.valore == evento_passo_avviso) passi.push_back(s.da);
        }
        EXPECT_TRUE(c.scrive(2, 2, bersaglio::evento, cella_evento(k.x), cella_evento(k.x),
                             evento_inizio_rallentamento));
        EXPECT_TRUE(c.scrive(2, 2, bersaglio::evento, cella_evento(k.x + 200),
                             cella_evento(k.x + 200), evento_fine_rallentamento));
        if (k.avviso) {
            EXPECT_EQ(avvisi, std::vector<int64_t>{cella_evento(k.x - 1200)});
            EXPECT_EQ(passi.size(), static_cast<size_t>(passi_avviso));
        } else {
            EXPECT_TRUE(avvisi.empty());
            EXPECT_TRUE(passi.empty());
        }
    }
}

// A record that writes where another one wrote: the overwrite is kept, the cell's
// last writer is the later record, and the warning points at the earlier one.
TEST(Provenance, OverwritesNameBothRecordsAndTheWarningPointsAtTheEarlier) {
    struct caso {
        const char* nome;
        std::string treno;
        bersaglio cosa;
        std::vector<int32_t> celle;
        const char* correlata;  // the related position's message starts so
    };
    const std::vector<caso> casi = {
        {"signal marks over a signal's",
         "[generale]\r\nsegnale, 3000, 1,1,1,0,0,0,0,0,0,0\r\n"
         "segnale, 3200, 1,1,1,0,0,0,0,0,0,0\r\n[fine]\r\n",
         bersaglio::marca,
         {59, 57},
         "the record whose approach marks are replaced (cells 59, 57)"},
        {"station marks over a signal's",
         "[generale]\r\nsegnale, 3100, 1,1,1,0,0,0,0,0,0,0\r\n"
         "stazione, 3000, 12, 200, 0,0,0, 0,0,0, 0,0,0, 30, 7,0,0, X\r\n[fine]\r\n",
         bersaglio::marca,
         {59, 57},
         "the record whose approach marks are replaced"},
        {"station mark over a signal",
         "[generale]\r\nsegnale, 1150, 1,1,1,0,0,0,0,0,0,0\r\n"
         "stazione, 1100, 5, 200, 0,0,0, 0,0,0, 0,0,0, 30, 7,0,0, X\r\n[fine]\r\n",
         bersaglio::evento,
         {24},
         "the record whose event is replaced (cell 24)"},
    };
    for (const caso& k : casi) {
        SCOPED_TRACE(k.nome);
        const compilato c("[generale]\r\nlunghezza percorso, 10000\r\n[profili]\r\n[fine]\r\n",
                          k.treno);
        const registrazione* prima = c.record(2, 2);
        const registrazione* dopo = c.record(2, 3);
        ASSERT_TRUE(prima && dopo);
        const registro_provenienza& p = c.m.provenienza;
        std::vector<int32_t> celle;
        for (const sovrascrittura& o : p.sovrascritture) {
            if (o.cosa != k.cosa) continue;
            EXPECT_EQ(o.prima, p.indice(*prima));
            EXPECT_EQ(o.dopo, p.indice(*dopo));
            celle.push_back(o.cella);
        }
        // Marks of the same value are overwritten too, without a warning.
        for (int32_t cella : k.celle)
            EXPECT_NE(std::find(celle.begin(), celle.end(), cella), celle.end()) << cella;
        for (int32_t cella : k.celle) EXPECT_EQ(p.autore(k.cosa, cella), dopo);

        const diagnostica* d = nullptr;
        for (const diagnostica& x : c.m.diagnostiche)
            if (std::string(x.nome) == "event-overwritten") d = &x;
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->riga, 3);
        ASSERT_EQ(d->correlate.size(), 1u);
        EXPECT_EQ(d->correlate[0].file, "t.txt");
        EXPECT_EQ(d->correlate[0].riga, 2);
        EXPECT_EQ(d->correlate[0].messaggio.rfind(k.correlata, 0), 0u) << d->correlate[0].messaggio;
    }
}

// A record refused because its cell is taken names the record that took it.
TEST(Provenance, ACellTakenFaultPointsAtTheTaker) {
    const compilato c(linea,
                      "[generale]\r\nsegnale, 6000, 1,1,1,0,0,0,0,0,0,0\r\n"
                      "abbattimento, 6050, 3\r\n[fine]\r\n");
    ASSERT_EQ(c.m.errore_numero, errore_abbattimento_occupato);
    ASSERT_FALSE(c.m.diagnostiche.empty());
    const diagnostica& d = c.m.diagnostiche.front();
    ASSERT_EQ(d.correlate.size(), 1u);
    EXPECT_EQ(d.correlate[0].file, "t.txt");
    EXPECT_EQ(d.correlate[0].riga, 2);
    // The line file's direction board takes a cell too.
    const compilato b(linea, "[generale]\r\nsegnale, 5000, 1,1,1,0,0,0,0,0,0,0\r\n[fine]\r\n");
    ASSERT_EQ(b.m.errore_numero, errore_segnale_occupato);
    ASSERT_EQ(b.m.diagnostiche.front().correlate.size(), 1u);
    EXPECT_EQ(b.m.diagnostiche.front().correlate[0].file, "l.txt");
    EXPECT_EQ(b.m.diagnostiche.front().correlate[0].riga, 8);
}

// The pass after a stop reports, and leaves the provenance as the stopped compile's.
TEST(Provenance, ThePassAfterTheStopLeavesNoTrace) {
    const compilato c(linea,
                      "[generale]\r\nsegnale, 6000, 1,1,1,0,0,0,0,0,0,0\r\n"
                      "abbattimento, 6050, 3\r\nsegnale, 7000, 1,1,1,0,0,0,0,0,0,0\r\n"
                      "[fine]\r\n");
    EXPECT_EQ(c.record(2, 4), nullptr);
    EXPECT_NE(c.record(2, 2), nullptr);
    EXPECT_EQ(c.m.provenienza.autore(bersaglio::evento, cella_evento(7000)), nullptr);
}

}  // namespace
}  // namespace binario

// The driver's documents computed from a scenario: the built-in scenario against
// the built-in documents, the rows of the sheet and the order from small facts,
// the notes' sentences, and the commands 'documents' and 'new'.
#include "documents/computed_documents.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/text_file_writer.h"
#include "content/builtin_line.h"
#include "content/builtin_train.h"
#include "documents/document_layouts.h"
#include "documents/document_text.h"
#include "documents/slowdown_order.h"
#include "documents/train_sheet.h"
#include "service/scenario_documents.h"
#include "test_support.h"

namespace binario {
namespace {

using test::esegui_binario;
using test::esito_processo;

// CR LF counts as a terminator, not a separator: "a\r\nb\r\n" gives two rows, a text ending in two
// CR LF gives a last empty row, and an empty text gives none. A tail without its CR LF is reported
// as a failure but does not end the test, and the rows found up to there are still returned.
std::vector<std::string> righe_di(const std::string& testo) {
    std::vector<std::string> righe;
    for (size_t inizio = 0; inizio < testo.size();) {
        const size_t fine = testo.find("\r\n", inizio);
        if (fine == std::string::npos) {
            ADD_FAILURE() << "text after the last CR LF";
            break;
        }
        righe.push_back(testo.substr(inizio, fine - inizio));
        // Steps over both bytes of the CR LF, so the next row starts clean and the loop ends
        // exactly at the text's size when the last row is terminated.
        inizio = fine + 2;
    }
    return righe;
}

// The fixed rows go through componi_righe and back, so they are compared in the same form as the
// rows of a computed document.
std::vector<std::string> righe_fisse(std::span<const std::string_view> r) {
    return righe_di(componi_righe(r));
}

// The built-in train file with one text replaced.
std::string treno_con(const std::string& da, const std::string& a) {
    std::string t = componi_righe(righe_treno());
    // Only the first occurrence is replaced. If the text is missing, the test records a failure
    // and goes on with the unchanged train file, so `da` has to be spelled with the exact blanks
    // of the built-in file.
    const size_t p = t.find(da);
    EXPECT_NE(p, std::string::npos) << da;
    if (p != std::string::npos) t.replace(p, da.size(), a);
    return t;
}

documents_result documenti_di(const std::string& linea, const std::string& treno,
                              opzioni_documenti o = {}) {
    documents_request r;
    // The file names matter as much as the contents: the names of the documents come out of them.
    // The "-" before the train file's extension does not reach the results, which are called
    // "Lavena_Torre Alta_A 1_...".
    r.compile.line_file = {"Lavena_Torre Alta_linea.txt", "", linea};
    r.compile.train_file = {"Lavena_Torre Alta_A 1-.txt", "", treno};
    r.options = o;
    return compute_documents(r);
}

// The pointer refers to an element inside `r`, so the result has to outlive it. That is why the
// tests keep the result in a named variable before asking for a document.
const document_text* trova(const documents_result& r, documento k) {
    for (const document_text& d : r.documents)
        if (d.kind == k) return &d;
    return nullptr;
}

// ---- The built-in scenario ----------------------------------------------------------

TEST(ComputedDocuments, BuiltInOrderIsTheBuiltInOrderByteForByte) {
    const documents_result r =
        documenti_di(componi_righe(righe_linea()), componi_righe(righe_treno()));
    // An assertion rather than an expectation, because the next lines index the list and
    // dereference what trova returns.
    ASSERT_EQ(r.documents.size(), 3u);
    EXPECT_EQ(r.documents[1].name, "Lavena_Torre Alta_A 1_rallentamenti.txt");
    // BORGO MAGGIORE does not fit beside VALDRAGONE: the rule shortens it as the form does.
    EXPECT_EQ(trova(r, documento::ordine)->content, componi_righe(righe_rallentamenti()));
}

TEST(ComputedDocuments, BuiltInOrderWithOtherNamesDiffersOnlyInTheNames) {
    const documents_result r = documenti_di(componi_righe(righe_linea()),
                                            treno_con("BORGO MAGGIORE", "CITTA DI SAN MARINO"));
    // CITTA DI SAN MARINO has 19 characters against the 14 of BORGO MAGGIORE, so this pair needs a
    // harder cut than the built-in one. MARINO becomes MARI., which leaves 10 + 3 + 18 = 31
    // characters, and then VALDRAGONE becomes VALD., which gives 5 + 3 + 18 = 26, the room
    // available.
    const std::vector<std::string> calcolate = righe_di(trova(r, documento::ordine)->content);
    const std::vector<std::string> fisse = righe_fisse(righe_rallentamenti());
    ASSERT_EQ(calcolate.size(), fisse.size());
    for (size_t i = 0; i < fisse.size(); ++i) {
        // Index 12 is the first slowdown's row, the one place in the form where station names
        // appear.
        if (i != 12) {
            EXPECT_EQ(calcolate[i], fisse[i]) << "line " << i + 1;
            continue;
        }
        // Columns 7 to 34 hold the names; the rest of the row is the built-in's.
        EXPECT_EQ(calcolate[i].substr(0, 6), fisse[i].substr(0, 6));
        EXPECT_EQ(calcolate[i].substr(34), fisse[i].substr(34));
        // 28 characters are compared: the 26 of the shortened pair and the blank on each side of
        // it.
        EXPECT_EQ(calcolate[i].substr(6, 28), " VALD. - CITTA DI SAN MARI. ");
    }
}

TEST(ComputedDocuments, BuiltInSheetHasTheHeadingsAndTheTrainFilesTimes) {
    // Mass and rank are given as options because the sheet's heading prints them; these values
    // make the first 16 rows equal to the built-in sheet's.
    opzioni_documenti o;
    o.massa_bloccata = 240;
    o.rango = "B";
    const documents_result r =
        documenti_di(componi_righe(righe_linea()), componi_righe(righe_treno()), o);
    const std::vector<std::string> calcolate = righe_di(trova(r, documento::scheda)->content);
    const std::vector<std::string> fisse = righe_fisse(righe_scheda());
    // Guards the fixed indexes below; with more than 16 rows the subtraction of 4 from the size
    // cannot wrap round either.
    ASSERT_GT(calcolate.size(), 16u);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(calcolate[i], fisse[i]) << "line " << i + 1;
    EXPECT_EQ(calcolate.back(), "");
    // The table is closed by a rule that stands fourth from the end, so the closing part is 4
    // rows. The loops that pick out the table's rows rely on this count and on the 16 rows of
    // heading.
    EXPECT_EQ(calcolate[calcolate.size() - 4], scheda::riga_regola);

    // The filled rows: the nine stations in order, with the times of the train file
    // (departure as written, arrival that less the stop), the limit changes and the
    // slowdown; the running speed the estimate's highest over the stretch to the next
    // row, rounded down to 5 km/h (VALDRAGONE: 50, braking for the slowdown's 15 km/h
    // 400 m on), none at the terminus.
    const std::vector<std::string> attese = {
        " | 30  | 30  |   0+000  |     | LAVENA F.S.                |         7.15   |     |",
        " | 75  | 75  |   0+500  |     |                            |                |     |",
        " |     | 75  |   1+300  |     | LAVENA MARINA              | 7.17.30 / 7.18 |     |",
        " |     | 75  |  10+300  |     | CORIANO CERASOLO           | 7.29.30 / 7.30 |     |",
        " | 70  | 70  |  12+700  |     |                            |                |     |",
        " |     | 70  |  14+000  |     | DOGANA                     |  7.35 / 7.36   |     |",
        " |     | 70  |  17+100  |     | SERRAVALLE                 |7.41.30/7.42.30 |     |",
        " |     | 70  |  22+500  |     | DOMAGNANO MONTELUPO        | 7.53 / 7.53.30 |     |",
        " |     | 50  |  25+100  |     | VALDRAGONE                 | 7.59 / 7.59.30 |     |",
        " | 15  | 15  |  25+500  |     | Inizio rallentamento n. 1  |                |     |",
        " | 70  | 45  |  25+600  |     | Fine rallentamento n. 1    |                |     |",
        " | 60  | 60  |  26+400  |     |                            |                |     |",
        " |     | 60  |  28+400  |     | BORGO MAGGIORE             |  8.06 / 8.07   |     |",
        " |     |     |  32+100  |     | TORRE ALTA                 |  8.15          |     |",
    };
    std::vector<std::string> piene;
    // Written as i + 4 < size rather than i < size - 4, because the size is unsigned and the
    // subtraction would wrap on a short result. Blank filler rows are dropped, so the comparison
    // does not depend on how many of them pad the table.
    for (size_t i = 16; i + 4 < calcolate.size(); ++i)
        if (calcolate[i] != scheda::riga_bianca) piene.push_back(calcolate[i]);
    EXPECT_EQ(piene, attese);
}

// A section the built-in train runs a little faster than the estimate allows
// (110 s for LAVENA F.S. to LAVENA MARINA, above its bound of 98 s): the notes
// name it; the built-in timetable itself leaves none to name.
TEST(ComputedDocuments, NotesNameTheTightSectionsOfTheEstimate) {
    // Undoes the wrapping of the notes: a line ending in a blank goes on in the next one, any
    // other line ends a sentence or paragraph. Without this a sentence broken at the margin would
    // not be found. The test for an empty line comes first because back() needs at least one
    // character.
    const auto frasi = [](const documents_result& r) {
        std::string testo;
        for (const std::string& x : righe_di(trova(r, documento::note)->content))
            testo += x.empty() || x.back() != ' ' ? x + "\n" : x;
        return testo;
    };
    const std::string linea = componi_righe(righe_linea());
    // The departure moves from 7.18.00 to 7.17.20. Less the stop of 30 s the train arrives at
    // 7.16.50, which is 110 s after leaving LAVENA F.S. at 7.15; the unchanged file gives 150 s.
    const documents_result stretto = documenti_di(
        linea, treno_con("   30,   7,18, 0, LAVENA MARINA", "   30,   7,17,20, LAVENA MARINA"));
    ASSERT_EQ(stretto.documents.size(), 3u);
    EXPECT_NE(frasi(stretto).find("Nel tratto tra LAVENA F.S. e LAVENA MARINA l'orario lascia "
                                  "poco margine: evitate di perdere tempo."),
              std::string::npos)
        << frasi(stretto);
    // The counterpart: the unchanged timetable has to leave the sentence out altogether, otherwise
    // the check above would also pass with notes that warn about every section.
    const documents_result fisso = documenti_di(linea, componi_righe(righe_treno()));
    ASSERT_EQ(fisso.documents.size(), 3u);
    EXPECT_EQ(frasi(fisso).find("poco margine"), std::string::npos) << frasi(fisso);
}

// ---- Rows of the sheet --------------------------------------------------------------

stazione_documento stazione(int32_t km, std::string nome, int32_t orario, int32_t sosta,
                            int32_t genere = 12) {
    // The platform reaches 100 m to each side of the chainage. `orario` is the departure in
    // seconds from midnight and `sosta` the stop in seconds, so the arrival is the first less the
    // second.
    return {km, km - 100, km + 100, genere, orario, sosta, std::move(nome)};
}

// The filled rows of the sheet's table, without the blank rows.
std::vector<std::string> righe_tabella(const dati_documenti& d,
                                       const velocita_di_marcia& marcia = {}) {
    // The empty options leave the heading without extra values, which does not matter since the
    // heading is skipped. With the default empty `marcia` the running-speed column stays blank.
    const std::vector<std::string> r = scheda_calcolata(d, {}, marcia);
    std::vector<std::string> piene;
    for (size_t i = 16; i + 4 < r.size(); ++i)
        if (r[i] != scheda::riga_bianca) piene.push_back(r[i]);
    return piene;
}

// Each case gives the data and the complete list of filled rows, so a row too many, a row missing
// or a wrong order fails as well as a wrong text.
TEST(ComputedDocuments, SheetRows) {
    struct caso {
        const char* nome;
        dati_documenti d;
        std::vector<std::string> righe;
    };
    const int32_t h7 = 7 * 3600;
    std::vector<caso> casi;
    {
        // B's platform runs from 1+900 to 2+100, so the limit at 1+950 lies inside it and still
        // gets a row of its own, placed by chainage. The limits at 0+000 and 4+000 fall exactly on
        // A and C and share the stations' rows.
        caso c{"a limit change inside a platform, and one at a station's chainage", {}, {}};
        // B leaves at h7 + 300 s after a stop of 60 s, hence "7.04 / 7.05".
        c.d.stazioni = {stazione(0, "A", h7, 0, 7), stazione(2000, "B", h7 + 300, 60),
                        stazione(4000, "C", h7 + 600, 0, 6)};
        c.d.limiti = {{0, 50}, {1950, 40}, {4000, 30}};
        c.righe = {
            " | 50  |     |   0+000  |     | A                          |         7.00   |     |",
            " | 40  |     |   1+950  |     |                            |                |     |",
            " |     |     |   2+000  |     | B                          |  7.04 / 7.05   |     |",
            " | 30  |     |   4+000  |     | C                          |  7.10          |     |",
        };
        casi.push_back(c);
    }
    {
        // Seconds are printed only when they are not zero: DUE leaves at h7 + 90 s after 30 s of
        // stop, which gives "7.01 / 7.01.30". TRE has no stop and shows one time, 7.02.05. QUATTRO
        // has the default `genere`, not 6, and is still laid out as an arrival, on the left of the
        // column.
        caso c{"two stations on one kilometre, times with and without seconds", {}, {}};
        c.d.stazioni = {stazione(5000, "UNO", h7 + 30, 0, 7), stazione(5400, "DUE", h7 + 90, 30),
                        stazione(5800, "TRE", h7 + 125, 0), stazione(9000, "QUATTRO", h7 + 600, 0)};
        // The limit starts 5 km before the first station, so it needs a row without a name.
        c.d.limiti = {{0, 60}};
        c.righe = {
            " | 60  |     |   0+000  |     |                            |                |     |",
            " |     |     |   5+000  |     | UNO                        |      7.00.30   |     |",
            " |     |     |   5+400  |     | DUE                        | 7.01 / 7.01.30 |     |",
            " |     |     |   5+800  |     | TRE                        |      7.02.05   |     |",
            " |     |     |   9+000  |     | QUATTRO                    |  7.10          |     |",
        };
        casi.push_back(c);
    }
    {
        // The end of a slowdown has its own row, which shows the line's limit again: 15 from
        // 0+300, then 50 from 0+450. Both rows come before the first station because the table
        // follows the chainage.
        caso c{"a slowdown before the first station", {}, {}};
        c.d.stazioni = {stazione(1000, "A", h7, 0, 7), stazione(3000, "B", h7 + 300, 0, 6)};
        c.d.limiti = {{0, 50}};
        c.d.rallentamenti = {{300, 450, 15, true}};
        c.righe = {
            " | 50  |     |   0+000  |     |                            |                |     |",
            " | 15  |     |   0+300  |     | Inizio rallentamento n. 1  |                |     |",
            " | 50  |     |   0+450  |     | Fine rallentamento n. 1    |                |     |",
            " |     |     |   1+000  |     | A                          |         7.00   |     |",
            " |     |     |   3+000  |     | B                          |  7.05          |     |",
        };
        casi.push_back(c);
    }
    {
        // The time column is 16 characters wide. "7.41.30/7.42.30" still fits once its blanks are
        // dropped, but two times of 8 characters need 17 even so, and the departure goes to a
        // second row without chainage or name. The name of 33 characters is cut to 26 by
        // shortening its last word.
        caso c{"a name too long for its column, a pair of times too long for one line", {}, {}};
        c.d.stazioni = {stazione(0, "A", 0, 0, 7),
                        stazione(800, "STAZIONE CENTRALE DI MONTEVECCHIO", 10 * 3600 + 15, 10),
                        stazione(2000, "C", 10 * 3600 + 600, 0, 6)};
        c.d.limiti = {{0, 50}};
        c.righe = {
            " | 50  |     |   0+000  |     | A                          |         0.00   |     |",
            " |     |     |   0+800  |     | STAZIONE CENTRALE DI MONT. |  10.00.05 /    |     |",
            " |     |     |          |     |                            |     10.00.15   |     |",
            " |     |     |   2+000  |     | C                          |  10.10         |     |",
        };
        casi.push_back(c);
    }
    for (const caso& c : casi) EXPECT_EQ(righe_tabella(c.d), c.righe) << c.nome;
}

// The estimate is replaced by a function with fixed answers: 49 for the stretch from chainage 0
// becomes 45, and 3 becomes 0, which is printed as a blank.
TEST(ComputedDocuments, SheetRunningSpeedComesFromTheEstimateRoundedDownToFive) {
    dati_documenti d;
    d.stazioni = {stazione(0, "A", 0, 0, 7), stazione(2000, "B", 300, 0, 6)};
    d.limiti = {{0, 50}};
    const std::vector<std::string> righe = righe_tabella(
        d, [](int32_t da, int32_t) { return std::optional<int32_t>(da == 0 ? 49 : 3); });
    ASSERT_EQ(righe.size(), 2u);
    EXPECT_EQ(righe[0].substr(0, 14), " | 50  | 45  |");
    EXPECT_EQ(righe[1].substr(0, 14), " |     |     |");  // below 5: nothing to show
}

// Each row asks for the stretch from its chainage to the next row the train
// reaches at another chainage; rows at one chainage share it, the last rows
// have none. A train running toward lower chainage reaches the rows upward.
TEST(ComputedDocuments, SheetRunningSpeedIsAskedForTheStretchAfterEachRow) {
    struct caso {
        const char* nome;
        std::vector<stazione_documento> stazioni;
        std::vector<std::pair<int32_t, int32_t>> tratti;
    };
    // The two cases differ only in their stations, so the direction has to come from them. The
    // rows are asked for in the order they are printed, by rising chainage, even when the train
    // runs the other way: there the first row, A at 0, is the terminus and gets the stretch {0,
    // 0}.
    const std::vector<caso> casi = {
        {"forward",
         {stazione(0, "A", 0, 0, 7), stazione(2000, "B", 300, 30), stazione(2000, "C", 330, 0),
          stazione(4000, "D", 600, 0, 6)},
         {{0, 1000}, {1000, 2000}, {2000, 4000}, {2000, 4000}, {4000, 4000}}},
        {"toward lower chainage",
         {stazione(4000, "D", 0, 0, 7), stazione(2000, "B", 300, 0), stazione(0, "A", 600, 0, 6)},
         {{0, 0}, {1000, 0}, {2000, 1000}, {4000, 2000}}},
    };
    for (const caso& c : casi) {
        dati_documenti d;
        d.stazioni = c.stazioni;
        // The limit at 1000 adds a row between stations, which splits the stretch from A to B in
        // two.
        d.limiti = {{0, 50}, {1000, 60}};
        std::vector<std::pair<int32_t, int32_t>> chiesti;
        righe_tabella(d, [&](int32_t da, int32_t a) {
            chiesti.emplace_back(da, a);
            // An empty answer is enough, since this test looks only at the questions asked and not
            // at the printed speeds.
            return std::optional<int32_t>();
        });
        EXPECT_EQ(chiesti, c.tratti) << c.nome;
    }
}

TEST(ComputedDocuments, SheetWithoutStationsHasAnEmptyTable) {
    dati_documenti d;
    d.treno = "X 7";
    // A limit is given on purpose: without stations it does not get a row either.
    d.limiti = {{0, 50}};
    const std::vector<std::string> r = scheda_calcolata(d, {});
    // 22 rows are the 16 of the heading, 2 blank rows of table and the 4 of the closing part.
    ASSERT_EQ(r.size(), 22u);
    EXPECT_EQ(r[3].substr(0, 22), " |   TRENO n. 7      |");
    for (size_t i = 15; i < 18; ++i) EXPECT_EQ(r[i], scheda::riga_bianca) << i;
    EXPECT_EQ(r[18], scheda::riga_regola);
}

// ---- The order ----------------------------------------------------------------------

TEST(ComputedDocuments, NameShortening) {
    struct caso {
        std::string a, b;
        size_t spazio;
        std::string atteso;
    };
    // The room of 26 includes the " - " between the names, so the names share 23 characters. A
    // word is cut to four letters and a dot, which gains something only from six letters on: BORGO
    // stays whole in "VALDRAGONE - BORGO MAGG.", which has 24 characters.
    const std::vector<caso> coppie = {
        {"VALDRAGONE", "BORGO MAGGIORE", 26, "VALDRAGONE - BORGO MAGG."},
        {"VALDRAGONE", "BORGO", 26, "VALDRAGONE - BORGO"},
        // The longer name loses a word at a time, from its last word.
        {"SAN GIOVANNI IN MARIGNANO", "RIMINI", 26, "SAN GIOV. IN MARI. - RIMI."},
        // Both cut as far as words go, and still too long: the longer is cut to the room
        // the other leaves.
        {"SAN GIOVANNI IN MARIGNANO", "CORIANO CERASOLO", 26, "SAN GIOV. I. - CORI. CERA."},
        // No word left to cut: the names are cut to the room, with a dot.
        {"AB CD EF GH IJ KL MN OP QR", "ZY XW VU TS RQ PO NM LK JI", 26,
         "AB CD EF G. - ZY XW VU TS."},
        {"A", "ZY XW VU TS RQ PO NM LK JI HG FE", 26, "A - ZY XW VU TS RQ PO NM."},
        // One long word is a word like any other.
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ZYXWVUTSRQPONMLKJIHGFEDCBA", 26, "ABCD. - ZYXW."},
    };
    for (const caso& c : coppie) {
        const std::string r = accorcia_coppia(c.a, c.b, c.spazio);
        EXPECT_EQ(r, c.atteso) << c.a << " / " << c.b;
        // Checked apart from the text, so that a wrong expected value in the table cannot hide a
        // pair that overflows its column.
        EXPECT_LE(r.size(), c.spazio) << r;
    }
    // The same name at two widths shows that cutting stops as soon as it fits: 33 characters
    // become 26 after the last word, enough for 27. For 20 the cuts go on with CENTRALE, giving
    // 23, and STAZIONE, giving exactly 20.
    EXPECT_EQ(accorcia_nome("STAZIONE CENTRALE DI MONTEVECCHIO", 27), "STAZIONE CENTRALE DI MONT.");
    EXPECT_EQ(accorcia_nome("STAZIONE CENTRALE DI MONTEVECCHIO", 20), "STAZ. CENT. DI MONT.");
    EXPECT_EQ(accorcia_nome("MONTEVECCHIO", 27), "MONTEVECCHIO");
    EXPECT_EQ(accorcia_nome("MONTEVECCHIOSUPERIORE", 8), "MONT.");
    // With room for 4 even "MONT." is too long, so the word is cut to three letters to leave space
    // for the dot.
    EXPECT_EQ(accorcia_nome("MONTEVECCHIOSUPERIORE", 4), "MON.");
}

TEST(ComputedDocuments, OrderRowsWhereTheSlowdownsLie) {
    dati_documenti d;
    // The order prints the line in capitals with a hyphen for the underscore, and the train
    // without its blank: "ALTA-VAL D'AOSTA" and "R22".
    d.linea = "Alta_Val d'Aosta";
    d.treno = "R 22";
    d.stazioni = {stazione(1000, "AOSTA", 0, 0, 7), stazione(5000, "SARRE", 0, 30),
                  stazione(9000, "SAINT PIERRE DI SOTTO MONTAGNA", 0, 0, 6)};
    // The four positions a slowdown can have: before the first station, inside a platform (SARRE's
    // runs from 4+900 to 5+100), between two stations and after the last one. The last field
    // decides whether the row carries the "- A -" mark; the length printed is end less start, for
    // instance 6250 - 6000 = 250.
    d.rallentamenti = {{200, 300, 10, false},
                       {4950, 5050, 30, true},
                       {6000, 6250, 20, true},
                       {9500, 9600, 40, false}};
    const std::vector<std::string> r = ordine_calcolato(d);
    EXPECT_EQ(r[3], "  Linea  ALTA-VAL D'AOSTA");
    EXPECT_EQ(r[5],
              "  Si ordina al macchinista del treno R22  di effettuare i seguenti "
              "rallentamenti:");
    EXPECT_EQ(r[12],
              " | 1 |             prima di AOSTA |     0+200  |   10     |   100   |"
              "            |");
    EXPECT_EQ(r[13],
              " | 2 |                      SARRE |     4+950  |   30     |   100   |"
              " - A -      |");
    // SARRE takes 5 characters and the separator 3, which leaves 18 for the second name. Its words
    // cut as far as they go still make 26, so it is cut to 17 characters and a dot.
    EXPECT_EQ(r[14],
              " | 3 | SARRE - SAINT PIER. DI SO. |     6+000  |   20     |   250   |"
              " - A -      |");
    // The word "oltre" and its blank use 6 of the 26 characters, so here the same name has 20 and
    // keeps two letters more than in the row above.
    EXPECT_EQ(r[15],
              " | 4 | oltre SAINT PIER. DI SOTT. |     9+500  |   40     |   100   |"
              "            |");
    // The rows after the last slowdown stay blank rather than being left out, so the form keeps
    // its length.
    EXPECT_EQ(r[16], ordine::riga_bianca);
}

TEST(ComputedDocuments, OrderPagesHoldTwentyFiveSlowdownsEachAndLoseNone) {
    dati_documenti d;
    d.linea = "A_B";
    d.treno = "1";
    // 30 slowdowns are one full page of 25 and a second page with 5.
    for (int32_t i = 0; i < 30; ++i) d.rallentamenti.push_back({1000 * i, 1000 * i + 50, 20, true});
    const std::vector<std::string> r = ordine_calcolato(d);
    const std::vector<std::string> una = ordine_calcolato(dati_documenti{});
    ASSERT_EQ(una.size(), 43u);
    // Two pages of 43 rows and, between them, a row holding only the form feed. The second page
    // therefore starts at index 44 and repeats the 12 heading rows.
    ASSERT_EQ(r.size(), 2 * 43u + 1);
    EXPECT_EQ(r[43], "\f");
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(r[44 + i], r[i]) << i;
    int righe = 0;
    // Counts slowdown rows by the units digit of their number, which stands at index 3 both in " |
    // 1 |" and in " |25 |". Blank rows have a blank there; the rule and the titles have to be
    // excluded by name.
    for (size_t i = 0; i < r.size(); ++i)
        if (r[i].size() == 82 && r[i][3] != ' ' && r[i] != ordine::riga_regola &&
            r[i] != ordine::tabella_titoli_2)
            ++righe;
    EXPECT_EQ(righe, 30);
    EXPECT_EQ(r[12].substr(0, 6), " | 1 |");
    // The numbering runs on across the pages: index 12 + 24 = 36 holds number 25, and the first
    // slowdown row of the second page holds number 26.
    EXPECT_EQ(r[36].substr(0, 6), " |25 |");
    EXPECT_EQ(r[44 + 12].substr(0, 6), " |26 |");
    EXPECT_EQ(r[44 + 16].substr(0, 6), " |30 |");
    EXPECT_EQ(r[44 + 17], ordine::riga_bianca);
    // With no slowdown the form keeps its blank rows.
    for (size_t i = 11; i < 37; ++i) EXPECT_EQ(una[i], ordine::riga_bianca) << i;
}

// ---- Text rules ---------------------------------------------------------------------

TEST(ComputedDocuments, FiguresAndTimes) {
    EXPECT_EQ(km_metri(0), "0+000");
    EXPECT_EQ(km_metri(25500), "25+500");
    EXPECT_EQ(km_metri(1000000), "1000+000");
    // Trailing zeros of the decimals are dropped, and with them the comma when nothing is left:
    // 6050 m gives "6,05" and 6000 m gives "6".
    EXPECT_EQ(chilometri(34100), "34,1");
    EXPECT_EQ(chilometri(6050), "6,05");
    EXPECT_EQ(chilometri(6000), "6");
    EXPECT_EQ(metri_migliaia(4250), "4.250");
    EXPECT_EQ(metri_migliaia(1234567), "1.234.567");
    EXPECT_EQ(metri_migliaia(999), "999");
    EXPECT_EQ(ora_minuti(7 * 3600 + 15 * 60), "7.15");
    EXPECT_EQ(ora_minuti(7 * 3600 + 29 * 60 + 30), "7.29.30");
    // Times wrap round midnight both ways: -30 s is 86370 s, and 86460 s is 60 s into the next
    // day. An early station with a stop can bring its arrival below zero.
    EXPECT_EQ(ora_minuti(-30), "23.59.30");
    EXPECT_EQ(ora_minuti(24 * 3600 + 60), "0.01");
    // The texts hold one byte per character, so the accented letter E0 becomes C0 as a single
    // byte. The underscore is left as it is; turning it into a hyphen is not part of this
    // function.
    EXPECT_EQ(maiuscole("Citt\xE0_alta"), "CITT\xC0_ALTA");
    // The first run of digits is the number, and what follows it is dropped; without digits the
    // whole name is used with its blanks removed.
    EXPECT_EQ(numero_treno("A 1"), "1");
    EXPECT_EQ(numero_treno("R 2314 bis"), "2314");
    EXPECT_EQ(numero_treno("IC X"), "ICX");
}

}  // namespace
}  // namespace binario

namespace binario {
namespace {

// ---- The notes ----------------------------------------------------------------------

std::string note_di(const dati_documenti& d, const std::vector<tratto_stretto>& stretti = {}) {
    // The rules of layout are checked on each line here, so every test that reads the notes
    // through this helper checks them too.
    for (const std::string& r : note_calcolate(d, {}, stretti)) {
        // Lines of at most 95 characters, no blank left doubled inside the prose.
        EXPECT_LE(r.size(), 95u) << r;
        // The heading line is exempt because it separates its two parts with a double blank.
        if (r.rfind("**", 0) != 0) {
            EXPECT_EQ(r.find("  "), std::string::npos) << r;
        }
        // The control character 1F must not be left in the text that is handed out.
        EXPECT_EQ(r.find('\x1f'), std::string::npos) << r;
    }
    // The lines joined back into sentences: a line broken inside one ends in a blank.
    std::string frasi;
    // Joins on the blank at the end of a line, so the expected sentences can be written whole,
    // wherever the wrapping breaks them.
    for (const std::string& r : note_calcolate(d, {}, stretti))
        frasi += r.empty() || r.back() != ' ' ? r + "\n" : r;
    return frasi;
}

dati_documenti linea_breve() {
    dati_documenti d;
    d.linea = "Valle_Monte";
    d.treno = "R 1";
    d.lunghezza = 6000;
    // 120 slopes over 6000 m make one value for each 50 m of line.
    d.pendenze.assign(120, 0);
    return d;
}

TEST(ComputedDocuments, NotesSentencesOneAndMany) {
    // One of each: one tunnel, one stop, one stop without signals, one steep signal,
    // one slowdown without prescription A.
    dati_documenti uno = linea_breve();
    uno.stazioni = {stazione(0, "VALLE", 8 * 3600, 0, 7),
                    stazione(3000, "MOLINO", 8 * 3600 + 390, 30, 28),
                    stazione(5800, "MONTE", 8 * 3600 + 720, 0, 6)};
    // The slope of 30 per mille begins at 50 x 50 = 2500 m. Up to MONTE at 5+800 that is 3300 m of
    // climb, and 3300 x 0.030 gives the 99 m of the expected sentence.
    for (size_t i = 50; i < 120; ++i) uno.pendenze[i] = 30;
    uno.gallerie = {{3500, 3900}};
    // The second value is the slope before the signal: the one with 0 must not be mentioned, the
    // one with 30 exceeds the 25 per mille the sentence speaks of.
    uno.segnali = {{2000, 0}, {5300, 30}};
    uno.rallentamenti = {{4500, 4600, 20, false}};
    const std::string n1 = note_di(uno);
    // Each expected piece is searched for on its own, and a failure prints the complete notes,
    // since a wrong sentence is easier to recognise there than in a missing match.
    for (const char* frase :
         {"** Linea: VALLE - MONTE  ** Treno: Accelerato 1 **\n",
          "La linea VALLE - MONTE \xE8 lunga 6 km. Il treno la percorre da VALLE a MONTE, per "
          "5,8 km. Tra VALLE e MONTE la linea sale di 99 m, con pendenze fino al 30 per mille. "
          "Lungo la linea si incontra una sola galleria, lunga 400 m. Le stazioni e le fermate "
          "della linea sono 3: VALLE, MOLINO e MONTE.\n",
          "Il treno Accelerato n. 1 parte da VALLE alle 8.00 e arriva a MONTE alle 8.12, dopo "
          "12 minuti di viaggio. Lungo il percorso ferma a MOLINO. La fermata di MOLINO (km "
          "3,000) non \xE8 protetta da segnali: tenete d'occhio la progressiva e preparatevi "
          "per tempo a fermarvi. Prestate la massima attenzione al segnale posto in salita al "
          "km 5,300: prima di esso la pendenza supera il 25 per mille, e se il segnale \xE8 "
          "disposto a via impedita un treno che vi si fermi davanti potrebbe non riuscire a "
          "ripartire. Rallentate quindi per tempo: arrivando piano, potreste trovarlo disposto "
          "a via libera prima di dovervi fermare. Sulla linea \xE8 in vigore un rallentamento a "
          "20 km/h per 100 m dal km 4,500.\n",
          "\nBuon viaggio!\n"})
        EXPECT_NE(n1.find(frase), std::string::npos) << frase << "\n---\n" << n1;

    // Starts from the same data and adds a second item of each kind, so the differences in the
    // text come from the change from singular to plural.
    dati_documenti molti = uno;
    molti.stazioni.insert(molti.stazioni.begin() + 1,
                          stazione(1500, "PONTE", 8 * 3600 + 200, 20, 28));
    // Inserted before the last element because the order of the stations matters: the first and
    // the last are the ends of the run. BIVIO has no stop and must be listed as passed, not among
    // the stops.
    molti.stazioni.insert(molti.stazioni.end() - 1, stazione(4300, "BIVIO", 8 * 3600 + 500, 0));
    // 400 m and 1200 m give the total of 1.600 m and the longest of 1.200 m.
    molti.gallerie.push_back({4200, 5400});
    // 26 per mille is just above the threshold of 25, so this signal joins the one at 5+300.
    molti.segnali.push_back({5700, 26});
    molti.rallentamenti.push_back({5000, 5050, 30, true});
    // The tight sections are handed in by the caller and only put into words here; they are not
    // derived from the stations' times.
    const std::string n2 = note_di(molti, {{"VALLE", "PONTE"}, {"MOLINO", "MONTE"}});
    for (const char* frase :
         {"Lungo la linea si incontrano 2 gallerie, per una lunghezza complessiva di 1.600 m; "
          "la pi\xF9 lunga misura 1.200 m.",
          "Lungo il percorso ferma a PONTE e MOLINO; transita senza fermarsi da BIVIO.",
          "Nei tratti tra VALLE e PONTE e tra MOLINO e MONTE l'orario lascia poco margine: "
          "evitate di perdere tempo.",
          "Le fermate di PONTE (km 1,500) e MOLINO (km 3,000) non sono protette da segnali",
          "ai segnali posti in salita al km 5,300 e al km 5,700: prima di ciascuno di essi",
          "potreste trovare il segnale disposto a via libera",
          "Sulla linea sono in vigore 2 rallentamenti, elencati nell'ordine di rallentamento: "
          "a 20 km/h per 100 m dal km 4,500 e a 30 km/h per 50 m dal km 5,000. Quelli con la "
          "prescrizione A vanno rispettati con tutto il treno, fino a quando l'ultimo veicolo "
          "non avr\xE0 superato il tratto rallentato."})
        EXPECT_NE(n2.find(frase), std::string::npos) << frase << "\n---\n" << n2;
}

TEST(ComputedDocuments, NotesTimesOfTheRun) {
    dati_documenti d = linea_breve();
    // Departure at 3900 s and arrival at 11160 s make 7260 s, that is 2 hours and 1 minute. The
    // times are chosen for the grammar: "all'" before 1.05 but "alle" before 3.06, and "un minuto"
    // in the singular.
    d.stazioni = {stazione(0, "A", 3600 + 300, 0, 7),
                  stazione(5000, "B", 2 * 3600 + 3600 + 360, 0, 6)};
    EXPECT_NE(note_di(d).find("parte da A all'1.05 e arriva a B alle 3.06, dopo 2 ore e un minuto "
                              "di viaggio."),
              std::string::npos)
        << note_di(d);
}

TEST(ComputedDocuments, NotesLeaveOutWhatTheDataLacks) {
    // No station, no tunnel, no slowdown, a flat line: no timetable sentence, no
    // placeholder.
    const std::string n = note_di(linea_breve());
    // The whole text is compared, not pieces of it, since the point is that nothing else appears.
    // Without stations the names VALLE and MONTE can only come from the line's name.
    EXPECT_EQ(n,
              "** Linea: VALLE - MONTE  ** Treno: Accelerato 1 **\n\n"
              "La linea VALLE - MONTE \xE8 lunga 6 km. La linea \xE8 tutta in piano. Lungo la "
              "linea non ci sono gallerie.\n\n"
              "Sulla linea non sono in vigore rallentamenti.\n\n"
              "Buon viaggio!\n");
}

// ---- The commands -------------------------------------------------------------------

const std::string linea_esempio = "Lavena_Torre Alta_linea.txt";
const std::string treno_esempio = "Lavena_Torre Alta_A 1-.txt";
// Kept in the order in which the folder listing returns them, because the lists are compared as
// they are. The tests also pick entries by position: 0 is the notes, 1 the order.
const std::vector<std::string> documenti_esempio = {"Lavena_Torre Alta_A 1_note.txt",
                                                    "Lavena_Torre Alta_A 1_rallentamenti.txt",
                                                    "Lavena_Torre Alta_A 1_scheda_treno.txt"};

// The built-in scenario's description files in `cartella`, the train file changed
// by `cambia`.
void esempio_in(const std::string& cartella,
                const std::function<std::string(std::string)>& cambia = {}) {
    // Both files go under their usual names, so a second call on the same folder puts the
    // unchanged scenario back in place of an altered one.
    test::scrivi(cartella + "/" + linea_esempio, componi_righe(righe_linea()));
    const std::string treno = componi_righe(righe_treno());
    test::scrivi(cartella + "/" + treno_esempio, cambia ? cambia(treno) : treno);
}

TEST(ComputedDocuments, CommandWritesTheSetAllOrNone) {
    test::cartella_temporanea dir;
    esempio_in(dir.percorso());
    const std::string uscita = dir.file("carte");

    // The folder is made; the three documents are written and listed.
    esito_processo r = esegui_binario({"documents", dir.percorso(), "-o", uscita});
    ASSERT_EQ(r.stato, 0) << r.err;
    EXPECT_EQ(test::elenco(uscita), documenti_esempio);
    // Kept for the end of the test, where the same document is printed on standard output and has
    // to match the file.
    const std::string ordine = test::leggi(uscita + "/" + documenti_esempio[1]);
    EXPECT_EQ(ordine, componi_righe(righe_rallentamenti()));

    // One of them stands in the folder: nothing is written, the others do not appear.
    test::cartella_temporanea altro;
    // It is enough that one of the three names is taken. The content "mine" shows afterwards that
    // the file was not touched.
    test::scrivi(altro.file(documenti_esempio[0]), "mine");
    r = esegui_binario(
        {"documents", dir.file(linea_esempio), dir.file(treno_esempio), "-o", altro.percorso()});
    // The commands tell failures apart by status: 73 when an existing file stands in the way, 64
    // for arguments that are refused, 1 for errors found in the description files.
    EXPECT_EQ(r.stato, 73);
    EXPECT_NE(r.err.find("already exists; nothing was written (--force"), std::string::npos)
        << r.err;
    EXPECT_EQ(test::elenco(altro.percorso()), std::vector<std::string>{documenti_esempio[0]});
    EXPECT_EQ(test::leggi(altro.file(documenti_esempio[0])), "mine");

    // --force replaces it; --json says what was written.
    r = esegui_binario({"documents", dir.percorso(), "-o", altro.percorso(), "--force", "--json"});
    ASSERT_EQ(r.stato, 0) << r.err;
    EXPECT_EQ(test::elenco(altro.percorso()), documenti_esempio);
    EXPECT_NE(r.out.find("\"kind\": \"order\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"bytes\": 3088"), std::string::npos) << r.out;

    // -o - prints the one document chosen, byte for byte.
    r = esegui_binario({"documents", dir.percorso(), "-o", "-", "--only", "order"});
    EXPECT_EQ(r.stato, 0) << r.err;
    EXPECT_EQ(r.out, ordine);
}

TEST(ComputedDocuments, CommandRefusesBadInput) {
    test::cartella_temporanea dir;
    // A station off the 50 m grid: error 8, as compile reports it; no document.
    esempio_in(dir.percorso(), [](std::string t) {
        // 17 is the length of the text searched for, and the replacement has the same length, so
        // the columns stay aligned. The record has to exist in the built-in file, since replace
        // throws when find gives npos.
        t.replace(t.find("stazione,   14000"), 17, "stazione,   14010");
        return t;
    });
    esito_processo r = esegui_binario({"documents", dir.percorso(), "-o", dir.file("carte")});
    EXPECT_EQ(r.stato, 1);
    EXPECT_NE(r.err.find("error 8"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no document was written"), std::string::npos) << r.err;
    // The failure has to come before the output folder is made, so that nothing is left behind.
    EXPECT_FALSE(test::esiste(dir.file("carte")));
    const esito_processo compile = esegui_binario(
        {"compile", dir.file(linea_esempio), dir.file(treno_esempio), "--out", dir.percorso()});
    EXPECT_EQ(compile.stato, r.stato);

    struct caso {
        std::vector<std::string> argomenti;
        const char* errore;
    };
    // Puts back the valid train file, so the cases below fail for their arguments and not for the
    // station off the grid.
    esempio_in(dir.percorso());
    // A second line file makes the folder ambiguous for the cases that name only the folder. The
    // first case has the same folder and still expects the message about --only.
    test::scrivi(dir.file("Altra_linea.txt"), "[generale]\r\n");
    const std::vector<caso> casi = {
        {{"documents", dir.percorso(), "-o", "-"}, "choose it with --only"},
        {{"documents", dir.file(linea_esempio), dir.file(treno_esempio), "-o", dir.file("no/such")},
         "nor the folder that would hold"},
        {{"documents", dir.percorso(), "-o", dir.file("x")}, "several line description files"},
        {{"documents", dir.file(linea_esempio), "-o", dir.file("x")}, "is no folder"},
    };
    // A document never takes the place of the file it was computed from, --force or not.
    test::cartella_temporanea stesso;
    const std::string treno = componi_righe(righe_treno());
    test::scrivi(stesso.file(linea_esempio), componi_righe(righe_linea()));
    // The train file is stored under the name of the notes. With --treno "A 1" the notes would be
    // written to that very name, in the same folder as the input.
    test::scrivi(stesso.file(documenti_esempio[0]), treno);
    r = esegui_binario({"documents", stesso.file(linea_esempio), stesso.file(documenti_esempio[0]),
                        "--treno", "A 1", "-o", stesso.percorso(), "--force"});
    EXPECT_EQ(r.stato, 64);
    EXPECT_NE(r.err.find("would replace a description file"), std::string::npos) << r.err;
    EXPECT_EQ(test::leggi(stesso.file(documenti_esempio[0])), treno);
    // Still the two input files alone: the order and the sheet, whose names were free, are not
    // written either.
    EXPECT_EQ(test::elenco(stesso.percorso()).size(), 2u);

    for (const caso& c : casi) {
        r = esegui_binario(c.argomenti);
        EXPECT_EQ(r.stato, 64) << c.errore;
        EXPECT_NE(r.err.find(c.errore), std::string::npos) << r.err;
        // Standard output stays empty on a refusal, so a caller that redirects a document does not
        // receive part of one or a message in its place.
        EXPECT_EQ(r.out, "");
    }
}

TEST(ComputedDocuments, CommandWithoutStationsWritesAnEmptyTimetable) {
    test::cartella_temporanea dir;
    esempio_in(dir.percorso(), [](std::string t) {
        // Removes everything from the first station record to the heading of the slowdowns, so it
        // relies on the stations standing directly before that section in the built-in file.
        const size_t da = t.find("stazione,");
        const size_t a = t.find("[rallentamenti]");
        return t.erase(da, a - da);
    });
    const esito_processo r =
        esegui_binario({"documents", dir.percorso(), "-o", "-", "--only", "sheet"});
    EXPECT_EQ(r.stato, 0) << r.err;
    // The notice goes to standard error and the status stays 0, so standard output holds the sheet
    // and nothing else; the rows read from it below depend on that.
    EXPECT_NE(r.err.find("no station: the train sheet's timetable is empty"), std::string::npos)
        << r.err;
    const std::vector<std::string> righe = righe_di(r.out);
    ASSERT_EQ(righe.size(), 22u);
    EXPECT_EQ(righe[16], scheda::riga_bianca);
    EXPECT_EQ(righe[18], scheda::riga_regola);
}

TEST(ComputedDocuments, StarterScenarioCompilesCleanAndGivesItsDocuments) {
    test::cartella_temporanea dir;
    const std::string cartella = dir.file("nuova");
    esito_processo r = esegui_binario({"new", cartella});
    ASSERT_EQ(r.stato, 0) << r.err;
    // In the order of the listing, where "R" comes before "l". So file[0] is the train and file[1]
    // the line, while the command below takes the line first.
    const std::vector<std::string> file = {"Valle_Monte_R 1-.txt", "Valle_Monte_linea.txt"};
    EXPECT_EQ(test::elenco(cartella), file);
    r = esegui_binario({"check", cartella + "/" + file[1], cartella + "/" + file[0]});
    EXPECT_EQ(r.stato, 0);
    EXPECT_EQ(r.err, "0 errors, 0 warnings\n");

    // Every record stands under a comment line without a comma.
    const std::string linea = test::leggi(cartella + "/" + file[1]);
    const std::vector<std::string> righe = righe_di(linea);
    // Starts from the second row because each row is checked against the one above it. The comma
    // marks a record, so a comment containing one would itself be required to stand under another
    // comment.
    for (size_t i = 1; i < righe.size(); ++i)
        if (righe[i].find(',') != std::string::npos) {
            EXPECT_EQ(righe[i - 1].rfind("-- ", 0), 0u) << righe[i];
        }

    // The documents go into the folder of the description files, which is allowed as long as no
    // name collides: 2 files and 3 documents make 5.
    r = esegui_binario({"documents", cartella, "-o", cartella});
    EXPECT_EQ(r.stato, 0) << r.err;
    EXPECT_EQ(test::elenco(cartella).size(), 5u);

    r = esegui_binario({"new", cartella});
    EXPECT_EQ(r.stato, 73);
    // The refused second "new" must leave the existing line file byte for byte as it was.
    EXPECT_EQ(test::leggi(cartella + "/" + file[1]), linea);
}

}  // namespace
}  // namespace binario

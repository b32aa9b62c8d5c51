/*
 * Checks the warnings recorded while a line file and a train file are compiled: their text, stable
 * name, file and line, and that they leave the error number at 0. A table of small scenarios, each
 * with one slip, drives the main test, and separate tests take slips that bring several
 * diagnostics or an error. The opposite is checked too: comments, a replaced tunnel type and good
 * scenarios must stay silent. The last tests exercise the word distance and the nearest-keyword
 * search behind the "did you mean" suggestions.
 */
#include "compiler/loader_warnings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/text_file_writer.h"
#include "compiler/compile_driver.h"
#include "compiler/scenario_loader.h"
#include "compiler/warning_names.h"
#include "content/builtin_line.h"
#include "content/builtin_train.h"
#include "scenario_generator.h"
#include "test_support.h"

namespace binario {
namespace {

using test::da_testo;

const std::string testa_linea = "[generale]\r\nlunghezza percorso, 10000\r\n[profili]\r\n";

// One scenario with a single slip and the one warning it must give. The cases fill the members by
// position, so their order here has to match the table.
struct caso_avviso {
    const char* nome;
    std::string linea_extra;  // records after the line file's head
    // Given whole, unlike the line file, so that a case can leave out the header or the closing
    // line, or be empty.
    std::string treno;        // whole train file
    std::string file;         // which file the warning names
    // Counted from 1. It is 0 where the warning concerns the file as a whole, as for an empty
    // train file or one without any header.
    int32_t riga;
    // Compared in full, so a change of wording in the loader has to be made in the table as well.
    std::string messaggio;
    const char* avviso;               // the warning's stable name
    // Placed last because it has a default: most cases leave it out, and those whose slip is in
    // the head itself, such as a line length given twice, replace it.
    std::string testa = testa_linea;  // the line file's head
};

// Test names print the case name, not the bytes of the case.
void PrintTo(const caso_avviso& c, std::ostream* os) {
    *os << c.nome;
}

class LoaderWarning : public testing::TestWithParam<caso_avviso> {};

// Requires exactly one diagnostic, so a case also fails when its slip sets off a second warning.
// New cases need files that are otherwise clean of slips.
TEST_P(LoaderWarning, IsRecordedAndChangesNothingElse) {
    const caso_avviso& c = GetParam();
    modello m;
    m.compila_planimetria = 1;
    // The closing [fine] is added here because the last item of a file is not read as a record.
    // Without it the last extra record would be lost and a last-record-unread warning would join
    // the expected one.
    memorizza_dati(m, da_testo("l.txt", c.testa + c.linea_extra + "[fine]\r\n"),
                   da_testo("t.txt", c.treno));
    EXPECT_EQ(m.errore_numero, 0);
    // Fatal, since the checks below index the first entry. The streamed text shows the second
    // diagnostic when there is one, and is empty when there are none or just one.
    ASSERT_EQ(m.diagnostiche.size(), 1u)
        << (m.diagnostiche.size() > 1 ? m.diagnostiche[1].messaggio : "");
    const diagnostica& d = m.diagnostiche[0];
    EXPECT_TRUE(d.avviso);
    EXPECT_FALSE(d.nota);
    EXPECT_STREQ(d.nome, c.avviso);
    // Ties the name to the list of known warning names, so that a warning cannot be recorded under
    // a name that list lacks.
    EXPECT_TRUE(avviso_noto(d.nome));
    EXPECT_EQ(d.file, c.file);
    EXPECT_EQ(d.riga, c.riga);
    EXPECT_EQ(d.messaggio, c.messaggio);
}

// Has the header and a closing line that is no record, so it gives no warning of its own and a
// line file's slip stays the single diagnostic.
const std::string treno_vuoto = "[generale]\r\n[fine]\r\n";

// A station record of type 28 (no marks in the cells) with a stop and a departure.
std::string stazione(int32_t progressiva, int fermata, const std::string& partenza,
                     const std::string& nome) {
    // Builds all 17 values the record needs; partenza supplies three of them as
    // "hours,minutes,seconds". The arrival is derived from the last ones: a departure at 8:00:20
    // less a stop of 30 s is 7:59:50, ten seconds before a previous departure at 8:00:00, which is
    // the slip of one timetable case.
    return "stazione, " + std::to_string(progressiva) + ", 28, 200, 0,0,0, 0,0,0, 0,0,0, " +
           std::to_string(fermata) + ", " + partenza + ", " + nome + "\r\n";
}

// Numbers in the messages follow from the records. Stored values keep their low bits: 40000 -
// 65536 = -25536 in 16 bits, 300 - 256 = 44 in a byte, and gradient 200 becomes 200 - 256 = -56. A
// cell is the chainage over 50, plus one: a signal at 1150 is in 24, where the mark of the station
// at 1100, whose own cell is 23, replaces it. A slowdown of 10 m from 3000 starts and ends in cell
// 61. Overlong text is echoed by its first 20 characters, so the 14 of "numero vetture" leave room
// for six more.
INSTANTIATE_TEST_SUITE_P(
    Table, LoaderWarning,
    testing::Values(
        caso_avviso{"NearMissKeyword", "pendensa, 100, 3\r\n", treno_vuoto, "l.txt", 4,
                    "\"pendensa\" is not a keyword; did you mean \"pendenza\"? The values after "
                    "it are ignored.",
                    "unknown-keyword"},
        caso_avviso{"UnknownKeywordWithValues", "galleria, 100, 200, 1\r\n", treno_vuoto, "l.txt",
                    4, "\"galleria\" is not a keyword; the values after it are ignored",
                    "unknown-keyword"},
        caso_avviso{"TextAfterTheValues", "", "[generale]\r\nvelocita, 0, 75 km/h\r\n[fine]\r\n",
                    "t.txt", 2, "\"km/h\" after the record's values is not read: it is ignored",
                    "trailing-text"},
        caso_avviso{"GradientsOutOfOrder",
                    "pendenza, 0, 1\r\npendenza, 500, 2\r\npendenza, 400, 3\r\n", treno_vuoto,
                    "l.txt", 6,
                    "gradient record at chainage 400 comes after one at 500: records must be in "
                    "ascending chainage",
                    "out-of-order"},
        caso_avviso{"GradientNotAtMultipleOf50", "pendenza, 0, 1\r\npendenza, 475, 2\r\n",
                    treno_vuoto, "l.txt", 5,
                    "gradient chainage 475 is not a multiple of 50; it is taken to the nearest "
                    "cell",
                    "not-multiple-of-50"},
        caso_avviso{"FirstSpeedNotAtZero", "", "[generale]\r\nvelocita, 500, 75\r\n[fine]\r\n",
                    "t.txt", 2,
                    "the first speed limit record is at chainage 500, not 0; the cells before it "
                    "keep the starting value",
                    "first-not-at-zero"},
        caso_avviso{"OverlappingCurves", "curvad1, 100, 300\r\ncurvas1, 300, 100\r\n", treno_vuoto,
                    "l.txt", 5,
                    "curve at chainage 300 starts before the previous curve ends at 400",
                    "curve-overlap"},
        caso_avviso{"OverlappingTunnels", "montagna, 1000, 2000, 1\r\nmontagna, 1900, 2500, 1\r\n",
                    treno_vuoto, "l.txt", 5,
                    "tunnel at chainage 1900 starts before the previous tunnel ends at 2000: it is "
                    "given type 3, and the cells they share are this tunnel's",
                    "tunnel-overlap"},
        caso_avviso{"LineLengthTwice", "", treno_vuoto, "l.txt", 3,
                    "line length given again: this record replaces the one on line 2",
                    "repeated-record",
                    "[generale]\r\nlunghezza percorso, 10000\r\nlunghezza percorso, 12000\r\n"
                    "[profili]\r\n"},
        caso_avviso{"ClockTwice", "",
                    "[generale]\r\norologio, 8, 0, 0\r\nsabbia, 3\r\norologio, 9, 0, 0\r\n"
                    "[fine]\r\n",
                    "t.txt", 4, "clock given again: this record replaces the one on line 2",
                    "repeated-record"},
        caso_avviso{"LastRecordSwallowed", "", "[generale]\r\nsabbia, 300\r\nnumero vetture",
                    "t.txt", 3,
                    "the last item \"numero vetture\" is not read as a record: the file must end "
                    "with a line that is no record, such as \"[fine]\"",
                    "last-record-unread"},
        // A long item is echoed by its start, "\x85" (an ellipsis in Windows-1252) and its
        // length.
        caso_avviso{"LongTextAfterTheValues", "",
                    "[generale]\r\nvelocita, 0, 75 " + std::string(5000, 'k') + "\r\n[fine]\r\n",
                    "t.txt", 2,
                    "\"" + std::string(20, 'k') +
                        "\x85 (5000 characters)\" after the record's values is not read: it is "
                        "ignored",
                    "trailing-text"},
        caso_avviso{"LongLastItem", "",
                    "[generale]\r\nsabbia, 300\r\nnumero vetture" + std::string(41, 'e'), "t.txt",
                    3,
                    "the last item \"numero vetture" + std::string(6, 'e') +
                        "\x85 (55 characters)\" is not read as a record: the file must end "
                        "with a line that is no record, such as \"[fine]\"",
                    "last-record-unread"},
        caso_avviso{"UnitAfterTheLineLength", "", treno_vuoto, "l.txt", 2,
                    "\"km\" after the record's values is not read: it is ignored", "trailing-text",
                    "[generale]\r\nlunghezza percorso, 5 km\r\n[profili]\r\n"},
        caso_avviso{"SInAWordOfACurveKeyword", "curva destra 3, 100, 200\r\n", treno_vuoto, "l.txt",
                    4,
                    "curve keyword \"curva destra 3\" has an \"s\" that is not the hand letter "
                    "right after \"curva\", so the curve turns left; write \"curvas\" for a left "
                    "curve and \"curvad\" for a right one",
                    "curve-hand"},
        caso_avviso{"CurveKeywordWithoutAHand", "curva3, 100, 200\r\n", treno_vuoto, "l.txt", 4,
                    "curve keyword \"curva3\" has no hand letter, so the curve turns right; "
                    "write \"curvas\" for a left curve and \"curvad\" for a right one",
                    "curve-hand"},
        caso_avviso{"CurveKeywordWithAnotherHand", "curvaq3, 100, 200\r\n", treno_vuoto, "l.txt", 4,
                    "curve keyword \"curvaq3\" has no hand letter, so the curve turns right; "
                    "write \"curvas\" for a left curve and \"curvad\" for a right one",
                    "curve-hand"},
        caso_avviso{"SignalBeyondTheLineEnd", "",
                    "[generale]\r\nsegnale, 10500, 1,1,1,0,0,0,0,0,0,0\r\n[fine]\r\n", "t.txt", 2,
                    "signal record at chainage 10500 lies beyond the end of the line (10000 m)",
                    "beyond-line-end"},
        caso_avviso{"StationBeyondTheLineEnd", "",
                    "[generale]\r\nstazione, 12000, 28, 200, 0,0,0, 0,0,0, 0,0,0, 30, 7,0,0, "
                    "X\r\n[fine]\r\n",
                    "t.txt", 2,
                    "station record at chainage 12000 lies beyond the end of the line (10000 m)",
                    "beyond-line-end"},
        caso_avviso{"TrainFileWithoutGeneral", "", "[generali]\r\nsabbia, 3\r\n[fine]\r\n", "t.txt",
                    1,
                    "\"[generali]\" is not \"[generale]\"; did you mean \"[generale]\"? Without a "
                    "\"[generale]\" line nothing of the train file is read, so the train has no "
                    "stations, no braked mass and no clock",
                    "no-general-section"},
        caso_avviso{"TrainFileWithNoHeaderAtAll", "", "sabbia, 3\r\n[fine]\r\n", "t.txt", 0,
                    "the train file has no \"[generale]\" line: nothing of it is read, so the "
                    "train has no stations, no braked mass and no clock",
                    "no-general-section"},
        caso_avviso{"SlowdownEndsBeforeItStarts", "",
                    "[generale]\r\nrallentamento, 5500, 20, -200, 1, 0, 0\r\n[fine]\r\n", "t.txt",
                    2,
                    "slowdown at chainage 5500 has length -200: it ends at 5300 m, before it "
                    "starts; the length is a distance ahead, in metres",
                    "slowdown-backwards"},
        caso_avviso{"DecimalComma", "pendenza, 0, 1\r\npendenza, 1500, 25,5\r\n", treno_vuoto,
                    "l.txt", 5,
                    "\"25,5\" reads as 25 and \"5\" after the record's values is ignored: the "
                    "values are whole numbers, and a comma separates them",
                    "decimal-comma"},
        caso_avviso{"DeparturesGoBackwards", "",
                    "[generale]\r\n" + stazione(1000, 30, "8,0,0", "A") +
                        stazione(3000, 30, "7,50,0", "B") + "[fine]\r\n",
                    "t.txt", 3,
                    "departure 7:50:00 of the station at chainage 3000 comes before the "
                    "departure 8:00:00 of the station before it, at chainage 1000 (line 2)",
                    "timetable-order"},
        caso_avviso{"ArrivalBeforeThePreviousDeparture", "",
                    "[generale]\r\n" + stazione(1000, 30, "8,0,0", "A") +
                        stazione(3000, 30, "8,0,20", "B") + "[fine]\r\n",
                    "t.txt", 3,
                    "arrival 7:59:50 (departure 8:00:20 less the stop of 30 s) of the station at "
                    "chainage 3000 comes before the departure 8:00:00 of the station before it, "
                    "at chainage 1000 (line 2)",
                    "timetable-order"},
        caso_avviso{"ImpossibleClock", "", "[generale]\r\norologio, 25 70 0\r\n[fine]\r\n", "t.txt",
                    2,
                    "clock 25:70:00 is no time of day (hours 0 to 23, minutes and seconds 0 to "
                    "59); it is stored as written",
                    "clock-impossible"},
        caso_avviso{
            "ClockAfterTheFirstDeparture", "",
            "[generale]\r\norologio, 9 0 0\r\n" + stazione(1000, 30, "8,0,0", "A") + "[fine]\r\n",
            "t.txt", 2,
            "the clock starts the run at 9:00:00, after the departure 8:00:00 of the "
            "first station, at chainage 1000 (line 3)",
            "clock-after-departure"},
        caso_avviso{"StationWithoutName", "",
                    "[generale]\r\n" + stazione(1000, 30, "8,0,0", "") + "[fine]\r\n", "t.txt", 2,
                    "the station at chainage 1000 has no name", "station-unnamed"},
        caso_avviso{"TwoStationsWithOneName", "",
                    "[generale]\r\n" + stazione(1000, 30, "8,0,0", "A") +
                        stazione(3000, 30, "8,5,0", "A") + "[fine]\r\n",
                    "t.txt", 3,
                    "the station at chainage 3000 has the name \"A\" of the station at chainage "
                    "1000 (line 2)",
                    "station-name-repeated"},
        caso_avviso{"EmptyTrainFile", "", "", "t.txt", 0,
                    "the train file is empty: the train has no stations, no braked mass and no "
                    "clock",
                    "no-general-section"},
        caso_avviso{"StationMarkOverASignal", "",
                    "[generale]\r\nsegnale, 1150, 1,1,1,0,0,0,0,0,0,0\r\n"
                    "stazione, 1100, 5, 200, 0,0,0, 0,0,0, 0,0,0, 30, 7,0,0, X\r\n[fine]\r\n",
                    "t.txt", 3,
                    "the mark of the station at chainage 1100 replaces the signal at 1150 m "
                    "(line 2) in cell 24",
                    "event-overwritten"},
        caso_avviso{"SignalMarksOverAnotherSignals", "",
                    "[generale]\r\nsegnale, 3000, 1,1,1,0,0,0,0,0,0,0\r\n"
                    "segnale, 3200, 1,1,1,0,0,0,0,0,0,0\r\n[fine]\r\n",
                    "t.txt", 3,
                    "the approach marks of the signal at chainage 3200 replace those of the "
                    "signal at 3000 m (line 2) in cells 59, 57",
                    "event-overwritten"},
        caso_avviso{"StationMarksOverASignals", "",
                    "[generale]\r\nsegnale, 3100, 1,1,1,0,0,0,0,0,0,0\r\n"
                    "stazione, 3000, 12, 200, 0,0,0, 0,0,0, 0,0,0, 30, 7,0,0, X\r\n[fine]\r\n",
                    "t.txt", 3,
                    "the approach marks of the station at chainage 3000 replace those of the "
                    "signal at 3100 m (line 2) in cells 59, 57",
                    "event-overwritten"},
        caso_avviso{"SignalMarksOverAStations", "",
                    "[generale]\r\nstazione, 3000, 12, 200, 0,0,0, 0,0,0, 0,0,0, 30, 7,0,0, "
                    "X\r\nsegnale, 3100, 1,1,1,0,0,0,0,0,0,0\r\n[fine]\r\n",
                    "t.txt", 3,
                    "the approach marks of the signal at chainage 3100 replace those of the "
                    "station at 3000 m (line 2) in cells 59, 57",
                    "event-overwritten"},
        caso_avviso{"SlowdownShorterThanACell", "",
                    "[generale]\r\nrallentamento, 3000, 30, 10, 1, 0, 0\r\n[fine]\r\n", "t.txt", 2,
                    "slowdown at chainage 3000: its start and end fall into the same cell 61 "
                    "(length 10 m): the start board replaces the end board",
                    "event-overwritten"},
        caso_avviso{"SignalValueStoredByItsLowBits", "",
                    "[generale]\r\nsegnale, 3300, 1, 4000, 0,0,0,0,0,0,0,0\r\n[fine]\r\n", "t.txt",
                    2,
                    "signal at chainage 3300: s1 x 10 + d1 = 40000 does not fit 16 bits (-32768 "
                    "to 32767); it is stored by its low bits as -25536",
                    "value-truncated"},
        caso_avviso{"GradientStoredByItsLowBits", "pendenza, 0, 200\r\n", treno_vuoto, "l.txt", 4,
                    "gradient 200 at chainage 0 lies outside -100 to 155 per mille; its cells "
                    "store -56",
                    "value-truncated"},
        caso_avviso{"AdhesionStoredByItsLowBits", "",
                    "[generale]\r\naderenza, 0, 300\r\n[fine]\r\n", "t.txt", 2,
                    "adhesion 300 at chainage 0 does not fit a byte (0 to 255); its cells store "
                    "44",
                    "value-truncated"},
        caso_avviso{"CodeMarkValueStoredByItsLowBits", "",
                    "[generale]\r\nabbattimento, 3000, 40000\r\n[fine]\r\n", "t.txt", 2,
                    "code mark at chainage 3000: value 40000 does not fit 16 bits (-32768 to "
                    "32767); it is stored by its low bits as -25536",
                    "value-truncated"},
        caso_avviso{"ValueOnTheNextLine", "pendenza, 0, 1\r\npendenza, 500\r\n7\r\n", treno_vuoto,
                    "l.txt", 5,
                    "gradient record on line 5 has 1 value; it needs 2; value 2 is taken from "
                    "line 6",
                    "missing-values"},
        caso_avviso{"NameOnTheNextLine", "",
                    "[generale]\r\nstazione, 2000, 28, 200, 0,0,0, 0,0,0, 0,0,0, 30, 7,0,0\r\n"
                    "NOME\r\n[fine]\r\n",
                    "t.txt", 2,
                    "station record on line 2 has 16 values; it needs 17; its station name is "
                    "taken from line 3: \"NOME\"",
                    "missing-values"}),
    [](const testing::TestParamInfo<caso_avviso>& i) { return std::string(i.param.nome); });

// Slips that come with other diagnostics: each is told at its own line, first.
TEST(LoaderWarnings, SlipsAreToldAtTheirOwnLine) {
    // FF FE is the byte-order mark of little-endian UTF-16, in which an ASCII character is its own
    // byte followed by a zero byte.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("[generale]\r\nlunghezza percorso, 1000\r\n[p]\r\n[fine]\r\n"))
        utf16 += std::string{c, '\0'};
    struct caso {
        const char* nome;
        std::string linea, treno;
        // The complete list in order, so a missing, extra or misplaced diagnostic fails the case.
        std::vector<std::string> attese;  // "FILE:LINE NAME" or "FILE:LINE error N"
        std::string primo;                // the first one's message
    };
    // In the first case both signals lie beyond 7 m, yet one beyond-line-end warning is expected,
    // at the first of them. The length warning rests on the record at 6300 m in the train file but
    // still comes first, at the line of the length itself; 7 km would cover that record. In the
    // other two cases no "[generale]" line is recognised in the line file, so error 102 follows
    // the warning that explains why.
    const caso casi[] = {
        {"LineLengthInKilometres",
         "[generale]\r\nlunghezza percorso, 7\r\n[p]\r\n[fine]\r\n",
         "[generale]\r\nsegnale, 3000, 1,1,1,0,0,0,0,0,0,0\r\n"
         "segnale, 6300, 1,1,1,0,0,0,0,0,0,0\r\n[fine]\r\n",
         {"l.txt:2 line-length-unit", "t.txt:2 beyond-line-end"},
         "line length 7 m, but records reach 6300 m: was 7 km meant? The length is in metres "
         "(7000)"},
        {"MisspeltGeneralHeader",
         "[generle]\r\nlunghezza percorso, 1000\r\n[p]\r\n[fine]\r\n",
         treno_vuoto,
         {"l.txt:1 unknown-section", "l.txt:4 error 102"},
         "\"[generle]\" is not \"[generale]\"; did you mean \"[generale]\"? Everything before "
         "\"[generale]\" is skipped."},
        {"LineFileInUtf16",
         utf16,
         treno_vuoto,
         {"l.txt:1 not-text", "l.txt:1 error 102"},
         "the file is UTF-16 (it begins with the byte-order mark FF FE): it is no Windows-1252 "
         "or UTF-8 text, and its records cannot be read; save it as Windows-1252 or UTF-8"},
    };
    for (const caso& c : casi) {
        modello m;
        // No plan is asked for here, unlike in the table test, so these warnings must not depend
        // on it.
        memorizza_dati(m, da_testo("l.txt", c.linea), da_testo("t.txt", c.treno));
        // Turns each diagnostic into the short form of attese, so that a failure prints both lists
        // side by side. Warnings are shown by name and errors by number.
        std::vector<std::string> trovate;
        for (const diagnostica& d : m.diagnostiche)
            trovate.push_back(
                d.file + ":" + std::to_string(d.riga) + " " +
                (d.avviso ? std::string(d.nome) : "error " + std::to_string(d.numero)));
        EXPECT_EQ(trovate, c.attese) << c.nome;
        // The comparison above is not fatal, so an empty list can reach this point and must not be
        // indexed.
        if (!m.diagnostiche.empty()) {
            EXPECT_EQ(m.diagnostiche[0].messaggio, c.primo) << c.nome;
        }
        for (const diagnostica& d : m.diagnostiche) {
            // Errors are passed over, as the list of known names is for warnings.
            if (d.avviso) {
                EXPECT_TRUE(avviso_noto(d.nome)) << d.nome;
            }
        }
    }
}

// The suggestion differs from what was written just in its capitals, so the message has to add
// that the words are case-sensitive; without that it would seem to propose the same keyword again.
TEST(LoaderWarnings, CaseSensitiveGeneralWordsAreExplained) {
    modello m;
    memorizza_dati(m,
                   da_testo("l.txt",
                            "[generale]\r\nlunghezza percorso, 1000\r\n"
                            "PROGRESSIVA chilometrica tre, 0, 0, 0\r\n[p]\r\n[fine]\r\n"),
                   da_testo("t.txt", treno_vuoto));
    // Fatal, because the next check reads the first entry. It also shows that the three values
    // after the unrecognised keyword give no further warning.
    ASSERT_EQ(m.diagnostiche.size(), 1u);
    EXPECT_EQ(m.diagnostiche[0].messaggio,
              "\"PROGRESSIVA chilometrica tre\" is not a keyword; did you mean \"progressiva "
              "chilometrica tre\"? (its words are case-sensitive) The values after it are "
              "ignored.");
}

// None of these lines is followed by values or resembles a keyword, which is what sets them apart
// from a slip: "galleria" with values after it does warn.
TEST(LoaderWarnings, CommentsAndHeadersAreQuiet) {
    modello m;
    memorizza_dati(m,
                   da_testo("l.txt", testa_linea + "questa linea e' un commento\r\n[curve]\r\n"
                                                   "--------\r\n[fine]\r\n"),
                   da_testo("t.txt", treno_vuoto));
    EXPECT_TRUE(m.diagnostiche.empty());
}

TEST(LoaderWarnings, ATunnelTypeTheCloseTunnelRuleReplacesLosesNoBits) {
    // The second tunnel starts 100 m after the first ends: its cells take type 3, so
    // its written type 290 is not stored by its low bits (34), and no warning says so.
    modello m;
    memorizza_dati(
        m,
        da_testo("l.txt", testa_linea + "montagna, 1000, 1200, 1\r\nmontagna, 1300, 1500, "
                                        "300\r\n[fine]\r\n"),
        da_testo("t.txt", treno_vuoto));
    // The streamed message is evaluated just when the check fails, which means the list has an
    // entry, so the index is valid.
    EXPECT_TRUE(m.diagnostiche.empty()) << m.diagnostiche[0].messaggio;
    // Finding type 3 in the cells shows that the replacement took place. Without this check the
    // test would also pass if the second tunnel had been dropped in silence.
    EXPECT_EQ(m.celle[26].galleria, 3);
    // The tunnel event must be written too, so the replaced type does not cost the tunnel its
    // mark.
    EXPECT_EQ(m.celle[29].evento, evento_galleria);
}

// A warning on a good scenario is a fault of the warning: the built-in scenario and
// the generated ones compile without a single diagnostic.
TEST(LoaderWarnings, GoodScenariosGiveNone) {
    // The name labels the failures, since the scenarios share one loop and the same file names.
    struct scenario {
        std::string nome, linea, treno;
    };
    // The built-in scenario is held as rows, which componi_righe joins into the text the loader
    // takes.
    std::vector<scenario> buoni{
        {"built-in", componi_righe(righe_linea()), componi_righe(righe_treno())}};
    // Lengths in kilometres, turned into metres for the generator: 34 gives 34000. The spread
    // covers short and very long lines, so a warning that misfires with distance or with many
    // records has a chance to show.
    for (int32_t km : {34, 340, 1000}) {
        const scenario_generato g = genera_scenario(km * 1000);
        buoni.push_back({g.linea, g.testo_linea, g.testo_treno});
    }
    for (const scenario& b : buoni) {
        modello m;
        m.compila_planimetria = 1;
        // Goes through compila_modello, where the tests above call memorizza_dati directly, so
        // warnings raised elsewhere in the compile count here as well.
        compila_modello(m, 1, da_testo("l.txt", b.linea), da_testo("t.txt", b.treno));
        // Checked apart from the diagnostics, so a scenario that fails to compile is named even if
        // nothing was recorded for it.
        EXPECT_EQ(m.errore_numero, 0) << b.nome;
        // Every diagnostic becomes a failure of its own and the loop goes on, so one run shows all
        // the unwanted warnings of every scenario.
        for (const diagnostica& d : m.diagnostiche) ADD_FAILURE() << b.nome << ": " << d.messaggio;
    }
}

TEST(LoaderWarnings, BoundedDistanceAgreesWithTheWholeOne) {
    // Short words over a small alphabet, so that every kind of edit turns up.
    std::mt19937 caso(16);
    // The generator is captured by reference, so each call moves it on and the next word differs
    // from the last draw.
    auto parola = [&caso] {
        // Lengths run from 0 to 8, so empty words and pairs of very unequal length occur too.
        std::string p(caso() % 9, ' ');
        // Takes one of six characters, the space included. Having "a" and "b" in both cases brings
        // up pairs that differ in capitals alone, which the distance must treat the same way in
        // both functions.
        for (char& c : p) c = "abcAB "[caso() % 6];
        return p;
    };
    for (int n = 0; n < 20000; ++n) {
        const std::string a = parola(), b = parola();
        // The bounded version must give the true distance up to the limit and limite + 1 for
        // anything farther: with a limit of 2, a distance of 2 gives 2 and a distance of 5 gives
        // 3. A limit of 0 thus just tells equal words from different ones.
        for (size_t limite = 0; limite <= 3; ++limite)
            ASSERT_EQ(distanza_entro(a, b, limite), std::min(distanza(a, b), limite + 1))
                << '"' << a << "\" \"" << b << "\" " << limite;
    }
}

TEST(LoaderWarnings, NearestKeyword) {
    // One edit, "s" for "z": the difference in capitals adds nothing to the distance.
    EXPECT_EQ(distanza("pendensa", "PENDENZA"), 1u);
    EXPECT_EQ(parola_vicina("aderensa", parole_treno), "aderenza");
    // The word is two edits from "curva", an "x" for the "a" and an extra "6", and must still be
    // matched to it.
    EXPECT_EQ(parola_vicina("curvx6", parole_profilo_linea), "curva");
    // A word with no keyword near it must give no suggestion; this is why the warning for
    // "galleria" in the table has no "did you mean".
    EXPECT_FALSE(parola_vicina("galleria", parole_profilo_linea));
}

}  // namespace
}  // namespace binario

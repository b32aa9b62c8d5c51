// binario compile and binario check, run as the real executable on small pairs of
// description files in a scratch folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/utf8_paths.h"
#include "test_support.h"

namespace binario {
namespace {

using nlohmann::json;
using test::esegui_binario;
using test::esito_processo;

// The pair that 'binario example' writes. Line name and train code can be told from these names,
// so the tests that use them need no --linea or --treno.
const std::string nome_linea = "Lavena_Torre Alta_linea.txt";
const std::string nome_treno = "Lavena_Torre Alta_A 1-.txt";
// In the order the program prints them: the plan, the table, the cells. Tests refer to them by
// index, and --no-plan leaves out index 0. A sorted listing has them the other way round.
const std::vector<std::string> compilati = {
    "Lavena_Torre Alta_linea.dat", "Lavena_Torre Alta_A 1.sim", "Lavena_Torre Alta_A 1.dat"};

// A short line with nothing on it, to put one record of trouble into.
const std::string linea_breve =
    "[generale]\nlunghezza percorso, 5000\n[pendenze]\npendenza, 0, 0\n[fine]\n";
// A train file with no records; together with linea_breve it compiles without errors or warnings.
const std::string treno_vuoto = "[generale]\n[fine]\n";

// What a file looked like at one moment. The time is kept beside the bytes because a file written
// again with the same content would pass a comparison of bytes alone.
struct stato_file {
    std::string byte;
    std::filesystem::file_time_type modifica;
};

stato_file fotografa(const std::string& percorso) {
    stato_file s;
    s.byte = test::leggi(percorso);
    // The overload with an error code turns a missing file into a test failure that names it,
    // instead of an exception.
    std::error_code ec;
    s.modifica = std::filesystem::last_write_time(path_from_utf8(percorso), ec);
    EXPECT_FALSE(ec) << percorso << ": " << ec.message();
    return s;
}

void uguale(const stato_file& prima, const stato_file& dopo, const std::string& cosa) {
    EXPECT_EQ(prima.byte, dopo.byte) << cosa;
    EXPECT_TRUE(prima.modifica == dopo.modifica) << cosa << ": modified";
}

// Test names from the cases' own names.
struct nome_caso_t {
    // A template, so one object names the cases of several parameter types. Each type needs a
    // member nome, and googletest accepts letters, digits and underscores in it, unique within the
    // suite.
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& p) const {
        return p.param.nome;
    }
};
constexpr nome_caso_t nome_caso;

// Base of all the tests here, the parameterised ones included. googletest makes a new object for
// each test, so each gets its own scratch folder and sees nothing of what another test wrote.
class Compile : public ::testing::Test {
  protected:
    test::cartella_temporanea dir;

    // Inputs go to in and results to out. Several tests expect a listing of the scratch folder to
    // show exactly these two, so another folder made here would break them.
    void SetUp() override {
        std::filesystem::create_directory(dir.file("in"));
        std::filesystem::create_directory(dir.file("out"));
    }

    // Writes the pair in/X_linea.txt, in/X_T-.txt (line "X", train "T").
    void coppia(const std::string& linea, const std::string& treno) {
        // The names alone give line X and train T, so no --linea or --treno is needed. A second
        // call replaces the first pair, which the test on warnings uses to compile two versions
        // under one name.
        test::scrivi(dir.file("in/X_linea.txt"), linea);
        test::scrivi(dir.file("in/X_T-.txt"), treno);
    }

    // Runs binario in the scratch folder, so that paths are given relative to it.
    esito_processo binario(const std::vector<std::string>& argomenti) {
        return esegui_binario(argomenti, dir.percorso());
    }

    // The built-in description files, written by 'binario example' into in/.
    void esempio() { ASSERT_EQ(binario({"example", "in"}).stato, 0); }
};

// Compares compile with the one-shot run, which starts from the same built-in descriptions but
// goes through no files given on the command line. Beyond the bytes it fixes both output streams,
// the listing of out, and that the input files are read without being touched.
TEST_F(Compile, BuiltInFilesCompileToTheOneShotRunsBytesAndStayUntouched) {
    esempio();
    std::filesystem::create_directory(dir.file("run"));
    ASSERT_EQ(binario({"run", "--dir", "run"}).stato, 0);
    // Taken before the compile, so that a rewrite of an input would show in its bytes or its time.
    const stato_file linea = fotografa(dir.file("in/" + nome_linea));
    const stato_file treno = fotografa(dir.file("in/" + nome_treno));

    esito_processo r = binario({"compile", "in/" + nome_linea, "in/" + nome_treno, "--out", "out"});

    EXPECT_EQ(r.stato, 0) << r.err;
    // The whole of standard error: a clean compile prints its summary and nothing else there.
    EXPECT_EQ(r.err, "0 errors, 0 warnings\n");
    EXPECT_EQ(r.out,
              "out/" + compilati[0] + "\nout/" + compilati[1] + "\nout/" + compilati[2] + "\n");
    for (const std::string& f : compilati)
        EXPECT_EQ(test::leggi(dir.file("out/" + f)), test::leggi(dir.file("run/" + f))) << f;
    // Sorted by name: "A 1.dat", "A 1.sim", "linea.dat", which is compilati from its end to its
    // start.
    EXPECT_EQ(test::elenco(dir.file("out")),
              std::vector<std::string>({compilati[2], compilati[1], compilati[0]}));
    uguale(linea, fotografa(dir.file("in/" + nome_linea)), "line file");
    uguale(treno, fotografa(dir.file("in/" + nome_treno)), "train file");
    // Nothing may be added next to the inputs either.
    EXPECT_EQ(test::elenco(dir.file("in")), std::vector<std::string>({nome_treno, nome_linea}));
}

TEST_F(Compile, OutDefaultsToTheCurrentFolderAndKeepsTheFolderAsGiven) {
    esempio();
    esito_processo r = binario({"compile", "in/" + nome_linea, "in/" + nome_treno});
    EXPECT_EQ(r.stato, 0) << r.err;
    // Without --out the paths are printed with "./" in front, as the folder "." would give.
    EXPECT_EQ(r.out, "./" + compilati[0] + "\n./" + compilati[1] + "\n./" + compilati[2] + "\n");
    for (const std::string& f : compilati) EXPECT_TRUE(test::esiste(dir.file(f))) << f;

    // A slash at the end of the folder is not doubled in the printed paths. --no-plan takes
    // compilati[0] out of the list.
    esito_processo barra =
        binario({"compile", "in/" + nome_linea, "in/" + nome_treno, "--out", "out/", "--no-plan"});
    EXPECT_EQ(barra.stato, 0) << barra.err;
    EXPECT_EQ(barra.out, "out/" + compilati[1] + "\nout/" + compilati[2] + "\n");
}

TEST_F(Compile, CheckWritesNothingAndReportsTheSameState) {
    esempio();
    esito_processo r = binario({"check", "in/" + nome_linea, "in/" + nome_treno, "--json"});
    EXPECT_EQ(r.stato, 0) << r.err;
    EXPECT_EQ(r.err, "0 errors, 0 warnings\n");
    json j = json::parse(r.out);
    EXPECT_EQ(j["errore_numero"], 0);
    // A cell covers 50 m, and the line is extended by 7000 m past its length. The built-in length
    // of 34100 gives 34100 + 7000 = 41100 m, and 41100 / 50 = 822 cells.
    EXPECT_EQ(j["ultima_cella"], 822);
    EXPECT_EQ(j["lunghezza_estesa"], 41100);
    EXPECT_TRUE(j["stopped"].is_null());
    EXPECT_EQ(j["files"], json::array());
    EXPECT_EQ(j["diagnostics"], json::array());
    // check must leave the scratch folder as it was: the two folders from SetUp, nothing in out,
    // and the two inputs in in.
    EXPECT_EQ(test::elenco(dir.percorso()), std::vector<std::string>({"in", "out"}));
    EXPECT_TRUE(test::elenco(dir.file("out")).empty());
    EXPECT_EQ(test::elenco(dir.file("in")).size(), 2u);
}

// One fault per pair of files: the diagnostic line as printed, its JSON fields, and
// whether --incomplete still writes the (incomplete) compiled files. Without it a
// compile with a fault writes nothing.
struct caso_errore {
    // Becomes part of the test's name through nome_caso, so it has to be a valid and unique test
    // name.
    const char* nome;
    std::string linea;  // nullopt-like: empty means "no line file at all"
    // Empty means no train file, as for linea.
    std::string treno;
    // The whole diagnostic line on standard error, without its line break.
    std::string riga_attesa;
    int numero;
    // The chainage in metres; nullopt means the JSON must have null there.
    std::optional<int> progressiva;
    const char* file;  // nullptr: no source file
    int riga;          // 0: none
    bool scritti;      // written with --incomplete
    // 1 for a fault in the description. The cases with a missing file set 74, which marks an input
    // that could not be read.
    int stato = 1;     // exit status
};

std::string treno_stazione(const std::string& stazioni) {
    return "[generale]\n[stazioni]\n" + stazioni + "[fine]\n";
}

// E1 is one metre over its limit. E15 has (5000 + 7000) / 50 = 240 cells, ending at 12000, and
// 12050 lies past them. In E16, 1000 and 1010 both fall into cell 21 (1000 / 50 + 1). In E22
// platforms 200 m long are centred on the station: the first ends at 1100, the second starts at
// 1400, 300 m later where 350 are needed. In E12 the signals take cells 54 to 56, the whole
// window. The table uses linea_breve and treno_vuoto, so it must stay below them.
const std::vector<caso_errore> casi_errore = {
    {"E101_NoLineFile", "", treno_vuoto,
     "in/X_linea.txt: error 101: the line description file does not exist", 101, std::nullopt,
     "in/X_linea.txt", 0, false, 74},
    {"E102_NoGeneralSection", "no general section\nhere\n", treno_vuoto,
     "in/X_linea.txt:2: error 102: the line file has no \"[generale]\" section followed by "
     "records",
     102, std::nullopt, "in/X_linea.txt", 2, false},
    {"E1_LineTooLong", "[generale]\nlunghezza percorso, 1000001\n[fine]\n", treno_vuoto,
     "in/X_linea.txt:2: error 1: line length 1000001 is above the limit of 1000000 m", 1,
     std::nullopt, "in/X_linea.txt", 2, false},
    {"E15_GradientPastTheLastCell",
     "[generale]\nlunghezza percorso, 5000\n[pendenze]\npendenza, 0, 0\npendenza, 12050, 5\n"
     "[fine]\n",
     treno_vuoto,
     "in/X_linea.txt:5: error 15: gradient record at chainage 12050 lies beyond the last cell "
     "240 (line length + 7000 m); the rest of the file is not read",
     15, 12050, "in/X_linea.txt", 5, true},
    {"E8_StationChainage", linea_breve,
     treno_stazione("stazione, 1025, 12, 200, 0,0,0, 0,0,0, 0,0,0, 30, 7,0,0, A\n"),
     "in/X_T-.txt:3: error 8: station chainage 1025 is not a multiple of 50", 8, 1025,
     "in/X_T-.txt", 3, true},
    {"E9_PlatformLength", linea_breve,
     treno_stazione("stazione, 1000, 12, 250, 0,0,0, 0,0,0, 0,0,0, 30, 7,0,0, A\n"),
     "in/X_T-.txt:3: error 9: station platform length 250 is not a multiple of 100", 9, 1000,
     "in/X_T-.txt", 3, true},
    {"E22_StationsTooClose", linea_breve,
     treno_stazione("stazione, 1000, 12, 200, 0,0,0, 0,0,0, 0,0,0, 30, 7,0,0, A\n"
                    "stazione, 1500, 12, 200, 0,0,0, 0,0,0, 0,0,0, 30, 7,0,0, B\n"),
     "in/X_T-.txt:4: error 22: station at chainage 1500: platform start 1400 is less than 350 m "
     "after the previous platform end 1100",
     22, 1500, "in/X_T-.txt", 4, true},
    {"E16_SignalOnATakenCell", linea_breve,
     "[generale]\n[segnali]\nsegnale, 1000, 1,1,1,0,0,0,0,0,0,0\n"
     "segnale, 1010, 1,1,1,0,0,0,0,0,0,0\n[fine]\n",
     "in/X_T-.txt:4: error 16: signal at chainage 1010: cell 21 is already taken by the signal "
     "at 1000 m (line 3)",
     16, 1010, "in/X_T-.txt", 4, true},
    {"E25_NoTrainFile", linea_breve, "",
     "in/X_T-.txt: error 25: the train description file does not exist", 25, std::nullopt,
     "in/X_T-.txt", 0, false, 74},
    {"E25_SandTooLarge", linea_breve, "[generale]\nsabbia, 40000\n[fine]\n",
     "in/X_T-.txt:2: error 25: sand 40000 does not fit 16 bits (-32768 to 32767)", 25, std::nullopt,
     "in/X_T-.txt", 2, true},
    {"E2_KilometrePostReference",
     "[generale]\nlunghezza percorso, 5000\nprogressiva chilometrica uno, 1010, 0, 0\n[fine]\n",
     treno_vuoto, "error 2: kilometre-post reference (1010, 0) is not a multiple of 50", 2,
     std::nullopt, nullptr, 0, true},
    {"E12_PlacementWindowFull", linea_breve,
     "[generale]\n[segnali]\nsegnale, 2650, 1,1,1,0,0,0,0,0,0,0\n"
     "segnale, 2700, 1,1,1,0,0,0,0,0,0,0\nsegnale, 2750, 1,1,1,0,0,0,0,0,0,0\n"
     "[rallentamenti]\nrallentamento, 3000, 30, 100, 1, 1, 0\n[fine]\n",
     "chainage 3050: error 12: slowdown start in cell 61: cells 56 to 54 are all taken", 12, 3050,
     nullptr, 0, true},
};

class CompileFault : public Compile, public ::testing::WithParamInterface<caso_errore> {};

// Runs each faulty pair twice into a folder that already holds an older set, first without
// --incomplete and then with it. Status, diagnostic line and JSON must agree in both runs; what
// differs is whether files are written.
TEST_P(CompileFault, PrintsTheLineFillsTheJsonAndWritesOnlyWhenAskedTo) {
    const caso_errore& c = GetParam();
    // An empty text means the file is not made at all, which is how the missing-file cases come
    // about.
    if (!c.linea.empty()) test::scrivi(dir.file("in/X_linea.txt"), c.linea);
    if (!c.treno.empty()) test::scrivi(dir.file("in/X_T-.txt"), c.treno);
    const std::vector<std::string> vecchi = {"out/X_linea.dat", "out/X_T.sim", "out/X_T.dat"};
    // Planted under the very names the compile would write, so that a file replaced in spite of
    // the fault is noticed.
    for (const std::string& f : vecchi) test::scrivi(dir.file(f), "a good set's " + f);
    std::vector<stato_file> prima;
    for (const std::string& f : vecchi) prima.push_back(fotografa(dir.file(f)));

    // The order matters: the run without --incomplete must leave the old set alone, so the
    // snapshots in prima still hold when the second run starts.
    for (const bool incompleto : {false, true}) {
        SCOPED_TRACE(incompleto ? "--incomplete" : "without --incomplete");
        std::vector<std::string> argomenti = {"compile", "in/X_linea.txt", "in/X_T-.txt", "--out",
                                              "out",     "--json"};
        if (incompleto) argomenti.push_back("--incomplete");
        esito_processo r = binario(argomenti);

        EXPECT_EQ(r.stato, c.stato) << r.err;
        // The line break at the end makes sure the diagnostic stops there and has no further text.
        EXPECT_NE(r.err.find(c.riga_attesa + "\n"), std::string::npos) << r.err;
        // A record past the last cell also lies past the line's end, which warns; signals
        // in three cells in a row (error 12) write over each other's approach marks.
        const bool avviso = c.numero == 15 || c.numero == 12;
        EXPECT_NE(r.err.find(avviso ? "1 error, 1 warning\n" : "1 error, 0 warnings\n"),
                  std::string::npos)
            << r.err;
        // Some faults, such as 101, 102 and 1, leave nothing to write even when --incomplete asks
        // for it.
        const bool scritti = incompleto && c.scritti;
        EXPECT_NE(
            r.err.find(scritti ? "the scenario is incomplete" : "no compiled file was written"),
            std::string::npos)
            << r.err;

        json j = json::parse(r.out);
        EXPECT_EQ(j["errore_numero"], c.numero);
        EXPECT_TRUE(j["stopped"].is_null());
        // ASSERT, because back() must not be called on an empty array.
        ASSERT_EQ(j["diagnostics"].size(), avviso ? 2u : 1u) << j.dump(2);
        // Where there is a warning as well, it comes first and the error is the last entry.
        const json& d = j["diagnostics"].back();
        EXPECT_EQ(d["severity"], "error");
        EXPECT_EQ(d["numero"], c.numero);
        // A default json() is null, so a value the case does not have must appear as null and not
        // as 0 or an empty string.
        EXPECT_EQ(d["progressiva"], c.progressiva ? json(*c.progressiva) : json());
        EXPECT_EQ(d["file"], c.file ? json(c.file) : json());
        EXPECT_EQ(d["line"], c.riga ? json(c.riga) : json());
        if (c.progressiva) {
            EXPECT_EQ(j["errore_progressiva"], *c.progressiva);
        }

        EXPECT_EQ(j["files"].size(), scritti ? 3u : 0u);
        // Three in either case, the planted files or their replacements, so a leftover temporary
        // file would be counted.
        EXPECT_EQ(test::elenco(dir.file("out")).size(), 3u);
        // The paths in the JSON are relative to the folder the program ran in, which is the
        // scratch folder.
        for (const json& f : j["files"]) EXPECT_TRUE(test::esiste(dir.file(f.get<std::string>())));
        // Bytes and times are compared with the older set when nothing was to be written; after a
        // successful --incomplete the files are new ones.
        if (!scritti)
            for (size_t i = 0; i < vecchi.size(); ++i)
                uguale(prima[i], fotografa(dir.file(vecchi[i])), vecchi[i]);
    }
}

// nome_caso gives names such as
// Errors/CompileFault.PrintsTheLineFillsTheJsonAndWritesOnlyWhenAskedTo/E8_StationChainage, so a
// single case can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Errors, CompileFault, ::testing::ValuesIn(casi_errore), nome_caso);

// A record in cell 1 takes a slot the stamps need: the compile stops and nothing
// of the folder changes.
struct caso_arresto {
    const char* nome;
    std::string segnale;
    int numero;
    // The text that follows "error N: " in the diagnostic.
    std::string spiegazione;
};

class CompileStop : public Compile, public ::testing::WithParamInterface<caso_arresto> {};

// A stop differs from a fault: the status is 2 instead of 1, and "stopped" in the JSON holds the
// error's number where the faults above have null. check must end with the same status though it
// has no files to write.
TEST_P(CompileStop, ExitsTwoAndLeavesTheOldFilesAlone) {
    const caso_arresto& c = GetParam();
    coppia(linea_breve, "[generale]\n[segnali]\n" + c.segnale + "\n[fine]\n");
    // An older set under the names of the new one, compared by content after the run.
    for (const char* f : {"out/X_linea.dat", "out/X_T.sim", "out/X_T.dat"})
        test::scrivi(dir.file(f), std::string("old ") + f);

    esito_processo r =
        binario({"compile", "in/X_linea.txt", "in/X_T-.txt", "--out", "out", "--json"});

    EXPECT_EQ(r.stato, 2) << r.err;
    const std::string numero = std::to_string(c.numero);
    // The stop names the record that caused it, at its file and line.
    EXPECT_NE(r.err.find("in/X_T-.txt:3: error " + numero + ": " + c.spiegazione),
              std::string::npos)
        << r.err;
    // The stop also prints this message on a line of its own, with a blank in front of "Errore".
    EXPECT_NE(r.err.find("\n Errore n. " + numero + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("stopped by error " + numero + "; no compiled file was written"),
              std::string::npos)
        << r.err;
    json j = json::parse(r.out);
    EXPECT_EQ(j["stopped"], c.numero);
    EXPECT_EQ(j["files"], json::array());
    // The stop is the last diagnostic, as nothing is compiled after it.
    EXPECT_EQ(j["diagnostics"].back()["numero"], c.numero);
    for (const char* f : {"out/X_linea.dat", "out/X_T.sim", "out/X_T.dat"})
        EXPECT_EQ(test::leggi(dir.file(f)), std::string("old ") + f);

    esito_processo controllo = binario({"check", "in/X_linea.txt", "in/X_T-.txt"});
    EXPECT_EQ(controllo.stato, 2);
}

// Chainage 0 falls into cell 0 / 50 + 1 = 1. The two records differ in one value, 5 against 0 as
// the third after the name: the first ends in error 1250 with dato1 = 50, the second in 1251 with
// dato2 = 10.
INSTANTIATE_TEST_SUITE_P(
    Stops, CompileStop,
    ::testing::Values(caso_arresto{"Marker1250", "segnale, 0, 1,5,1,0,0,0,0,0,0,0", 1250,
                                   "the signal at 0 m falls into cell 1, the first 50 m of the "
                                   "line, and puts dato1 = 50 there"},
                      caso_arresto{"Code1251", "segnale, 0, 1,0,1,0,0,0,0,0,0,0", 1251,
                                   "the signal at 0 m falls into cell 1, the first 50 m of the "
                                   "line, and puts dato2 = 10 there"}),
    nome_caso);

// Command lines that cannot be run: exit 64, a message that says why, nothing written.
struct caso_uso {
    const char* nome;
    // The full command line after the program's name, the command included.
    std::vector<std::string> argomenti;
    // A part of standard error that must appear; the usage cases do not compare the whole text.
    std::string messaggio;
};

class CompileUsage : public Compile, public ::testing::WithParamInterface<caso_uso> {};

// The description files are valid, so what is wrong lies in the command line alone. Besides the
// status and the message, the test makes sure that no folder or file was made before the command
// line was refused.
TEST_P(CompileUsage, ExitsSixtyFourAndWritesNothing) {
    coppia(linea_breve, treno_vuoto);
    // A valid line file whose name does not end in _linea.txt, for the cases in which the line
    // name cannot be told.
    test::scrivi(dir.file("in/line.txt"), linea_breve);
    // Has the name of the table that line X and train T would compile to. One case also gives it
    // as the train file, to see that an input is never replaced by an output.
    test::scrivi(dir.file("out/X_T.sim"), "a user's file");
    const stato_file prima = fotografa(dir.file("out/X_T.sim"));

    esito_processo r = binario(GetParam().argomenti);

    EXPECT_EQ(r.stato, 64) << r.err;
    EXPECT_NE(r.err.find(GetParam().messaggio), std::string::npos) << r.err;
    EXPECT_EQ(test::elenco(dir.file("out")), std::vector<std::string>({"X_T.sim"}));
    // Shows that 'nowhere' was not made for the case with the missing parent.
    EXPECT_EQ(test::elenco(dir.percorso()), std::vector<std::string>({"in", "out"}));
    uguale(prima, fotografa(dir.file("out/X_T.sim")), "out/X_T.sim");
}

// With --linea Y the train file would have to start with "Y_", so the code cannot be taken from
// X_T-.txt. The bytes E2 86 92 are one arrow in UTF-8, a character Windows-1252 does not have. In
// the last case line X comes from the file name and train T from the option, and the table
// out/X_T.sim is then the file given as TRAIN.
INSTANTIATE_TEST_SUITE_P(
    Usage, CompileUsage,
    ::testing::Values(
        caso_uso{"NoArguments", {"compile"}, "LINE is required"},
        caso_uso{"OnlyTheLineFile", {"compile", "in/X_linea.txt"}, "TRAIN is required"},
        caso_uso{"UnknownOption", {"compile", "in/X_linea.txt", "in/X_T-.txt", "--fast"}, "--fast"},
        caso_uso{
            "CheckHasNoOut", {"check", "in/X_linea.txt", "in/X_T-.txt", "--out", "out"}, "--out"},
        caso_uso{"LineNameNotInTheFileName",
                 {"compile", "in/line.txt", "in/X_T-.txt", "--out", "out"},
                 "binario compile: cannot tell the line name from 'line.txt': the file name does "
                 "not end in '_linea.txt'; give the line name with --linea NAME"},
        caso_uso{"TrainCodeNotInTheFileName",
                 {"check", "in/line.txt", "in/X_T-.txt", "--linea", "Y"},
                 "binario check: cannot tell the train code from 'X_T-.txt': the file name does "
                 "not have the form 'Y_CODE-.txt'; give the train code with --treno CODE"},
        caso_uso{"OutFolderAndItsParentMissing",
                 {"compile", "in/X_linea.txt", "in/X_T-.txt", "--out", "nowhere/deeper"},
                 "binario compile: the output folder 'nowhere/deeper' does not exist or is not "
                 "a folder"},
        caso_uso{"NameWithASlash",
                 {"compile", "in/X_linea.txt", "in/X_T-.txt", "--treno", "a/b", "--out", "out"},
                 "the train code 'a/b' contains '/'"},
        caso_uso{"NameOutsideWindows1252",
                 {"compile", "in/X_linea.txt", "in/X_T-.txt", "--linea", "X\xE2\x86\x92", "--treno",
                  "T", "--out", "out"},
                 "has a character that Windows-1252 cannot hold"},
        caso_uso{"NoWarningsWithWerror",
                 {"check", "in/X_linea.txt", "in/X_T-.txt", "--no-warnings", "--werror"},
                 "excludes"},
        caso_uso{"OutputWouldReplaceAnInput",
                 {"compile", "in/X_linea.txt", "out/X_T.sim", "--treno", "T", "--out", "out"},
                 "the compiled file 'out/X_T.sim' would replace the input file 'out/X_T.sim'"}),
    nome_caso);

// Neither file name follows the pattern, so both options are needed. The name lives in two
// encodings: UTF-8 in the command line and the file names, Windows-1252 inside the table.
TEST_F(Compile, NamesFromOptionsNameTheFilesAndGoIntoTheTableInWindows1252) {
    test::scrivi(dir.file("in/line.txt"), linea_breve);
    test::scrivi(dir.file("in/train.txt"), treno_vuoto);

    esito_processo r = binario({"compile", "in/line.txt", "in/train.txt", "--linea", "Citt\xC3\xA0",
                                "--treno", "R 7", "--out", "out"});

    EXPECT_EQ(r.stato, 0) << r.err;
    EXPECT_EQ(test::elenco(dir.file("out")),
              std::vector<std::string>(
                  {"Citt\xC3\xA0_R 7.dat", "Citt\xC3\xA0_R 7.sim", "Citt\xC3\xA0_linea.dat"}));
    const std::string tabella = test::leggi(dir.file("out/Citt\xC3\xA0_R 7.sim"));
    // The à is C3 A0 in UTF-8 and the single byte E0 in Windows-1252, so the name takes 5 bytes in
    // the table, and the 5 in front of it counts those. The length argument 2 is needed because a
    // zero byte would otherwise end the literal.
    EXPECT_NE(tabella.find(std::string("\x05\x00", 2) + "Citt\xE0"), std::string::npos);
    EXPECT_EQ(tabella.find("Citt\xC3\xA0"), std::string::npos);
}

TEST_F(Compile, NoPlanLeavesAnExistingPlanFileAndWritesTheSameTableAndCells) {
    esempio();
    // Holds a complete compile of the same inputs, to compare the table and the cells with.
    std::filesystem::create_directory(dir.file("full"));
    ASSERT_EQ(binario({"compile", "in/" + nome_linea, "in/" + nome_treno, "--out", "full"}).stato,
              0);
    // An existing plan must survive --no-plan untouched, its time included; it is neither
    // rewritten nor removed.
    test::scrivi(dir.file("out/" + compilati[0]), "an older plan");
    const stato_file piano = fotografa(dir.file("out/" + compilati[0]));

    esito_processo r = binario(
        {"compile", "in/" + nome_linea, "in/" + nome_treno, "--out", "out", "--no-plan", "--json"});

    EXPECT_EQ(r.stato, 0) << r.err;
    uguale(piano, fotografa(dir.file("out/" + compilati[0])), "plan file");
    // Two plain strings in braces become a JSON array; an object would need pairs.
    EXPECT_EQ(json::parse(r.out)["files"], json({"out/" + compilati[1], "out/" + compilati[2]}));
    // Starts at 1 to leave out the plan.
    for (size_t i = 1; i < compilati.size(); ++i)
        EXPECT_EQ(test::leggi(dir.file("out/" + compilati[i])),
                  test::leggi(dir.file("full/" + compilati[i])))
            << compilati[i];
}

// A description file that does not exist or cannot be read: exit 74, the file and the
// system's reason named, nothing written (not even with --incomplete), and check
// says the same.
TEST_F(Compile, UnreadableInputIsAnInputOutputFailureWithTheSystemsReason) {
    coppia(linea_breve, treno_vuoto);
    // Folders with the names of description files: they exist, so the failure comes from reading
    // them and not from looking them up.
    std::filesystem::create_directory(dir.file("in/D_linea.txt"));
    std::filesystem::create_directory(dir.file("in/D_T-.txt"));
#ifndef _WIN32
    // Windows makes links only for administrators, and has no permission bits.
    std::filesystem::create_symlink("L_T-.txt", dir.file("in/L_T-.txt"));
    // Written first and stripped of its permissions afterwards; the other way round the write
    // itself would be refused.
    test::scrivi(dir.file("in/P_T-.txt"), treno_vuoto);
    ::chmod(dir.file("in/P_T-.txt").c_str(), 0);
#endif
    for (const char* f : {"out/X_linea.dat", "out/X_T.sim", "out/X_T.dat"})
        test::scrivi(dir.file(f), std::string("old ") + f);

    struct caso {
        const char* nome;
        std::vector<std::string> file;  // LINE TRAIN and any option
        // The message as compile prints it, ending in nessuno. For check that ending is cut off
        // further down.
        std::string messaggio;
        std::string diagnostica;  // the model's line for it, if any
        bool compilato = true;    // false: the names cannot be told, nothing is compiled
    };
    // The ending that compile alone adds, since check writes no compiled files in the first place.
    const std::string nessuno = "; no compiled file was written";
    // The first case has two folders as input, and the message names the line file. Where the
    // train file's name does not begin with the name of the line, as with D_T-.txt beside
    // X_linea.txt, --treno supplies the code so that the run gets as far as reading. The case
    // without it, X_T.txt, must report both the missing file and the code that cannot be told.
    const caso casi[] = {
        {"line file is a folder",
         {"in/D_linea.txt", "in/D_T-.txt"},
         "cannot read 'in/D_linea.txt': Is a directory" + nessuno,
         "in/D_linea.txt: error 25: "},
        {"train file is a folder",
         {"in/X_linea.txt", "in/D_T-.txt", "--treno", "T"},
         "cannot read 'in/D_T-.txt': Is a directory" + nessuno,
         ""},
        {"line file missing",
         {"in/Y_linea.txt", "in/X_T-.txt", "--treno", "T"},
         "cannot read 'in/Y_linea.txt': No such file or directory" + nessuno,
         "in/Y_linea.txt: error 101: the line description file does not exist"},
        {"train file name misspelt",
         {"in/X_linea.txt", "in/X_T -.txt", "--treno", "T"},
         "cannot read 'in/X_T -.txt': No such file or directory" + nessuno,
         "in/X_T -.txt: error 25: the train description file does not exist"},
        {"train file missing, and its name gives no code",
         {"in/X_linea.txt", "in/X_T.txt"},
         "cannot read 'in/X_T.txt': No such file or directory" + nessuno,
         "",
         false},
        {"link to itself",
         {"in/X_linea.txt", "in/L_T-.txt", "--treno", "T"},
         "cannot read 'in/L_T-.txt': Too many levels of symbolic links" + nessuno,
         ""},
        {"no permission",
         {"in/X_linea.txt", "in/P_T-.txt", "--treno", "T"},
         "cannot read 'in/P_T-.txt': Permission denied" + nessuno,
         ""},
    };
    for (const caso& c : casi) {
        SCOPED_TRACE(c.nome);
#ifdef _WIN32
        // These two cases need the link and the permission bits that are set up above on other
        // systems.
        if (std::string(c.nome) == "no permission" || std::string(c.nome) == "link to itself")
            continue;
#else
        // The superuser reads a file without permission all the same.
        if (std::string(c.nome) == "no permission" && ::geteuid() == 0) continue;
#endif
        // Three runs for each case: compile, compile with --incomplete, and check, which does not
        // have that option.
        for (const char* comando : {"compile", "check"})
            for (const bool incompleto : {false, true}) {
                if (incompleto && std::string(comando) == "check") continue;
                std::vector<std::string> a = {comando};
                a.insert(a.end(), c.file.begin(), c.file.end());
                // --json is given to compile alone, so standard output is parsed for that command
                // and not for check.
                if (std::string(comando) == "compile")
                    a.insert(a.end(), {"--out", "out", "--json"});
                if (incompleto) a.push_back("--incomplete");
                esito_processo r = binario(a);
                EXPECT_EQ(r.stato, 74) << comando << r.err;
                // Puts the command's name in front and takes the ending nessuno off for check. The
                // line break at the end makes sure that nothing follows the system's reason.
                const std::string atteso =
                    "binario " + std::string(comando) + ": " +
                    (std::string(comando) == "compile"
                         ? c.messaggio
                         : c.messaggio.substr(0, c.messaggio.size() - nessuno.size())) +
                    "\n";
                EXPECT_NE(r.err.find(atteso), std::string::npos) << r.err;
                if (!c.diagnostica.empty()) {
                    EXPECT_NE(r.err.find(c.diagnostica), std::string::npos) << r.err;
                }
                // With no train code there is nothing to compile under, so standard output stays
                // empty even with --json, and parsing it would throw.
                if (!c.compilato) {
                    EXPECT_NE(r.err.find("cannot tell the train code from 'X_T.txt'"),
                              std::string::npos)
                        << r.err;
                    EXPECT_EQ(r.out, "");
                } else if (std::string(comando) == "compile") {
                    EXPECT_EQ(json::parse(r.out)["files"], json::array());
                }
                // Checked after each run, so the run that damaged an old file is the one that
                // fails.
                for (const char* f : {"out/X_linea.dat", "out/X_T.sim", "out/X_T.dat"})
                    EXPECT_EQ(test::leggi(dir.file(f)), std::string("old ") + f);
                EXPECT_EQ(test::elenco(dir.file("out")).size(), 3u);
            }
    }
}

// All or nothing on output: the plan could be written, the table cannot, and so the old plan has
// to stay. The error keeps the same status as an unreadable input.
TEST_F(Compile, OutputThatCannotBeWrittenIsAnInputOutputFailure) {
    coppia(linea_breve, treno_vuoto);
    test::scrivi(dir.file("out/X_linea.dat"), "old plan");
    // A folder stands where the table should go, so no file can take that name.
    std::filesystem::create_directory(dir.file("out/X_T.sim"));

    esito_processo r =
        binario({"compile", "in/X_linea.txt", "in/X_T-.txt", "--out", "out", "--json"});

    EXPECT_EQ(r.stato, 74) << r.err;
    EXPECT_NE(r.err.find("binario compile: cannot write 'out/X_T.sim': Is a directory; no "
                         "compiled file was written, and the files already in 'out' are "
                         "unchanged"),
              std::string::npos)
        << r.err;
    json j = json::parse(r.out);
    EXPECT_EQ(j["files"], json::array());
    // With --json the reason is in the JSON too, for programs that do not read standard error.
    EXPECT_TRUE(j["io_error"].is_string());
    EXPECT_EQ(test::leggi(dir.file("out/X_linea.dat")), "old plan");
    // The blocked folder and the old plan, and no temporary file from the failed attempt.
    EXPECT_EQ(test::elenco(dir.file("out")), std::vector<std::string>({"X_T.sim", "X_linea.dat"}));
}

TEST_F(Compile, AWarningIsReportedButChangesNeitherStatusNorBytes) {
    // The reference version, without the misspelt record.
    const std::string senza =
        "[generale]\nlunghezza percorso, 5000\n[pendenze]\npendenza, 0, 0\n"
        "pendenza, 200, 5\n[fine]\n";
    const std::string con =
        "[generale]\nlunghezza percorso, 5000\n[pendenze]\npendenza, 0, 0\n"
        "pendensa, 100, 7\npendenza, 200, 5\n[fine]\n";
    std::filesystem::create_directory(dir.file("clean"));
    // Compiled under the same names as the version with the warning, so no difference in the
    // output can come from the names.
    coppia(senza, treno_vuoto);
    ASSERT_EQ(binario({"compile", "in/X_linea.txt", "in/X_T-.txt", "--out", "clean"}).stato, 0);
    coppia(con, treno_vuoto);

    esito_processo r =
        binario({"compile", "in/X_linea.txt", "in/X_T-.txt", "--out", "out", "--json"});

    EXPECT_EQ(r.stato, 0) << r.err;
    EXPECT_NE(r.err.find("in/X_linea.txt:5: warning: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("pendensa"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("0 errors, 1 warning\n"), std::string::npos) << r.err;
    json j = json::parse(r.out);
    ASSERT_EQ(j["diagnostics"].size(), 1u);
    EXPECT_EQ(j["diagnostics"][0]["severity"], "warning");
    // Warnings have no error number; the field is null.
    EXPECT_TRUE(j["diagnostics"][0]["numero"].is_null());
    EXPECT_EQ(j["diagnostics"][0]["line"], 5);
    for (const char* f : {"X_linea.dat", "X_T.sim", "X_T.dat"})
        EXPECT_EQ(test::leggi(dir.file(std::string("out/") + f)),
                  test::leggi(dir.file(std::string("clean/") + f)))
            << f;

    esito_processo nascosti =
        binario({"check", "in/X_linea.txt", "in/X_T-.txt", "--no-warnings", "--json"});
    EXPECT_EQ(nascosti.stato, 0);
    // --no-warnings takes the warning out of the count as well as out of the list.
    EXPECT_EQ(nascosti.err, "0 errors, 0 warnings\n");
    EXPECT_EQ(json::parse(nascosti.out)["diagnostics"], json::array());

    esito_processo severo = binario({"check", "in/X_linea.txt", "in/X_T-.txt", "--werror"});
    EXPECT_EQ(severo.stato, 1);
    // --werror changes the status to 1 but not the summary, which still counts a warning and no
    // error.
    EXPECT_NE(severo.err.find("0 errors, 1 warning\n"), std::string::npos) << severo.err;
    EXPECT_NE(severo.err.find("1 warning counts as an error (--werror)"), std::string::npos)
        << severo.err;
}

// --werror makes a warning an error for the files too: nothing is written unless
// --incomplete, which writes the same bytes as a compile without --werror.
TEST_F(Compile, WithWerrorAWarningWritesNothingUnlessIncomplete) {
    // One misspelt record and otherwise valid input, so the status of 1 below can come from
    // --werror alone.
    coppia(
        "[generale]\nlunghezza percorso, 5000\n[pendenze]\npendenza, 0, 0\n"
        "pendensa, 100, 7\npendenza, 200, 5\n[fine]\n",
        treno_vuoto);
    std::filesystem::create_directory(dir.file("plain"));
    // The reference files, compiled without --werror, where the same warning leaves the status at
    // 0.
    ASSERT_EQ(binario({"compile", "in/X_linea.txt", "in/X_T-.txt", "--out", "plain"}).stato, 0);
    const std::vector<std::string> set = {"X_linea.dat", "X_T.sim", "X_T.dat"};
    for (const std::string& f : set) test::scrivi(dir.file("out/" + f), "old " + f);

    esito_processo severo =
        binario({"compile", "in/X_linea.txt", "in/X_T-.txt", "--out", "out", "--werror"});
    EXPECT_EQ(severo.stato, 1) << severo.err;
    // No path is printed, since standard output lists the files that were written.
    EXPECT_EQ(severo.out, "");
    EXPECT_NE(severo.err.find("binario compile: 1 warning counts as an error (--werror); no "
                              "compiled file was written, and the files already in 'out' are "
                              "unchanged\n"),
              std::string::npos)
        << severo.err;
    for (const std::string& f : set) EXPECT_EQ(test::leggi(dir.file("out/" + f)), "old " + f);

    esito_processo scritto = binario(
        {"compile", "in/X_linea.txt", "in/X_T-.txt", "--out", "out", "--werror", "--incomplete"});
    // The files are written, but the status stays 1, so a script still sees that the warning
    // counted.
    EXPECT_EQ(scritto.stato, 1) << scritto.err;
    EXPECT_EQ(scritto.out, "out/X_linea.dat\nout/X_T.sim\nout/X_T.dat\n");
    for (const std::string& f : set)
        EXPECT_EQ(test::leggi(dir.file("out/" + f)), test::leggi(dir.file("plain/" + f))) << f;
}

// E8 is è in Windows-1252, and C3 A8 is the same letter in UTF-8. The misspelt word is quoted in
// the warning, so it has to be converted on its way to the JSON and to standard error.
TEST_F(Compile, Windows1252BytesReachTheJsonAsUtf8) {
    coppia(
        "[generale]\nlunghezza percorso, 5000\n[pendenze]\npendenza, 0, 0\n"
        "pendenz\xE8, 100, 7\n[fine]\n",
        treno_vuoto);

    esito_processo r = binario({"check", "in/X_linea.txt", "in/X_T-.txt", "--json"});

    ASSERT_EQ(r.stato, 0) << r.err;
    json j = json::parse(r.out);  // throws on bytes that are not UTF-8
    ASSERT_EQ(j["diagnostics"].size(), 1u);
    EXPECT_NE(j["diagnostics"][0]["message"].get<std::string>().find("pendenz\xC3\xA8"),
              std::string::npos);
    EXPECT_NE(r.err.find("pendenz\xC3\xA8"), std::string::npos) << r.err;
}

TEST_F(Compile, HelpOfEachCommandShowsAnExample) {
    for (const char* comando : {"compile", "check"}) {
        esito_processo r = binario({comando, "--help"});
        EXPECT_EQ(r.stato, 0) << comando;
        EXPECT_NE(r.out.find(std::string("Example: binario ") + comando), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("Exit status:"), std::string::npos) << r.out;
    }
}

// --json is written a diagnostic at a time; the text must stay what one dump(2) of
// the whole object gives, so programs that read it see no change. Parsing keeps the
// members' order, and writing it again must give the same bytes.
TEST_F(Compile, JsonIsLaidOutAsOneDumpOfTheWholeObject) {
    // Made to warn in several ways: a setting given three times, a misspelt record, and a byte
    // outside ASCII after a value.
    const std::string molti =
        "[generale]\nlunghezza percorso, 5000\nsfondo uno, 1\nsfondo uno, 2\nsfondo uno, 3\n"
        "[pendenze]\npendenza, 0, 0\npendensa, 100, 7\npendenza, 200, 5 \xE8\n[fine]\n";
    coppia(molti, treno_vuoto);
    // The runs cover a full list, an empty one, a compile that names its files, and a train file
    // X_U-.txt that does not exist, so the layout is checked with an error in it too.
    for (const std::vector<std::string>& a : std::vector<std::vector<std::string>>{
             {"check", "in/X_linea.txt", "in/X_T-.txt", "--json", "--max-diagnostics", "0"},
             {"check", "in/X_linea.txt", "in/X_T-.txt", "--json", "--no-warnings"},
             {"compile", "in/X_linea.txt", "in/X_T-.txt", "--out", "out", "--json"},
             {"check", "in/X_linea.txt", "in/X_U-.txt", "--json"}}) {
        const esito_processo r = binario(a);
        // ordered_json keeps the members as they were read. The plain json type sorts them by
        // name, and writing it again would give another order.
        const auto j = nlohmann::ordered_json::parse(r.out);
        EXPECT_EQ(r.out, j.dump(2) + "\n") << a.back();
    }
    const auto j = json::parse(
        binario({"check", "in/X_linea.txt", "in/X_T-.txt", "--json", "--max-diagnostics", "0"})
            .out);
    // 0 as the limit does not mean none: all four diagnostics are listed.
    EXPECT_EQ(j["diagnostics"].size(), 4u) << j.dump(2);
}

// Memory that runs out ends the run with a message and exit status 70, not an abort.
// A million warnings need some 300 MB; the address space here is 100 MB.
TEST_F(Compile, MemoryThatRunsOutEndsWithAMessageAndStatusSeventy) {
#if defined(_WIN32)
    GTEST_SKIP() << "no ulimit on Windows";
#elif BINARIO_SOTTO_SANITIZER
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#else
    std::string linea = "[generale]\nlunghezza percorso, 5000\n";
    // 300000 lines of 14 bytes are about 4.2 MB of input, far below the limit on its own; it is
    // the diagnostics, one for each repeated setting, that use up the memory.
    for (int i = 0; i < 300000; ++i) linea += "sfondo uno, 1\n";
    coppia(linea + "[fine]\n", treno_vuoto);
    // ulimit counts in units of 1024 bytes. After sh -c the next argument becomes $0, here the
    // program, and the rest become "$@". exec replaces the shell, so the limit holds for binario
    // and the status that comes back is its own.
    const esito_processo r = test::esegui_binario_con(
        {"sh", "-c", "ulimit -v 100000 && exec \"$0\" \"$@\""},
        {"check", "in/X_linea.txt", "in/X_T-.txt", "--json", "--max-diagnostics", "0"},
        dir.percorso());
    // Shows just the first 500 bytes on failure, as standard error may hold a very long list of
    // warnings.
    EXPECT_EQ(r.stato, 70) << r.err.substr(0, 500);
    EXPECT_NE(r.err.find("binario: out of memory"), std::string::npos) << r.err.substr(0, 500);
#endif
}

}  // namespace
}  // namespace binario

// The options the commands share: -o/--out and the output folder made when
// missing, --quiet, --warnings-as-errors and --color.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace binario {
namespace {

// A scenario whose only diagnostic is a warning: "km" after the sand value.
struct scenario_con_avviso {
    // Each input and output path in the tests is built from this folder, so a scenario object has
    // to stay alive while the program runs on its files.
    test::cartella_temporanea dir;
    scenario_con_avviso() {
        test::scrivi(dir.file("X_linea.txt"),
                     "[generale]\r\nlunghezza percorso, 5000\r\n[p]\r\n[fine]\r\n");
        test::scrivi(dir.file("X_T-.txt"), "[generale]\r\nsabbia, 300 km\r\n[fine]\r\n");
    }
    // Puts the command first, then the two input files, then the options: con("check",
    // {"--quiet"}) yields check, X_linea.txt, X_T-.txt, --quiet. The options are thus read after
    // the positional arguments.
    std::vector<std::string> con(const std::string& comando, std::vector<std::string> altri) const {
        std::vector<std::string> a{comando, dir.file("X_linea.txt"), dir.file("X_T-.txt")};
        a.insert(a.end(), altri.begin(), altri.end());
        return a;
    }
};

TEST(CommandOptions, WarningsAsErrorsQuietAndColour) {
    const scenario_con_avviso s;
    struct caso {
        std::vector<std::string> opzioni;
        int stato;
        std::string contiene;  // in standard error; empty: nothing printed there
        // Rows that leave this out still check something: their standard error must hold no escape
        // character.
        bool colore = false;   // escape sequences present
    };
    // The status is 0 while the warning stays a warning, 1 once it counts as an error and 64 when
    // an option's value is rejected. Naming event-overwritten leaves this trailing-text warning
    // alone, hence 0. With --json, even --color=always must give plain text.
    const caso casi[] = {
        {{}, 0, "warning: \"km\" after the record's values"},
        {{"--warnings-as-errors"}, 1, "1 warning counts as an error"},
        {{"--warnings-as-errors=trailing-text"}, 1, "counts as an error (--warnings-as-errors)"},
        {{"--warnings-as-errors=event-overwritten"}, 0, "0 errors, 1 warning"},
        {{"--warnings-as-errors=no-such-warning"}, 64, "no warning is named 'no-such-warning'"},
        {{"--werror"}, 1, "(--werror)"},
        {{"--quiet"}, 0, ""},
        {{"--color=always"}, 0, "\x1b[01;35mwarning\x1b[0m", true},
        {{"--color=always", "--json"}, 0, "warning:"},
        {{"--color=auto"}, 0, "warning:"},  // standard error is no terminal here
        {{"--color=sometimes"}, 64, "--color"},
    };
    for (const caso& c : casi) {
        const test::esito_processo r = test::esegui_binario(s.con("check", c.opzioni));
        std::string nome;
        for (const std::string& o : c.opzioni) nome += o + " ";
        EXPECT_EQ(r.stato, c.stato) << nome << r.err;
        // An empty string is found in any text, so a search would pass whatever was printed;
        // silence needs an exact comparison.
        if (c.contiene.empty())
            EXPECT_EQ(r.err, "") << nome;
        else
            EXPECT_NE(r.err.find(c.contiene), std::string::npos) << nome << r.err;
        EXPECT_EQ(r.err.find('\x1b') != std::string::npos, c.colore) << nome << r.err;
    }
}

TEST(CommandOptions, OutputFolderIsMadeWhenItsParentExists) {
    const scenario_con_avviso s;
    const test::esito_processo compilato =
        test::esegui_binario(s.con("compile", {"-o", s.dir.file("new")}));
    EXPECT_EQ(compilato.stato, 0) << compilato.err;
    // The whole listing is compared, so an extra, missing or differently ordered name fails.
    EXPECT_EQ(test::elenco(s.dir.file("new")),
              (std::vector<std::string>{"X_T.dat", "X_T.sim", "X_linea.dat"}));
    // Only the last folder of the path may be created: with "a" missing, "a/b" is refused and "a"
    // must not be left behind.
    EXPECT_EQ(test::esegui_binario(s.con("compile", {"--out", s.dir.file("a/b")})).stato, 64);
    EXPECT_FALSE(test::esiste(s.dir.file("a")));

    // The example command takes its folder either as a plain argument or through -o, with two
    // entries written both ways.
    EXPECT_EQ(test::esegui_binario({"example", s.dir.file("ex")}).stato, 0);
    EXPECT_EQ(test::elenco(s.dir.file("ex")).size(), 2u);
    EXPECT_EQ(test::esegui_binario({"example", "-o", s.dir.file("ex2")}).stato, 0);
    EXPECT_EQ(test::elenco(s.dir.file("ex2")).size(), 2u);
    const test::esito_processo senza_genitore =
        test::esegui_binario({"example", "--out", s.dir.file("x/y")});
    EXPECT_EQ(senza_genitore.stato, 64);
    EXPECT_NE(senza_genitore.err.find("does not exist, nor does the folder"), std::string::npos)
        << senza_genitore.err;
    EXPECT_FALSE(test::esiste(s.dir.file("x")));
}

}  // namespace
}  // namespace binario

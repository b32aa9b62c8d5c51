// The console examples of README.md and docs/*.md tell the truth: every ```console
// block with a "$ binario ..." line is run, in order, in one folder per document,
// and each command must print what the block shows after it.
//
// The rules of an example block:
//  - "$ " starts a command; the lines up to the next command are what it prints,
//    standard error first, then standard output (as on a terminal for binario,
//    which writes its report to standard error and the files it wrote, or the
//    listing asked for, to standard output);
//  - a line "..." stands for any number of lines left out, none included;
//  - besides binario, the blocks may use "mkdir DIR", "ls DIR" and "echo $?".
// Edits the prose describes between two blocks are made by the table below, at
// the block they come before.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace binario {
namespace {

struct comando {
    std::string riga;                 // as written after "$ "
    std::vector<std::string> attese;  // the lines it prints
};

struct blocco {
    int numero = 0;  // among the document's blocks that are run, from 1
    std::vector<comando> comandi;
};

std::vector<blocco> blocchi_di(const std::string& testo) {
    std::vector<blocco> blocchi;
    std::istringstream in(testo);
    bool dentro = false;
    blocco b;
    for (std::string riga; std::getline(in, riga);) {
        if (!riga.empty() && riga.back() == '\r') riga.pop_back();
        if (!dentro) {
            dentro = riga == "```console";
            b = blocco{};
            continue;
        }
        if (riga.rfind("```", 0) == 0) {
            dentro = false;
            bool binario = false;
            for (const comando& c : b.comandi) binario |= c.riga.rfind("binario ", 0) == 0;
            if (binario) {
                b.numero = static_cast<int>(blocchi.size()) + 1;
                blocchi.push_back(b);
            }
            continue;
        }
        if (riga.rfind("$ ", 0) == 0)
            b.comandi.push_back({riga.substr(2), {}});
        else if (!b.comandi.empty())
            b.comandi.back().attese.push_back(riga);
    }
    return blocchi;
}

// Words of a command line as a shell splits them: blanks, and double quotes.
std::vector<std::string> parole(const std::string& riga) {
    std::vector<std::string> p;
    std::string w;
    bool virgolette = false, in_parola = false;
    for (char c : riga) {
        if (c == '"') {
            virgolette = !virgolette;
            in_parola = true;
        } else if (c == ' ' && !virgolette) {
            if (in_parola) p.push_back(w);
            w.clear();
            in_parola = false;
        } else {
            w += c;
            in_parola = true;
        }
    }
    if (in_parola) p.push_back(w);
    return p;
}

std::vector<std::string> righe(const std::string& testo) {
    std::vector<std::string> r;
    std::istringstream in(testo);
    for (std::string riga; std::getline(in, riga);) r.push_back(riga);
    return r;
}

// Whether `stampate` matches `attese`, where a line "..." stands for any lines.
bool combacia(const std::vector<std::string>& attese, size_t a,
              const std::vector<std::string>& stampate, size_t s) {
    if (a == attese.size()) return s == stampate.size();
    if (attese[a] == "...") {
        for (size_t k = s; k <= stampate.size(); ++k)
            if (combacia(attese, a + 1, stampate, k)) return true;
        return false;
    }
    return s < stampate.size() && stampate[s] == attese[a] &&
           combacia(attese, a + 1, stampate, s + 1);
}

std::string unite(const std::vector<std::string>& r) {
    std::string t;
    for (const std::string& x : r) t += x + "\n";
    return t;
}

// A description file's lines, edited in place as the prose says.
void modifica(const std::string& percorso,
              const std::function<void(std::vector<std::string>&)>& f) {
    std::vector<std::string> r = righe(test::leggi(percorso));
    f(r);
    test::scrivi(percorso, unite(r));
}

void sostituisci_in(std::string& riga, const std::string& da, const std::string& a) {
    const size_t p = riga.find(da);
    ASSERT_NE(p, std::string::npos) << riga;
    riga.replace(p, da.size(), a);
}

using modifiche = std::map<int, std::function<void(const std::string& cartella)>>;

// README.md: the walkthrough of "Writing your own scenario".
modifiche modifiche_readme() {
    const std::string treno = "my_line/Lavena_Torre Alta_R 5-.txt";
    return {
        {2,
         [treno](const std::string& c) {
             // The train file renamed for a train "R 5", a signal added at 13010 m after
             // the one at 13000 m (line 50), and "velocita" mistyped on line 34.
             std::filesystem::rename(c + "/my_line/Lavena_Torre Alta_A 1-.txt", c + "/" + treno);
             modifica(c + "/" + treno, [](std::vector<std::string>& r) {
                 ASSERT_GE(r.size(), 51u);
                 sostituisci_in(r[33], "velocita", "velocta");
                 r.insert(r.begin() + 50, "segnale,   13010,   1, 5, 1,  0, 0,    0,  0,0,0, 0\r");
             });
         }},
        {3,
         [treno](const std::string& c) {
             // The signal moved to 13300 m and the keyword corrected.
             modifica(c + "/" + treno, [](std::vector<std::string>& r) {
                 sostituisci_in(r[33], "velocta", "velocita");
                 sostituisci_in(r[50], "13010", "13300");
             });
         }},
    };
}

void esegui_documento(const std::string& nome, const modifiche& prima_del_blocco) {
    const std::vector<blocco> blocchi = blocchi_di(test::leggi(BINARIO_SOURCE_DIR "/" + nome));
    test::cartella_temporanea dir;
    int ultimo_stato = 0;
    for (const blocco& b : blocchi) {
        if (auto m = prima_del_blocco.find(b.numero); m != prima_del_blocco.end())
            m->second(dir.percorso());
        for (const comando& c : b.comandi) {
            const std::vector<std::string> w = parole(c.riga);
            ASSERT_FALSE(w.empty());
            std::vector<std::string> stampate;
            if (w[0] == "binario") {
                const test::esito_processo e = test::esegui_binario(
                    std::vector<std::string>(w.begin() + 1, w.end()), dir.percorso());
                stampate = righe(e.err + e.out);
                ultimo_stato = e.stato;
            } else if (w[0] == "mkdir" && w.size() == 2) {
                ultimo_stato = test::crea_cartella(dir.file(w[1])) ? 0 : 1;
            } else if (w[0] == "ls" && w.size() == 2) {
                stampate = test::elenco(dir.file(w[1]));
                ultimo_stato = 0;
            } else if (c.riga == "echo $?") {
                stampate = {std::to_string(ultimo_stato)};
            } else {
                ADD_FAILURE() << nome << ": block " << b.numero << ": no way to run \"" << c.riga
                              << "\"";
                continue;
            }
            EXPECT_TRUE(combacia(c.attese, 0, stampate, 0))
                << nome << ", block " << b.numero << ": $ " << c.riga << "\nshown:\n"
                << unite(c.attese) << "printed:\n"
                << unite(stampate);
        }
    }
}

TEST(DocumentExamples, ReadmeConsoleExamplesPrintWhatTheyShow) {
    esegui_documento("README.md", modifiche_readme());
}

// The other documents have no edits between their blocks; a document that gets
// some adds its table above.
TEST(DocumentExamples, DocsConsoleExamplesPrintWhatTheyShow) {
    for (const auto& f : std::filesystem::directory_iterator(BINARIO_SOURCE_DIR "/docs"))
        if (f.path().extension() == ".md")
            esegui_documento("docs/" + f.path().filename().string(), {});
}

TEST(DocumentExamples, ElidedLinesMatchAnyNumberOfLines) {
    EXPECT_TRUE(combacia({"a", "...", "d"}, 0, {"a", "b", "c", "d"}, 0));
    EXPECT_TRUE(combacia({"a", "...", "d"}, 0, {"a", "d"}, 0));
    EXPECT_FALSE(combacia({"a", "...", "d"}, 0, {"a", "b"}, 0));
    EXPECT_FALSE(combacia({"a", "b"}, 0, {"a", "b", "c"}, 0));
    EXPECT_EQ(parole("binario check \"a b/x.txt\" y"),
              (std::vector<std::string>{"binario", "check", "a b/x.txt", "y"}));
}

}  // namespace
}  // namespace binario

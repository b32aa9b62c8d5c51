// Nothing that is not Binario's own is touched: writers refuse targets that are
// not regular files, recovery refuses journals it cannot prove its own, pairs of
// description files are one set, readers never see a set half-replaced, a
// recovery that cannot bring a whole set back says so, and a set is synced in
// an order that a power loss cannot turn into a mix.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/file_names.h"
#include "common/text_file_writer.h"
#include "content/builtin_line.h"
#include "content/builtin_train.h"
#include "file_set/file_replace.h"
#include "file_set/set_journal.h"
#include "platform/utf8_paths.h"
#include "service/compile_service.h"
#include "test_support.h"

namespace binario {
namespace {

using test::cartella_temporanea;

const std::string linea = "Lavena_Torre Alta";
const std::string treno = "A 1";
const std::string file_linea = nome_file_linea(linea);
const std::string file_treno = nome_file_treno(linea, treno);
const std::vector<std::string> nomi_set = {nome_file_piano(linea), nome_file_tabella(linea, treno),
                                           nome_file_celle(linea, treno)};

#ifndef _WIN32
bool strace_presente() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string opzioni = std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
    ::setenv("ASAN_OPTIONS", opzioni.c_str(), 1);
    return std::system("strace -V >/dev/null 2>&1") == 0;
}
#endif
#ifdef _WIN32
#define SENZA_STRACE_SALTA() GTEST_SKIP() << "strace is a Linux tool"
#define SENZA_FIFO_SALTA() GTEST_SKIP() << "FIFOs and symbolic links are POSIX things"
#else
#define SENZA_STRACE_SALTA() \
    if (!strace_presente()) GTEST_SKIP() << "strace is not installed"
#define SENZA_FIFO_SALTA() (void)0
#endif

// The built-in scenario's description files in a folder, and a second scenario
// (another line length) under the same names, so that two compiles differ.
struct sorgenti {
    cartella_temporanea a, b;
    sorgenti() {
        test::scrivi(a.file(file_linea), componi_righe(righe_linea()));
        test::scrivi(b.file(file_linea), "[generale]\r\nlunghezza percorso, 60000\r\n[fine]\r\n");
        for (auto* c : {&a, &b}) test::scrivi(c->file(file_treno), componi_righe(righe_treno()));
    }
    static std::vector<std::string> compile(const cartella_temporanea& da, const std::string& out) {
        return {"compile", da.file(file_linea), da.file(file_treno), "--out", out};
    }
};

[[maybe_unused]] std::map<std::string, std::string> leggi_tutti(const std::string& cartella) {
    std::map<std::string, std::string> m;
    for (const std::string& n : test::elenco(cartella)) m[n] = test::leggi(cartella + "/" + n);
    return m;
}

// What a writer leaves besides the files: names starting with a dot.
[[maybe_unused]] std::vector<std::string> avanzi(const std::string& cartella) {
    std::vector<std::string> v;
    for (const std::string& f : test::elenco(cartella))
        if (f[0] == '.') v.push_back(f);
    return v;
}

#ifndef _WIN32
bool e_fifo(const std::string& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}
#endif

// Every writer, given a FIFO, a link to a device or a folder where one of its
// files goes: exit 74 naming it, the thing left as it was, no other file of the
// command's written or replaced, nothing left behind.
TEST(ForeignFiles, WritersReplaceOnlyRegularFiles) {
    SENZA_FIFO_SALTA();
#ifndef _WIN32
    sorgenti s;
    cartella_temporanea compilati;
    ASSERT_EQ(test::esegui_binario(sorgenti::compile(s.a, compilati.percorso())).stato, 0);
    struct caso {
        const char* comando;
        std::string bersaglio;  // the file name the thing stands at
        std::function<std::vector<std::string>(const std::string& dir)> argomenti;
    };
    const std::vector<caso> casi = {
        {"render -o", "pic.svg",
         [&](const std::string& d) {
             return std::vector<std::string>{"render", s.a.file(file_linea), s.a.file(file_treno),
                                             "-o", d + "/pic.svg"};
         }},
        {"render --compiled -o", "pic.svg",
         [&](const std::string& d) {
             return std::vector<std::string>{"render", "--compiled", compilati.percorso(), "-o",
                                             d + "/pic.svg"};
         }},
        {"example --force", file_treno,
         [](const std::string& d) {
             return std::vector<std::string>{"example", d, "--force"};
         }},
        {"decompile --force", file_treno,
         [&](const std::string& d) {
             return std::vector<std::string>{"decompile", compilati.percorso(), "-o", d, "--force"};
         }},
        {"run", nome_file_scheda(linea, treno),
         [](const std::string& d) {
             return std::vector<std::string>{"run", "--dir", d};
         }},
        {"compile", nomi_set[2], [&](const std::string& d) { return sorgenti::compile(s.a, d); }},
    };
    for (const caso& c : casi) {
        for (const char* cosa : {"fifo", "device link", "folder"}) {
            SCOPED_TRACE(std::string(c.comando) + ", a " + cosa);
            cartella_temporanea out;
            const std::string p = out.file(c.bersaglio);
            // An author's file beside it, which a set would replace.
            test::scrivi(out.file(file_linea), "an author's line");
            if (std::string(cosa) == "fifo")
                ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
            else if (std::string(cosa) == "device link")
                std::filesystem::create_symlink("/dev/null", path_from_utf8(p));
            else
                ASSERT_TRUE(test::crea_cartella(p));
            const auto prima = test::elenco(out.percorso());
            const auto r = test::esegui_binario(c.argomenti(out.percorso()));
            EXPECT_EQ(r.stato, 74) << r.err;
            EXPECT_NE(r.err.find(c.bersaglio), std::string::npos) << r.err;
            EXPECT_NE(
                r.err.find(std::string(cosa) == "folder" ? "directory" : "not a regular file"),
                std::string::npos)
                << r.err;
            EXPECT_EQ(test::elenco(out.percorso()), prima);
            EXPECT_EQ(test::leggi(out.file(file_linea)), "an author's line");
            if (std::string(cosa) == "fifo") {
                EXPECT_TRUE(e_fifo(p));
            } else if (std::string(cosa) == "device link") {
                EXPECT_TRUE(std::filesystem::is_symlink(path_from_utf8(p)));
            }
        }
    }
    // Standard output is still '-'.
    const auto r = test::esegui_binario({"render", "--compiled", compilati.percorso(), "-o", "-"});
    EXPECT_EQ(r.stato, 0) << r.err;
    EXPECT_NE(r.out.find("<svg"), std::string::npos);
#endif
}

// A journal planted by someone else in a shared folder: recover, and any writer
// there, refuse it, say why, and rename or remove nothing.
TEST(ForeignFiles, PlantedJournalsAreRefused) {
    SENZA_FIFO_SALTA();
#ifndef _WIN32
    const auto tmp = [](const std::string& n) {
        return "." + n + std::string(marca_temporaneo) + "0123456789abcdef";
    };
    struct caso {
        const char* come;
        std::function<void(const cartella_temporanea&)> pianta;
        const char* motivo;
    };
    const std::vector<caso> casi = {
        {"a link to a journal",
         [&](const cartella_temporanea& c) {
             test::scrivi(c.file("elsewhere"),
                          serializza_giornale({{"victim", tmp("victim"), tmp("victim")}}));
             std::filesystem::create_symlink("elsewhere", path_from_utf8(c.file(nome_giornale)));
         },
         "symbolic link"},
        {"another user's journal",
         [&](const cartella_temporanea& c) {
             test::scrivi(c.file(nome_giornale),
                          serializza_giornale({{"victim", tmp("victim"), tmp("victim")}}));
             if (::chown(c.file(nome_giornale).c_str(), 65534, 65534) != 0)
                 GTEST_SKIP() << "cannot give a file to another user here";
         },
         "another user"},
        {"an entry naming a file that is no temporary of its target",
         [&](const cartella_temporanea& c) {
             test::scrivi(c.file(nome_giornale),
                          serializza_giornale({{"victim", tmp("victim"), "attacker.txt"}}));
         },
         "not a journal"},
        {"an entry whose second name is a link",
         [&](const cartella_temporanea& c) {
             std::filesystem::create_symlink("attacker.txt", path_from_utf8(c.file(tmp("victim"))));
             test::scrivi(c.file(nome_giornale),
                          serializza_giornale({{"victim", tmp("other"), tmp("victim")}}));
         },
         "not a journal"},
    };
    sorgenti s;
    for (const caso& c : casi) {
        SCOPED_TRACE(c.come);
        for (bool con_recover : {true, false}) {
            cartella_temporanea out;
            test::scrivi(out.file("victim"), "the victim's file");
            test::scrivi(out.file("attacker.txt"), "the attacker's file");
            c.pianta(out);
            if (testing::Test::IsSkipped()) return;
            const auto prima = leggi_tutti(out.percorso());
            const auto r = test::esegui_binario(
                con_recover ? std::vector<std::string>{"recover", out.percorso()}
                            : sorgenti::compile(s.a, out.percorso()));
            EXPECT_EQ(r.stato, 74) << r.err;
            EXPECT_NE(r.err.find(c.motivo), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(nome_giornale), std::string::npos) << r.err;
            EXPECT_EQ(leggi_tutti(out.percorso()), prima);
        }
    }
#endif
}

// Example and decompile replace their two files as one set: when the second
// cannot go in, the author's first file is back, and the command says so.
TEST(ForeignFiles, PairsAreReplacedWhole) {
    SENZA_STRACE_SALTA();
#ifndef _WIN32
    sorgenti s;
    cartella_temporanea compilati;
    ASSERT_EQ(test::esegui_binario(sorgenti::compile(s.a, compilati.percorso())).stato, 0);
    for (const char* comando : {"example", "decompile"}) {
        SCOPED_TRACE(comando);
        cartella_temporanea out;
        test::scrivi(out.file(file_linea), "an author's line");
        test::scrivi(out.file(file_treno), "an author's train");
        const auto prima = leggi_tutti(out.percorso());
        const std::vector<std::string> argomenti =
            std::string(comando) == "example"
                ? std::vector<std::string>{"example", out.percorso(), "--force"}
                : std::vector<std::string>{"decompile", compilati.percorso(), "-o", out.percorso(),
                                           "--force"};
        // Renames: the journal's, the line file's, then the train file's, refused.
        const auto r =
            test::esegui_binario_con({"strace", "-f", "-o", "/dev/null", "-e", "trace=rename", "-e",
                                      "inject=rename:error=EIO:when=3"},
                                     argomenti);
        EXPECT_EQ(r.stato, 74) << r.err;
        EXPECT_NE(r.err.find(file_treno), std::string::npos) << r.err;
        EXPECT_EQ(leggi_tutti(out.percorso()), prima);
        // Once the disk is sound, both go in.
        const auto bene = test::esegui_binario(argomenti);
        EXPECT_EQ(bene.stato, 0) << bene.err;
        EXPECT_NE(test::leggi(out.file(file_linea)), "an author's line");
        EXPECT_NE(test::leggi(out.file(file_treno)), "an author's train");
        EXPECT_TRUE(avanzi(out.percorso()).empty());
    }
#endif
}

// A reader started while a writer is between its renames waits for it, then
// reads the new set whole: never the new plan with the old table and cells.
TEST(ForeignFiles, ReadersNeverSeeAMixedSet) {
    sorgenti s;
    // What each reader gives for the old set and for the new one.
    struct lettore {
        const char* nome;
        std::function<std::vector<std::string>(const std::string& dir, const std::string& dove)>
            argomenti;
        std::string uscita;  // a file or folder under `dove`
    };
    const std::vector<lettore> lettori = {
        {"render --compiled",
         [](const std::string& d, const std::string& dove) {
             return std::vector<std::string>{"render", "--compiled", d, "-o", dove + "/pic.svg"};
         },
         "pic.svg"},
        {"decompile",
         [](const std::string& d, const std::string& dove) {
             return std::vector<std::string>{"decompile", d, "-o", dove + "/back"};
         },
         "back/" + file_linea},
    };
    cartella_temporanea nuovo;
    ASSERT_EQ(test::esegui_binario(sorgenti::compile(s.b, nuovo.percorso())).stato, 0);
    for (const lettore& l : lettori) {
        SCOPED_TRACE(l.nome);
        cartella_temporanea atteso_qui;
        const auto atteso =
            test::esegui_binario(l.argomenti(nuovo.percorso(), atteso_qui.percorso()));
        ASSERT_EQ(atteso.stato, 0) << atteso.err;

        cartella_temporanea out, letto;
        ASSERT_EQ(test::esegui_binario(sorgenti::compile(s.a, out.percorso())).stato, 0);
        // This process compiles the second scenario into it, held after the plan's rename.
        std::unique_ptr<test::processo_binario> lettore_avviato;
        bool atteso_il_writer = false;
        int rinomine = 0;
        file_ops ops = system_file_ops();
        ops.rename = [&](const char* da, const char* a) {
            const int r = system_file_ops().rename(da, a);
            if (++rinomine == 2) {
                lettore_avviato = std::make_unique<test::processo_binario>(
                    std::vector<std::string>{}, l.argomenti(out.percorso(), letto.percorso()));
                std::this_thread::sleep_for(std::chrono::milliseconds(700));
                atteso_il_writer = lettore_avviato->in_corso();
            }
            return r;
        };
        compile_request r;
        r.line_file = {s.b.file(file_linea), file_linea, {}};
        r.train_file = {s.b.file(file_treno), file_treno, {}};
        r.output_folder = out.percorso();
        r.ops = &ops;
        const compile_result esito = compile_scenario(r);
        EXPECT_FALSE(esito.failed_with(compile_fault::kind::write_failed));
        ASSERT_TRUE(lettore_avviato);
        EXPECT_TRUE(atteso_il_writer) << "the reader did not wait for the writer";
        EXPECT_EQ(lettore_avviato->attendi(), 0);
        EXPECT_EQ(test::leggi(letto.file(l.uscita)), test::leggi(atteso_qui.file(l.uscita)));
    }
}

// Every command that reads a compiled set from a folder waits while a writer
// holds the folder, and reads once it lets go.
TEST(ForeignFiles, EveryReaderOfAFolderWaitsForItsWriter) {
    sorgenti s;
    cartella_temporanea compilati, uscite;
    ASSERT_EQ(test::esegui_binario(sorgenti::compile(s.a, compilati.percorso())).stato, 0);
    const std::string d = compilati.percorso(), u = uscite.percorso();
    const std::vector<std::vector<std::string>> lettori = {
        {"render", "--compiled", d, "-o", u + "/pic.svg"},
        {"view", "--compiled", d, "-o", u + "/page.html"},
        {"decompile", d, "-o", u + "/back"},
        {"timetable", d},
        {"inspect", d + "/" + nomi_set[1]},
    };
    for (const std::vector<std::string>& argomenti : lettori) {
        SCOPED_TRACE(argomenti[0]);
        std::unique_ptr<test::processo_binario> lettore;
        {
            const std::unique_ptr<blocco_cartella> scrittore = prendi_cartella(d);
            lettore =
                std::make_unique<test::processo_binario>(std::vector<std::string>{}, argomenti);
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            EXPECT_TRUE(lettore->in_corso()) << "it read while the writer held the folder";
        }
        EXPECT_EQ(lettore->attendi(), 0);
    }
}

// A compile killed between its renames, then the kept old plan removed as
// clutter: recover cannot bring the old set back, says which file, keeps the
// journal and fails; the readers go on warning.
TEST(ForeignFiles, RecoverThatCannotRestoreAWholeSetSaysSo) {
    SENZA_STRACE_SALTA();
#ifndef _WIN32
    sorgenti s;
    cartella_temporanea out;
    ASSERT_EQ(test::esegui_binario(sorgenti::compile(s.a, out.percorso())).stato, 0);
    // Renames: the journal's, the plan's, then killed at the table's.
    const auto ucciso =
        test::esegui_binario_con({"strace", "-f", "-o", "/dev/null", "-e", "trace=rename", "-e",
                                  "inject=rename:signal=SIGKILL:when=3"},
                                 sorgenti::compile(s.b, out.percorso()));
    ASSERT_NE(ucciso.stato, 0);
    ASSERT_TRUE(test::esiste(out.file(nome_giornale)));
    int tolti = 0;
    for (const std::string& n : avanzi(out.percorso()))
        if (bersaglio_del_temporaneo(n) == nomi_set[0] &&
            std::filesystem::hard_link_count(path_from_utf8(out.file(n))) == 1) {
            ::unlink(out.file(n).c_str());
            ++tolti;
        }
    ASSERT_EQ(tolti, 1) << "no kept old plan found";
    const auto prima = leggi_tutti(out.percorso());
    for (int volta = 0; volta < 2; ++volta) {
        const auto r = test::esegui_binario({"recover", out.percorso()});
        EXPECT_EQ(r.stato, 74) << r.out;
        EXPECT_NE(r.err.find(nomi_set[0]), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("cannot come back whole"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("are back"), std::string::npos) << r.out;
        EXPECT_EQ(leggi_tutti(out.percorso()), prima);
    }
    const auto i = test::esegui_binario({"inspect", out.file(nomi_set[1])});
    EXPECT_NE(i.err.find("do not form one set"), std::string::npos) << i.err;
    const auto d = test::esegui_binario({"render", "--compiled", out.percorso(), "-o", "-"});
    EXPECT_EQ(d.stato, 65) << d.err;
#endif
}

// The one-shot run on a disk that fills up, and pointed at a file.
TEST(ForeignFiles, TheRunLeavesNothingOnAFullDiskAndNamesAFileAsOne) {
    cartella_temporanea c;
    test::scrivi(c.file("plain"), "x");
    const auto f = test::esegui_binario({"run", "--dir", c.file("plain")});
    EXPECT_EQ(f.stato, 64);
    EXPECT_NE(f.err.find("is not a folder"), std::string::npos) << f.err;
    EXPECT_EQ(f.err.find("does not exist"), std::string::npos) << f.err;
#ifndef _WIN32
    if (!strace_presente()) GTEST_SKIP() << "strace is not installed";
    if (BINARIO_SOTTO_SANITIZER)
        GTEST_SKIP() << "a sanitizer's own writes would take the injected fault";
    // The second, third or fifth file write fails as on a full disk.
    for (int quale : {2, 3, 5}) {
        SCOPED_TRACE("write " + std::to_string(quale) + " fails");
        cartella_temporanea out;
        const auto r =
            test::esegui_binario_con({"strace", "-f", "-o", "/dev/null", "-e", "trace=write", "-e",
                                      "inject=write:error=ENOSPC:when=" + std::to_string(quale)},
                                     {"run", "--dir", out.percorso()});
        EXPECT_EQ(r.stato, 74) << r.err;
        EXPECT_NE(r.err.find("No space left"), std::string::npos) << r.err;
        EXPECT_TRUE(test::elenco(out.percorso()).empty()) << test::elenco(out.percorso()).front();
    }
#endif
}

// The order of a compile's syncs, as strace sees them: every new file and the
// journal synced before the first rename of a target, the folder synced after the
// journal is in place, after the last rename, and after the journal goes, before
// the kept old files are removed.
TEST(ForeignFiles, SetsAreSyncedInOrder) {
    SENZA_STRACE_SALTA();
#ifndef _WIN32
    sorgenti s;
    cartella_temporanea out, registro;
    ASSERT_EQ(test::esegui_binario(sorgenti::compile(s.a, out.percorso())).stato, 0);
    const std::string log = registro.file("strace.log");
    const auto r = test::esegui_binario_con(
        {"strace", "-f", "-o", log, "-e", "trace=openat,fdatasync,fsync,rename,unlink"},
        sorgenti::compile(s.b, out.percorso()));
    ASSERT_EQ(r.stato, 0) << r.err;
    // The events in order: "sync" for a file, "folder" for the folder, "rename
    // TARGET", "unlink NAME".
    std::vector<std::string> eventi;
    std::ifstream in(log);
    std::string riga;
    std::map<std::string, std::string> fd_cartella;
    // A call that another thread's line interrupts comes in two lines, "openat(...
    // <unfinished ...>" and "<... openat resumed>) = 3", each after its thread's id.
    std::set<std::string> cartella_in_apertura;
    while (std::getline(in, riga)) {
        auto nome = [&riga](size_t da) {
            const size_t a = riga.find('"', da);
            const size_t b = riga.find('"', a + 1);
            const std::string p = riga.substr(a + 1, b - a - 1);
            return p.substr(p.rfind('/') + 1);
        };
        const std::string thread = riga.substr(0, riga.find(' '));
        auto fd_restituito = [&riga] { return riga.substr(riga.rfind("= ") + 2); };
        if (riga.find("openat(") != std::string::npos &&
            riga.find("O_DIRECTORY") != std::string::npos) {
            if (riga.find("<unfinished") != std::string::npos)
                cartella_in_apertura.insert(thread);
            else if (riga.find("= ") != std::string::npos)
                fd_cartella[fd_restituito()] = "folder";
        } else if (riga.find("<... openat resumed>") != std::string::npos) {
            if (cartella_in_apertura.erase(thread) != 0 && riga.find("= ") != std::string::npos)
                fd_cartella[fd_restituito()] = "folder";
        } else if (riga.find("fdatasync(") != std::string::npos) {
            eventi.push_back("sync");
        } else if (riga.find("fsync(") != std::string::npos) {
            const size_t a = riga.find("fsync(") + 6;
            const std::string fd = riga.substr(a, riga.find_first_not_of("0123456789", a) - a);
            eventi.push_back(fd_cartella.count(fd) ? "folder" : "sync");
        } else if (riga.find("rename(") != std::string::npos) {
            eventi.push_back("rename " + nome(riga.find(", ")));
        } else if (riga.find("unlink(") != std::string::npos) {
            eventi.push_back("unlink " + nome(0));
        }
    }
    auto dove = [&](const std::string& e) {
        return static_cast<long>(std::find(eventi.begin(), eventi.end(), e) - eventi.begin());
    };
    const long giornale = dove(std::string("rename ") + nome_giornale);
    ASSERT_LT(giornale, static_cast<long>(eventi.size()));
    const long primo = dove("rename " + nomi_set[0]), ultimo = dove("rename " + nomi_set[2]);
    const long via = dove(std::string("unlink ") + nome_giornale);
    ASSERT_LT(via, static_cast<long>(eventi.size()));
    // Three files and the journal synced before the journal goes in.
    EXPECT_EQ(std::count(eventi.begin(), eventi.begin() + giornale, "sync"), 4);
    EXPECT_TRUE(giornale < primo && primo < ultimo && ultimo < via);
    EXPECT_NE(std::find(eventi.begin() + giornale, eventi.begin() + primo, "folder"),
              eventi.begin() + primo);
    EXPECT_NE(std::find(eventi.begin() + ultimo, eventi.begin() + via, "folder"),
              eventi.begin() + via);
    // The kept old files go only after the journal's removal is synced.
    long copie = 0;
    for (long k = via + 1; k < static_cast<long>(eventi.size()); ++k)
        if (eventi[k].rfind("unlink .", 0) == 0) {
            ++copie;
            EXPECT_NE(std::find(eventi.begin() + via, eventi.begin() + k, "folder"),
                      eventi.begin() + k);
        }
    EXPECT_EQ(copie, 3);
#endif
}

}  // namespace
}  // namespace binario

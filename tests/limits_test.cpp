// Size limits and odd inputs: the longest line, numbers that do not fit, very long
// lines and items, NUL bytes, every kind of line end, empty files and folders
// given as files. Each gives its error number or a clear message, never a crash
// or a hang.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
// After <windows.h>, which it needs.
#include <psapi.h>
#else
#include <sys/resource.h>
#include <sys/wait.h>
#endif

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/text_file_writer.h"
#include "compiler/compile_driver.h"
#include "content/builtin_line.h"
#include "content/builtin_train.h"
#include "formats/compiled_files.h"
#include "service/source_files.h"
#include "test_support.h"

namespace binario {
namespace {

using test::cartella_temporanea;

using test::da_testo;

// A model together with the outcome of compiling it, so that a test can look at the error number,
// the messages and the flags of one run.
struct compilato {
    modello m;
    esito_compilazione esito;
};

// The line and train names are the same in each test and are set before the compile runs. Taking
// sorgente objects lets a test pass a missing or unreadable file, which the overload for plain
// text cannot express.
std::unique_ptr<compilato> compila(const sorgente& linea, const sorgente& treno, int32_t j = 1) {
    auto c = std::make_unique<compilato>();
    c->m.linea = "Lavena_Torre Alta";
    c->m.treno = "A 1";
    c->esito = compila_modello(c->m, j, linea, treno);
    return c;
}

std::unique_ptr<compilato> compila(const std::string& linea, const std::string& treno,
                                   int32_t j = 1) {
    return compila(da_testo("Lavena_Torre Alta_linea.txt", linea),
                   da_testo("Lavena_Torre Alta_A 1-.txt", treno), j);
}

std::string linea_incorporata() {
    return componi_righe(righe_linea());
}
std::string treno_incorporato() {
    return componi_righe(righe_treno());
}

// The length is text, so that values too large for an integer, or no number at all, can be tried.
// What is passed as resto lands inside [curve] and must bring its own line end, or its last item
// runs on into "[fine]".
std::string linea_lunga(const std::string& lunghezza, const std::string& resto = "") {
    return "[generale]\r\nlunghezza percorso, " + lunghezza + "\r\n[curve]\r\n" + resto +
           "[fine]\r\n";
}

// Replaces each occurrence. The search resumes after the inserted text, so a replacement may
// contain the text it replaces, as when "[pendenze]" becomes NUL bytes followed by "[pendenze]".
// The text searched for must not be empty: it would be found again at each step and the loop would
// not end.
std::string sostituisci(std::string t, const std::string& da, const std::string& a) {
    for (size_t p = t.find(da); p != std::string::npos; p = t.find(da, p + a.size()))
        t.replace(p, da.size(), a);
    return t;
}

// The messages of the faults recorded, one a line, for failure output.
std::string messaggi(const modello& m) {
    // Each message is cut to 200 bytes, so that one about a megabyte item cannot flood the test
    // output.
    std::string r;
    for (const diagnostica& d : m.diagnostiche)
        r += std::to_string(d.numero) + ": " + d.messaggio.substr(0, 200) + "\n";
    return r;
}

// Searches the whole messages, not the shortened ones that messaggi prints. An empty part is found
// in any message, so callers must pass a text that says something.
bool un_messaggio_contiene(const modello& m, const std::string& parte) {
    for (const diagnostica& d : m.diagnostiche)
        if (d.messaggio.find(parte) != std::string::npos) return true;
    return false;
}

// Bounds far above what the compile needs (about 20 MB of plan and well under a
// second in a release build), so that only a fault or a leak trips them, also
// under the sanitizers.
constexpr double secondi_massimi = 60;
// Also stands in for the peak when Windows cannot report it. The tests compare with "less than",
// so a value equal to the bound fails.
constexpr double picco_massimo_mb = 1024;

// A child process: its exit status (128 + signal when killed), wall-clock time and
// peak resident memory, measured by the kernel for that child alone (on Linux).
struct misura {
    // Starts at -1, which no test takes for success, so a result that was never filled in cannot
    // pass.
    int stato = -1;
    double secondi = 0;
    double picco_mb = 0;
};

#ifdef _WIN32
// Windows has no fork: the work runs in this process, and the peak is this
// process's so far, an upper bound of the work's own.
misura in_un_figlio(const std::function<int()>& lavoro) {
    const auto inizio = std::chrono::steady_clock::now();
    misura r;
    try {
        // An exception becomes status 3, the same as in the forked version, so the callers can
        // compare the status with 0 on both platforms.
        r.stato = lavoro();
    } catch (...) {
        r.stato = 3;
    }
    r.secondi = std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
    PROCESS_MEMORY_COUNTERS uso{};
    // The call expects the structure's own size in this field before it is made.
    uso.cb = sizeof uso;
    if (::K32GetProcessMemoryInfo(::GetCurrentProcess(), &uso, sizeof uso))
        r.picco_mb = static_cast<double>(uso.PeakWorkingSetSize) / (1024.0 * 1024.0);
    else
        r.picco_mb = picco_massimo_mb;  // unknown: fails the bound rather than pass unmeasured
    return r;
}
#else
misura in_un_figlio(const std::function<int()>& lavoro) {
    // Output still buffered at the fork would be copied into the child and printed twice, since
    // the child flushes its own buffers before it ends.
    std::fflush(nullptr);
    const auto inizio = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The exception must be caught here: if it left this block, the child would go on running
        // the test program as a second copy of the parent.
        int r = 1;
        try {
            r = lavoro();
        } catch (...) {
            r = 3;
        }
        // _exit does not flush the stdio buffers, so this is done by hand. Leaving through _exit
        // also keeps the child from running the exit handlers it inherited from the test program.
        std::fflush(nullptr);
        ::_exit(r);
    }
    int stato = 0;
    struct rusage uso {};
    ::wait4(pid, &stato, 0, &uso);
    misura r;
    r.secondi = std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
    // Linux gives ru_maxrss in kilobytes, hence one division by 1024 for megabytes.
    r.picco_mb = static_cast<double>(uso.ru_maxrss) / 1024.0;
    // A child ended by signal 11 gives 139, so a crash cannot be mistaken for the small statuses
    // the work returns itself.
    r.stato = WIFEXITED(stato) ? WEXITSTATUS(stato) : 128 + WTERMSIG(stato);
    return r;
}
#endif

// ---- The longest line ----------------------------------------------------------

TEST(Limits, LongestLineCompilesToATwentyMegabytePlan) {
    auto c = compila(linea_lunga("1000000"), treno_incorporato());
    EXPECT_EQ(c->m.errore_numero, 0) << messaggi(c->m);
    ASSERT_TRUE(c->esito.da_scrivere());
    EXPECT_EQ(c->m.ultima_cella, 20140);
    // L = 1007000: 4 integer elements, 2 (L - 3) doubles, 4 empty ones.
    EXPECT_EQ(serializza_piano(c->m).size(), 20u * 1007000u - 36u);
    // Cells are numbered from 0, so a last cell of 20140 means 20141 records of 15 bytes, 302115
    // bytes in all.
    EXPECT_EQ(serializza_celle(c->m).size(), 15u * 20141u);
}

TEST(Limits, LongestLineTimeAndPeakMemory) {
    // The curve starts at 20000 and ends at 970000, so most of the line lies inside it while the
    // end stays under the limit that PlanPointLimit checks.
    const std::string linea = linea_lunga("1000000", "curvas6, 20000, 950000\r\n");
    const std::string treno = treno_incorporato();
    const misura r = in_un_figlio([&] {
        auto c = compila(linea, treno);
        // The checks are folded into the exit status because a failed EXPECT in a forked child
        // would not reach the parent. The size is the 20 * 1007000 - 36 of the test above; the
        // curve does not change it.
        const bool ok = c->m.errore_numero == 0 && serializza_piano(c->m).size() == 20139964u;
        return ok ? 0 : 1;
    });
    std::printf("line of 1000000 m, in process: %.2f s, peak %.0f MB\n", r.secondi, r.picco_mb);
    RecordProperty("in_process_seconds", std::to_string(r.secondi));
    RecordProperty("in_process_peak_mb", std::to_string(r.picco_mb));
    EXPECT_EQ(r.stato, 0);
    EXPECT_LT(r.secondi, secondi_massimi);
    EXPECT_LT(r.picco_mb, picco_massimo_mb);

    ASSERT_TRUE(test::comando_registrato("compile"));
#ifdef _WIN32
    GTEST_SKIP() << "the command's peak memory is measured in a forked child (wait4)";
#endif
    cartella_temporanea cartella;
    test::scrivi(cartella.file("Lunga_linea.txt"), linea);
    test::scrivi(cartella.file("Lunga_T-.txt"), treno);
    const std::string exe = BINARIO_EXE;
    const std::string dir = cartella.percorso();
    // The child becomes the command through execv, so the time and peak measured are those of a
    // real run, with the reading and writing of files included.
    const misura cli = in_un_figlio([&] {
        // Keeps the command's own output out of the test log. Status 4 tells a failure here from
        // one of the command's start.
        if (std::freopen("/dev/null", "w", stdout) == nullptr) return 4;
        std::vector<std::string> a = {
            exe, "compile", dir + "/Lunga_linea.txt", dir + "/Lunga_T-.txt", "--out", dir};
        std::vector<char*> argv;
        // The pointers lead into the strings of a, which must stay unchanged and alive until execv
        // has taken them; execv also needs the null pointer that closes the list.
        for (auto& s : a) argv.push_back(s.data());
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        // Reached only when execv fails, since on success it does not return. 127 is what a shell
        // gives for a command it cannot find.
        return 127;
    });
    std::printf("line of 1000000 m, binario compile: %.2f s, peak %.0f MB\n", cli.secondi,
                cli.picco_mb);
    RecordProperty("compile_seconds", std::to_string(cli.secondi));
    RecordProperty("compile_peak_mb", std::to_string(cli.picco_mb));
    EXPECT_EQ(cli.stato, 0);
    EXPECT_LT(cli.secondi, secondi_massimi);
    EXPECT_LT(cli.picco_mb, picco_massimo_mb);
    struct stat st {};
    ASSERT_EQ(::stat(cartella.file("Lunga_linea.dat").c_str(), &st), 0);
    // The file on disk must have exactly the size that the in-process run gave for the same line.
    EXPECT_EQ(st.st_size, 20139964);
}

// A curve may run the plan up to point 1000000 but not past it.
TEST(Limits, PlanPointLimit) {
    // The two numbers of a curve are added: 999000 + 999 = 999999 is accepted, while 999000 + 1000
    // = 1000000 gives 103. In the last row the sum is 2148490547, more than a signed 32-bit
    // integer holds, and the answer must still be 103 rather than that of a wrapped negative end.
    struct caso {
        const char* curva;
        int32_t errore;
    } casi[] = {
        {"curvad1, 999000, 999\r\n", 0},
        {"curvad1, 999000, 1000\r\n", 103},
        {"curvad1, 1000000, 0\r\n", 103},
        {"curvas2, 1006900, 2147483647\r\n", 103},
    };
    for (const caso& k : casi) {
        SCOPED_TRACE(k.curva);
        auto c = compila(linea_lunga("1000000", k.curva), treno_incorporato());
        EXPECT_EQ(c->m.errore_numero, k.errore) << messaggi(c->m);
        // Error 103 does not hold back the output: there is still something to write in all four
        // rows.
        EXPECT_TRUE(c->esito.da_scrivere());
    }
}

// ---- Numbers that do not fit -------------------------------------------------

TEST(Limits, LineLengthBounds) {
    // A train without records, so that the error number can come only from the line.
    const std::string treno = "[generale]\r\n[fine]\r\n";
    // Two limits meet here. A length that fits 32 bits but exceeds 1000000 gives error 1, up to
    // 2147483647; one more no longer fits and gives 25, as do negative values and "1e6".
    // 4294967296 is 2 to the power 32: cut to 32 bits it would become 0, a length that is
    // accepted, so this row shows that nothing is cut.
    struct caso {
        const char* lunghezza;
        int32_t errore;
        bool celle;
    } casi[] = {
        {"0", 0, true},
        {"1000000", 0, true},
        {"1000001", 1, false},
        {"2147483647", 1, false},
        {"2147483648", 25, false},
        {"4294967296", 25, false},
        {"99999999999999999999999999", 25, false},
        {"-1", 25, false},
        {"-2147483649", 25, false},
        {"1e6", 25, false},
    };
    for (const caso& k : casi) {
        SCOPED_TRACE(k.lunghezza);
        auto c = compila(linea_lunga(k.lunghezza), treno);
        EXPECT_EQ(c->m.errore_numero, k.errore) << messaggi(c->m);
        EXPECT_EQ(c->esito.celle_create, k.celle);
        // Error 25 says which value it refused.
        if (k.errore == 25) {
            EXPECT_TRUE(un_messaggio_contiene(c->m, k.lunghezza)) << messaggi(c->m);
        }
    }
}

TEST(Limits, TrainValuesPastTheirWidthGive25) {
    // Each value lies just or far outside the width of its field: 32768 and -32769 for 16 bits,
    // 256 for a byte, 2147483648 for 32 bits. In the last row 596524 itself fits, but as hours it
    // makes 596524 * 3600 = 2147486400 seconds, which does not; the message must then name the
    // product, not the number typed.
    struct caso {
        const char* record;
        const char* valore;
    } casi[] = {
        {"velocita, 0, 4294967296", "4294967296"},
        {"aderenza, 2147483648, 90", "2147483648"},
        {"segnale, 12100, 1, 5, 1, 0, 0, 0, 0, 0, 0, 99999999999999", "99999999999999"},
        {"orologio, 7, 32768, 0", "32768"},
        {"sabbia, -32769", "-32769"},
        {"stazione, 33000, 256, 200, 0,0,0, 0,0,0, 0,0,0, 0, 7,0,0, X", "256"},
        {"stazione, 33000, 28, 200, 0,0,0, 40000,0,0, 0,0,0, 0, 7,0,0, X", "40000"},
        {"stazione, 33000, 28, 200, 0,0,0, 0,0,0, 0,0,0, 0, 596524,0,0, X", "2147486400"},
    };
    for (const caso& k : casi) {
        SCOPED_TRACE(k.record);
        // The record goes in just before "[fine]", so the rest of the train stays valid and the
        // error can come only from it.
        const std::string treno =
            sostituisci(treno_incorporato(), "[fine]", std::string(k.record) + "\r\n[fine]");
        auto c = compila(linea_incorporata(), treno);
        EXPECT_EQ(c->m.errore_numero, 25) << messaggi(c->m);
        EXPECT_TRUE(un_messaggio_contiene(c->m, k.valore)) << messaggi(c->m);
        EXPECT_TRUE(c->esito.da_scrivere());
    }
}

// ---- Very long lines and items ---------------------------------------------------

TEST(Limits, MegabyteLinesAndItems) {
    // 4 << 20 is 4194304 bytes. The same text serves as a line, a keyword, a quoted item without
    // its closing quote and the tail of a file without line ends.
    const std::string mega(4 << 20, 'x');
    const std::string treno = "[generale]\r\n[fine]\r\n";
    struct caso {
        const char* nome;
        std::string linea;
        int32_t errore;
    } casi[] = {
        {"a 4 MB line that is no record", linea_lunga("1000", mega + "\r\n"), 0},
        {"4 MB of empty items", linea_lunga("1000", std::string(4 << 20, ',') + "\r\n"), 0},
        {"4 MB of blank lines", linea_lunga("1000", std::string(4 << 20, '\n')), 0},
        {"a 4 MB keyword item", linea_lunga("1000", mega + "pendenza, 100000, 3\r\n"), 15},
        {"a 4 MB number item", linea_lunga("1000", "pendenza, " + std::string(4 << 20, '7')), 25},
        {"a 4 MB quoted item", linea_lunga("1000", "\"" + mega + "\r\n"), 0},
        {"4 MB without any line end", "[generale], lunghezza percorso, 1000, " + mega, 0},
    };
    for (const caso& k : casi) {
        SCOPED_TRACE(k.nome);
        const auto inizio = std::chrono::steady_clock::now();
        auto c = compila(k.linea, treno);
        const double secondi =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
        EXPECT_EQ(c->m.errore_numero, k.errore) << messaggi(c->m);
        // The bound is checked after the compile returns, so it catches work that grows with the
        // square of the input, but it does not interrupt a compile that never ends.
        EXPECT_LT(secondi, secondi_massimi);
        std::printf("%s: %.2f s\n", k.nome, secondi);
    }
}

// Texts end up in the table file, whose length fields hold 16 bits.
TEST(Limits, TextsLongerThanATableRecordAreRefusedCleanly) {
    // 70000 is above 65535, the largest length that 16 bits can hold.
    const std::string nome(70000, 'N');
    const std::string treno = sostituisci(
        treno_incorporato(), "[fine]",
        "stazione, 33000, 28, 200, 0,0,0, 0,0,0, 0,0,0, 0, 8,20,0, " + nome + "\r\n[fine]");
    auto c = compila(linea_incorporata(), treno);
    // Two outcomes are accepted: the loader reports 25, or it takes the text and the table writer
    // throws length_error naming the row. Writing the table without an exception is a failure,
    // because the length field would then hold a wrong number.
    if (c->m.errore_numero == 0) {
        // Accepted by the loader: the table writer must refuse it, naming the row.
        try {
            serializza_tabella(c->m);
            ADD_FAILURE() << "a 70000-byte text went into a 16-bit length field";
        } catch (const std::length_error& e) {
            EXPECT_NE(std::string(e.what()).find("row 10"), std::string::npos) << e.what();
        }
    } else {
        EXPECT_EQ(c->m.errore_numero, 25) << messaggi(c->m);
    }

    ASSERT_TRUE(test::comando_registrato("compile"));
    cartella_temporanea cartella;
    test::scrivi(cartella.file("L_linea.txt"), linea_incorporata());
    test::scrivi(cartella.file("L_T-.txt"), treno);
    const auto r = test::esegui_binario({"compile", cartella.file("L_linea.txt"),
                                         cartella.file("L_T-.txt"), "--out", cartella.percorso()});
    EXPECT_NE(r.stato, 0);
    // The command must end by itself with an error. Statuses from 128 up mean that a signal killed
    // it, which the check for non-zero alone would let through.
    EXPECT_LT(r.stato, 128) << "killed by signal " << r.stato - 128 << "\n" << r.err;
    EXPECT_NE(r.err.find("65535"), std::string::npos) << r.err;
}

// The placement pass walks from every slowdown start to its end; slowdowns whose
// start and end share a cell have no end of their own, so every walk runs on.
TEST(Limits, PlacementPassOnThousandsOfSlowdownsWithoutEnd) {
    std::string treno = "[generale]\r\n";
    int32_t quanti = 0;
    // Bases run from 2400 to 996000, which makes 415 groups of 12, or 4980 slowdowns. The first
    // group starts at 3600, 3700 and so on to 4700; the last one ends at 998300, still inside the
    // line.
    for (int32_t base = 2400; base < 1000000 - 2400; base += 2400)
        for (int32_t i = 0; i < 12; ++i, ++quanti)
            treno +=
                "rallentamento, " + std::to_string(base + 1200 + i * 100) + ", 15, 0, 1, 0, 0\r\n";
    treno += "[fine]\r\n";
    const misura r = in_un_figlio([&] {
        auto c = compila(linea_lunga("1000000"), treno, 0);
        // Only the output flag is checked, not the error number: the point here is the time and
        // memory of the placement pass.
        return c->esito.da_scrivere() ? 0 : 1;
    });
    std::printf("%d slowdowns without end: %.2f s, peak %.0f MB\n", quanti, r.secondi, r.picco_mb);
    EXPECT_EQ(r.stato, 0);
    EXPECT_LT(r.secondi, secondi_massimi);
    EXPECT_LT(r.picco_mb, picco_massimo_mb);
}

// ---- NUL bytes, line ends, empty files -------------------------------------------

TEST(Limits, NulBytes) {
    // Built from a count and a character, since a "\0" literal would give an empty string.
    const std::string nul(1, '\0');
    // A NUL is an ordinary character of its item. Inside the digits it makes the item no number,
    // and inside the keyword it hides the line length, so both give 25. A file of NULs alone gives
    // 102, as an empty one does.
    struct caso {
        const char* nome;
        std::string linea;
        int32_t errore;
    } casi[] = {
        {"inside a number", sostituisci(linea_incorporata(), "34100", "341" + nul + "00"), 25},
        {"a line of NULs between records",
         sostituisci(linea_incorporata(), "[pendenze]", nul + nul + nul + "\r\n[pendenze]"), 0},
        {"inside a keyword", sostituisci(linea_incorporata(), "lunghezza", "lung" + nul + "hezza"),
         25},
        {"nothing but NULs", std::string(4096, '\0'), 102},
    };
    for (const caso& k : casi) {
        SCOPED_TRACE(k.nome);
        auto c = compila(k.linea, treno_incorporato());
        EXPECT_EQ(c->m.errore_numero, k.errore) << messaggi(c->m);
    }
}

TEST(Limits, EveryKindOfLineEndGivesTheSameCompiledFiles) {
    auto riferimento = compila(linea_incorporata(), treno_incorporato());
    ASSERT_EQ(riferimento->m.errore_numero, 0);
    const std::string piano = serializza_piano(riferimento->m);
    const std::string tabella = serializza_tabella(riferimento->m);
    const std::string celle = serializza_celle(riferimento->m);

    // Each row rewrites both sources in the same way, and the compiled files must match the
    // reference byte for byte. The last row turns line ends into commas, since both separate
    // items.
    struct caso {
        const char* nome;
        std::function<std::string(const std::string&)> cambia;
    } casi[] = {
        {"LF only", [](const std::string& t) { return sostituisci(t, "\r\n", "\n"); }},
        {"CR only", [](const std::string& t) { return sostituisci(t, "\r\n", "\r"); }},
        {"mixed",
         [](const std::string& t) {
             std::string r = sostituisci(t, "\r\n", "\n");
             // Counts the line ends and turns the third, sixth, ninth and so on into a CR, so both
             // kinds occur within one file.
             for (size_t i = 0, n = 0; i < r.size(); ++i)
                 if (r[i] == '\n' && ++n % 3 == 0) r[i] = '\r';
             return r;
         }},
        {"no line end after the last line",
         [](const std::string& t) { return t.substr(0, t.size() - 2); }},
        {"no line end at all: one line of items",
         [](const std::string& t) { return sostituisci(t, "\r\n", ","); }},
    };
    for (const caso& k : casi) {
        SCOPED_TRACE(k.nome);
        auto c = compila(k.cambia(linea_incorporata()), k.cambia(treno_incorporato()));
        EXPECT_EQ(c->m.errore_numero, 0) << messaggi(c->m);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both binary texts in full on a
        // mismatch.
        EXPECT_TRUE(serializza_piano(c->m) == piano);
        EXPECT_TRUE(serializza_tabella(c->m) == tabella);
        EXPECT_TRUE(serializza_celle(c->m) == celle);
    }
}

TEST(Limits, EmptyAndMissingFiles) {
    const sorgente assente;  // stato assente
    // Empty and missing are told apart. A line file without usable content gives 102 and a missing
    // one 101; an empty train is accepted with 0, while a missing one gives 25. The cells depend
    // on the line alone here, so both of those train rows still create them.
    struct caso {
        const char* nome;
        sorgente linea, treno;
        int32_t errore;
        bool celle;
    } casi[] = {
        {"empty line file", da_testo("l", ""), da_testo("t", treno_incorporato()), 102, false},
        {"empty train file", da_testo("l", linea_incorporata()), da_testo("t", ""), 0, true},
        {"both empty", da_testo("l", ""), da_testo("t", ""), 102, false},
        {"line file of blanks and line ends", da_testo("l", " \r\n\t\r\n,\n"),
         da_testo("t", treno_incorporato()), 102, false},
        {"line file with only its header", da_testo("l", "[generale]"),
         da_testo("t", treno_incorporato()), 102, false},
        {"no line length", da_testo("l", "[generale]\r\n[fine]\r\n"),
         da_testo("t", treno_incorporato()), 25, false},
        {"missing line file", assente, da_testo("t", treno_incorporato()), 101, false},
        {"missing train file", da_testo("l", linea_incorporata()), assente, 25, true},
    };
    for (const caso& k : casi) {
        SCOPED_TRACE(k.nome);
        auto c = compila(k.linea, k.treno);
        EXPECT_EQ(c->m.errore_numero, k.errore) << messaggi(c->m);
        EXPECT_EQ(c->esito.celle_create, k.celle);
        EXPECT_EQ(c->esito.fermato, 0);
    }
}

TEST(Limits, FolderGivenAsASourceFile) {
    cartella_temporanea cartella;
    const std::string dir = cartella.file("Cartella_linea.txt");
    ASSERT_TRUE(test::crea_cartella(dir));
    const sorgente s = leggi_sorgente(dir, "Cartella_linea.txt");
    ASSERT_EQ(s.stato_file, sorgente::stato::illeggibile);
    // The reason must not be empty, or the searches for it further down would succeed on any
    // message.
    EXPECT_FALSE(s.motivo.empty());

    // Unlike a missing line file, which gives 101, an unreadable one gives 25 together with the
    // reason. The same folder is then tried as the train.
    auto c = compila(s, da_testo("t", treno_incorporato()));
    EXPECT_EQ(c->m.errore_numero, 25);
    EXPECT_TRUE(un_messaggio_contiene(c->m, s.motivo)) << messaggi(c->m);
    auto t = compila(da_testo("l", linea_incorporata()), leggi_sorgente(dir, "treno"));
    EXPECT_EQ(t->m.errore_numero, 25);
    EXPECT_TRUE(un_messaggio_contiene(t->m, s.motivo)) << messaggi(t->m);

    // A valid train, so that the folder is the one bad argument when the commands run.
    test::scrivi(cartella.file("Cartella_T-.txt"), treno_incorporato());
    for (const char* comando : {"check", "compile"}) {
        SCOPED_TRACE(comando);
        ASSERT_TRUE(test::comando_registrato(comando));
        std::vector<std::string> argomenti = {comando, dir, cartella.file("Cartella_T-.txt")};
        // Only compile is given an output folder.
        if (std::string(comando) == "compile")
            argomenti.insert(argomenti.end(), {"--out", cartella.percorso()});
        const auto e = test::esegui_binario(argomenti);
        EXPECT_NE(e.stato, 0);
        EXPECT_LT(e.stato, 128) << e.err;
        // The error text must name the file as well as the reason, so that the user can tell which
        // of the two arguments was refused.
        EXPECT_NE(e.err.find("Cartella_linea.txt"), std::string::npos) << e.err;
        EXPECT_NE(e.err.find(s.motivo), std::string::npos) << e.err;
    }
}

}  // namespace
}  // namespace binario

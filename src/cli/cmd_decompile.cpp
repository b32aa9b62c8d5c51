// binario decompile: writes the line and train description files of a compiled
// set, then compiles them in memory and compares every byte with the set. The
// compiled files are only read.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <vector>

#include "cli/app.h"
#include "cli/command_fault.h"
#include "cli/commands.h"
#include "cli/plural.h"
#include "common/file_names.h"
#include "common/windows_1252.h"
#include "decompile/decompiler.h"
#include "decompile/round_trip.h"
#include "model/format_facts.h"
#include "platform/utf8_paths.h"
#include "service/file_access.h"

namespace binario {

namespace {

struct opzioni_decompile {
    std::vector<std::string> ingressi;  // DIR, or PLAN TABLE CELLS (TABLE CELLS with --no-plan)
    std::string uscita;
    std::string linea, treno;
    bool forza = false;
    bool senza_piano = false;
    bool json = false;
};

// The set read, with the names it is decompiled under (Windows-1252).
struct set_decompilato {
    insieme_letto letto;
    // The final names, as chosen by leggi_insieme; letto.nomi keeps the ones found as file names,
    // in UTF-8, and the two can differ.
    std::string linea, treno;
    std::vector<std::string> percorsi;  // the files read, which no output may replace
};

// A name becomes part of a file name: it must name no folder.
bool nome_usabile(const std::string& n) {
    // A std::string can carry a NUL, at which a system call taking a C string would end the path,
    // so it is refused like the separator.
    return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos &&
           n.find('\0') == std::string::npos;
}

// The number of inputs picks the form: one is a folder, three are plan, table and cells, and two
// are table and cells, accepted only with --no-plan. Three inputs with --no-plan are allowed too;
// the path of the plan is then not passed on.
set_decompilato leggi_insieme(const opzioni_decompile& o) {
    set_decompilato l;
    if (o.ingressi.size() == 1) {
        l.letto = o_errore_ricerca(
            leggi_insieme_in_cartella(o.ingressi[0], o.linea, o.treno, !o.senza_piano));
    } else if (o.ingressi.size() == 3) {
        l.letto = o_errore_ricerca(leggi_file_insieme(o.senza_piano ? std::string() : o.ingressi[0],
                                                      o.ingressi[1], o.ingressi[2], false));
    } else if (o.ingressi.size() == 2 && o.senza_piano) {
        l.letto = o_errore_ricerca(leggi_file_insieme({}, o.ingressi[0], o.ingressi[1], false));
    } else {
        // Two inputs without --no-plan end here, as do four or more: INPUT is a list, so the
        // parser does not check how many there are.
        throw errore_ricerca{exit_usage,
                             "give a folder DIR, or the three files PLAN TABLE CELLS (TABLE CELLS "
                             "with --no-plan)"};
    }
    l.percorsi = {l.letto.percorso_tabella, l.letto.percorso_celle};
    // Without a plan in the set there is no third file to protect.
    if (l.letto.insieme.piano) l.percorsi.push_back(l.letto.percorso_piano);
    // These names and the two texts below are references into l.letto, so letto must not be
    // assigned again while they are in use.
    const std::string& linea_trovata = l.letto.nomi.linea;
    const std::string& treno_trovato = l.letto.nomi.treno;
    // The names the set was compiled under are the texts of rows 85 and 86; they
    // enter the competition codes.
    const std::string& in_linea = l.letto.insieme.tabella[riga_linea].testo;
    const std::string& in_treno = l.letto.insieme.tabella[riga_treno].testo;
    // Names given or found as file names are UTF-8; the table holds Windows-1252.
    auto in_tabella = [](const std::string& utf8, const char* opzione) {
        // The conversion gives nothing when a character has no Windows-1252 code. The second
        // argument completes the advice: "another --linea" when the user gave the bad name,
        // "--linea NAME" when it came from a file name.
        auto t = utf8_to_windows_1252(utf8);
        if (!t)
            throw errore_ricerca{exit_usage, "the name '" + utf8 +
                                                 "' has characters outside "
                                                 "Windows-1252; pass " +
                                                 opzione};
        return *t;
    };
    // The option wins, then the text in the table, then the name found on the files. The table's
    // text is already Windows-1252 and is taken as it is. A name other than the table's changes
    // what the codes are computed from, so the round trip can then show differences.
    l.linea = !o.linea.empty()    ? in_tabella(o.linea, "another --linea")
              : !in_linea.empty() ? in_linea
                                  : in_tabella(linea_trovata, "--linea NAME");
    l.treno = !o.treno.empty()    ? in_tabella(o.treno, "another --treno")
              : !in_treno.empty() ? in_treno
                                  : in_tabella(treno_trovato, "--treno CODE");
    // Checked after the choice, because a text from the table can hold anything, while the name
    // becomes part of the output paths. The message converts it back to UTF-8 for the terminal.
    if (!nome_usabile(l.linea))
        throw errore_ricerca{exit_usage, "the line name '" + windows_1252_to_utf8(l.linea) +
                                             "' cannot name a file; pass --linea NAME"};
    if (!nome_usabile(l.treno))
        throw errore_ricerca{exit_usage, "the train code '" + windows_1252_to_utf8(l.treno) +
                                             "' cannot name a file; pass --treno CODE"};
    return l;
}

// Makes the folder, takes it, checks both targets and only then writes, so a refusal over the
// second file leaves the first unwritten as well. The list scritti is filled last and stays empty
// when anything throws.
void scrivi(const opzioni_decompile& o, const set_decompilato& l, const decompilazione& d,
            std::vector<std::string>& scritti) {
    std::error_code ec;
    std::filesystem::create_directories(path_from_utf8(o.uscita), ec);
    // Success is read from ec and not from the return value, which is false also when the folder
    // was already there.
    if (ec) throw errore_ricerca{exit_io, "cannot create '" + o.uscita + "': " + ec.message()};
    // File names in UTF-8, as the compile names them.
    const std::string linea = windows_1252_to_utf8(l.linea), treno = windows_1252_to_utf8(l.treno);
    const std::string p_linea = percorso_in(o.uscita, nome_file_linea(linea));
    const std::string p_treno = percorso_in(o.uscita, nome_file_treno(linea, treno));
    // The folder is this command's before it looks at the files it will replace.
    auto blocco =
        take_folder(o.uscita, {}, {nome_file_linea(linea), nome_file_treno(linea, treno)});
    // This command has no --no-wait option, so a folder that cannot be taken is reported as
    // exit_io and not as exit_busy. The local blocco stays in scope past the checks and the write.
    if (!blocco.ok()) throw errore_ricerca{exit_io, blocco.fault().text()};
    for (const std::string& p : {p_linea, p_treno}) {
        // Each output is compared with each file read, and before --force is looked at, so forcing
        // does not allow an input to be replaced. The comparison is of the files themselves, so
        // another spelling of the path or a link is recognised; an output that does not exist yet
        // gives an error in e2 and counts as different.
        for (const std::string& letto : l.percorsi) {
            std::error_code e2;
            if (std::filesystem::equivalent(path_from_utf8(p), path_from_utf8(letto), e2))
                throw errore_ricerca{exit_usage, "the output '" + p + "' is the input '" + letto +
                                                     "'; choose another folder"};
        }
        std::error_code e3;
        // The status is that of the link itself, so a symbolic link pointing nowhere still counts
        // as an existing file and needs --force.
        if (!o.forza &&
            std::filesystem::exists(std::filesystem::symlink_status(path_from_utf8(p), e3)))
            throw errore_ricerca{exit_exists, "'" + p + "' exists; pass --force to replace it"};
    }
    // Both files as one set: an author's first file never goes without the second.
    const status<file_fault> scritto =
        replace_file_set({{p_linea, d.testo_linea}, {p_treno, d.testo_treno}});
    if (!scritto.ok())
        throw errore_ricerca{
            exit_io, "cannot write '" + scritto.fault().path + "': " + scritto.fault().reason};
    scritti = {p_linea, p_treno};
}

int esegui_decompile(const opzioni_decompile& o) {
    try {
        // Two files cannot go to standard output as one.
        if (o.uscita == "-")
            throw errore_ricerca{exit_usage,
                                 "-o takes a folder for the two description files; '-' "
                                 "(standard output) cannot hold both: give a folder, or './-' "
                                 "for a folder named '-'"};
        const set_decompilato l = leggi_insieme(o);
        // A reference into l, which therefore has to live until the report is done.
        const insieme_compilato& insieme = l.letto.insieme;
        const decompilazione d = decompila(insieme, l.linea, l.treno);
        std::vector<std::string> scritti;
        scrivi(o, l, d, scritti);
        const esito_confronto e =
            verifica_andata_ritorno(insieme, d.testo_linea, d.testo_treno, l.linea, l.treno);
        // Taken from the set that was read and not from the --no-plan flag, so the report
        // describes the comparison really made.
        const bool senza_curve = !insieme.piano.has_value();
        if (o.json) {
            nlohmann::json j;
            j["line"] = windows_1252_to_utf8(l.linea);
            j["train"] = windows_1252_to_utf8(l.treno);
            j["written"] = scritti;
            j["plan"] = !senza_curve;
            j["identical"] = e.identico;
            j["differences_total"] = e.differenze_totali;
            j["differences"] = nlohmann::json::array();
            // The texts of a difference come in Windows-1252 and JSON needs UTF-8, hence the
            // conversions; the paths in scritti are UTF-8 already.
            for (const differenza& x : e.differenze)
                j["differences"].push_back({{"file", x.file},
                                            {"where", windows_1252_to_utf8(x.dove)},
                                            {"expected", windows_1252_to_utf8(x.atteso)},
                                            {"got", windows_1252_to_utf8(x.ottenuto)}});
            j["not_reproducible"] = nlohmann::json::array();
            for (const std::string& n : d.non_riproducibili)
                j["not_reproducible"].push_back(windows_1252_to_utf8(n));
            // With the replace handler a byte sequence that is not UTF-8, such as one in a path
            // from the command line, prints as a replacement character; the default handler would
            // throw and lose the report.
            std::printf("%s\n",
                        j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
        } else {
            for (const std::string& s : scritti) std::printf("wrote %s\n", s.c_str());
            if (senza_curve)
                std::printf("no plan: the curves are left out; the table and cells are compared\n");
            for (const std::string& n : d.non_riproducibili)
                std::printf("cannot be reproduced: %s\n", windows_1252_to_utf8(n).c_str());
            if (e.identico) {
                std::printf("round trip: identical\n");
            } else {
                std::printf(
                    "round trip: %s\n",
                    plurale(static_cast<int64_t>(e.differenze_totali), "difference").c_str());
                for (const differenza& x : e.differenze)
                    std::printf("  %s: %s: expected %s, got %s\n", x.file.c_str(),
                                windows_1252_to_utf8(x.dove).c_str(),
                                windows_1252_to_utf8(x.atteso).c_str(),
                                windows_1252_to_utf8(x.ottenuto).c_str());
                // The total can exceed the list: with 250 differences and 100 of them listed, the
                // line says 150 more.
                if (e.differenze.size() < e.differenze_totali)
                    std::printf("  (%zu more not listed)\n",
                                e.differenze_totali - e.differenze.size());
            }
        }
        // Only the comparison decides the status; entries of non_riproducibili are reported but do
        // not by themselves turn it into exit_faults.
        return e.identico ? exit_ok : exit_faults;
    } catch (const errore_ricerca& e) {
        // Other exceptions pass through; std::bad_alloc is turned into its own exit status by
        // esegui_cli.
        std::fprintf(stderr, "binario decompile: %s\n", e.messaggio.c_str());
        return e.stato;
    }
}

}  // namespace

void registra_decompile(CLI::App& app, elenco_azioni& azioni) {
    // Shared with the queued action, which reads the options after this function has returned.
    auto o = std::make_shared<opzioni_decompile>();
    CLI::App* cmd = app.add_subcommand(
        "decompile",
        "Write the line and train description files of a compiled set, then check that they "
        "compile to the same bytes.");
    // Bound to a vector, so this one positional takes one path or several; leggi_insieme sorts out
    // what they mean.
    cmd->add_option("INPUT", o->ingressi,
                    "A folder holding the compiled set (found as render --compiled finds it), or "
                    "the three files PLAN TABLE CELLS (only TABLE CELLS with --no-plan); they are "
                    "only read")
        ->required();
    cmd->add_option("-o,--out,--output", o->uscita,
                    "Folder for NAME_linea.txt and NAME_CODE-.txt (created if missing)")
        ->required();
    cmd->add_option("--linea", o->linea,
                    "Line name; by default the one the table holds (it enters the codes)");
    cmd->add_option("--treno", o->treno,
                    "Train code; by default the one the table holds (it enters the codes)");
    cmd->add_flag("--force", o->forza, "Replace description files already in the folder");
    cmd->add_flag("--no-plan", o->senza_piano,
                  "Read no plan file: the curves are left out, and the table and cells are "
                  "compared");
    cmd->add_flag("--json", o->json, "Report as JSON on standard output");
    cmd->footer(
        "What the compile computes itself (placed code marks, station and approach marks,\n"
        "stamps and codes) comes back by compiling. Where several records give the same\n"
        "bytes, one of them is written.\n"
        "Exit status: 0 round trip identical; 1 the recovered files compile to other bytes\n"
        "(each difference named); 64 usage; 65 a damaged or foreign compiled file; 73 an\n"
        "output file exists and --force was not given (nothing written); 74 a file cannot\n"
        "be read or written.\n"
        "Example: binario decompile out -o recovered");
    // The callback runs while parsing and only queues; the reading and writing start when
    // esegui_comando calls the action.
    cmd->callback(
        [o, &azioni] { azioni.push_back([o]() -> int { return esegui_decompile(*o); }); });
}

}  // namespace binario

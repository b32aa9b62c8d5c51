// binario new: a starter scenario for authors, small and commented.
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "cli/app.h"
#include "cli/commands.h"
#include "common/file_names.h"
#include "content/starter_scenario.h"
#include "service/text_set.h"

namespace binario {

namespace {

struct opzioni_new {
    std::string cartella;
    bool forza = false;
    bool attendi = true;
};

void nota(const std::string& testo) {
    std::fprintf(stderr, "binario new: %s\n", testo.c_str());
}

std::string con_a_capo(std::span<const std::string_view> righe) {
    std::string testo;
    for (std::string_view r : righe) {
        testo += r;
        testo += "\r\n";
    }
    return testo;
}

// Says why the scenario was not written, and gives the exit status.
int nota_insieme(const text_set_fault& f, const opzioni_new& o) {
    using tipo = text_set_fault::kind;
    switch (f.what) {
        case tipo::folder_missing:
            nota("neither '" + o.cartella + "' nor the folder that would hold it exists");
            return exit_usage;
        case tipo::folder_busy:
            nota("'" + o.cartella +
                 "' is in use by another writer; nothing was written (--no-wait)");
            return exit_busy;
        case tipo::existing_files: {
            std::string elenco;
            for (const std::string& p : f.existing)
                elenco += (elenco.empty() ? "'" : ", '") + p + "'";
            nota(elenco + (f.existing.size() == 1 ? " already exists" : " already exist") +
                 "; nothing was written (--force replaces them)");
            return exit_exists;
        }
        case tipo::input_replaced:
            // The starter scenario is made from no file, so no file of it can be one; said
            // all the same rather than passed over as a success.
            nota("'" + f.input + "' is a file the scenario was made from; nothing was written");
            return exit_usage;
        case tipo::write_failed:
            break;
    }
    nota("cannot write '" + f.io.path + "': " + f.io.reason + "; nothing was written");
    return exit_io;
}

int esegui_new(const opzioni_new& o) {
    const std::string linea(linea_iniziale), treno(treno_iniziale);
    text_set_request r;
    r.folder = o.cartella;
    r.replace = o.forza;
    r.wait_for_folder = o.attendi;
    r.on_wait = [&o] {
        nota("waiting for another writer to finish with '" + o.cartella +
             "' (--no-wait fails at once)");
    };
    r.files = {{nome_file_linea(linea), con_a_capo(righe_linea_iniziale())},
               {nome_file_treno(linea, treno), con_a_capo(righe_treno_iniziale())}};
    const text_set_result s = write_text_set(r);
    if (!s.outcome.ok()) return nota_insieme(s.outcome.fault(), o);
    for (const std::string& p : s.written) std::printf("%s\n", p.c_str());
    return exit_ok;
}

}  // namespace

void registra_new(CLI::App& app, elenco_azioni& azioni) {
    auto o = std::make_shared<opzioni_new>();
    CLI::App* cmd = app.add_subcommand(
        "new",
        "Write a starter scenario into DIR: a 6 km line with three stations and one record of "
        "every kind, each under a comment line saying what its fields mean.");
    cmd->add_option("DIR", o->cartella,
                    "Folder to write into, made when missing (its parent "
                    "must exist)")
        ->required();
    cmd->add_flag("--force", o->forza,
                  "Replace the two files when DIR already holds them (by default nothing is "
                  "replaced, as they may hold an author's edits)");
    cmd->add_flag_callback(
        "--no-wait", [o] { o->attendi = false; },
        "When another run is writing into DIR, fail at once (exit 75) instead of waiting");
    cmd->footer(
        "The scenario compiles without a warning; 'binario documents DIR -o DIR' writes its\n"
        "driver's documents. 'binario example' writes the built-in scenario instead.\n"
        "Example: binario new my_line\n"
        "  writes 'my_line/Valle_Monte_linea.txt' and 'my_line/Valle_Monte_R 1-.txt'\n"
        "Exit status: 0 written; 64 bad command line, or neither DIR nor its parent exists;\n"
        "73 DIR already holds one of the files and --force was not given (nothing written);\n"
        "74 a file cannot be written; 75 DIR is in use and --no-wait was given.");
    cmd->callback([o, &azioni] { azioni.push_back([o]() -> int { return esegui_new(*o); }); });
}

}  // namespace binario

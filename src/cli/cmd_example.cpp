/*
 * Adds the "example" subcommand, which writes a built-in line description and a matching train
 * description into a folder chosen by the user. Parsing only fills an options object and queues an
 * action; running that action prepares the folder, takes it for writing, looks for files already
 * there and then replaces both files as one set. The order matters, since the look for existing
 * files has to happen while the folder is held. Failures are reported on stderr and turned into
 * exit statuses.
 */
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "cli/app.h"
#include "cli/commands.h"
#include "common/file_names.h"
#include "common/output_folder.h"
#include "common/text_file_writer.h"
#include "content/builtin_line.h"
#include "content/builtin_train.h"
#include "platform/utf8_paths.h"
#include "service/file_access.h"
#include "service/scenario_names.h"

namespace binario {

namespace {

const std::string linea_esempio = "Lavena_Torre Alta";
const std::string treno_esempio = "A 1";

// The files of the example already in `cartella`: an author may have edited them.
std::vector<std::string> file_presenti(const std::string& cartella) {
    std::vector<std::string> presenti;
    for (const std::string& nome :
         {nome_file_linea(linea_esempio), nome_file_treno(linea_esempio, treno_esempio)}) {
        const std::string p = percorso_in(cartella, nome);
        std::error_code ec;
        // symlink_status does not follow links, so a link whose target is gone still counts as
        // present; with plain status it would look absent and be replaced without --force.
        if (std::filesystem::exists(std::filesystem::symlink_status(path_from_utf8(p), ec)))
            presenti.push_back(p);
    }
    return presenti;
}

std::string elenco(const std::vector<std::string>& percorsi) {
    std::string testo;
    // Two paths a and b give 'a' and 'b'; three give 'a', 'b' and 'c'. An empty list gives an
    // empty text.
    for (size_t i = 0; i < percorsi.size(); ++i)
        testo += (i == 0 ? "'" : i + 1 == percorsi.size() ? " and '" : ", '") + percorsi[i] + "'";
    return testo;
}

struct opzioni_example {
    std::string cartella;
    bool attendi = true;
    bool forza = false;
};

int esegui_example(const opzioni_example& o) {
    // Neither DIR nor -o is marked as required, so a command line with no folder gets this far and
    // is refused here.
    if (o.cartella.empty()) {
        std::fputs("binario example: give the folder, as DIR or -o DIR\n", stderr);
        return exit_usage;
    }
    if (const cartella_uscita c = prepara_cartella_uscita(o.cartella); !c.pronta) {
        std::fprintf(stderr, "binario example: folder '%s' %s\n", o.cartella.c_str(),
                     c.motivo.c_str());
        return exit_usage;
    }
    const std::string p_linea = percorso_in(o.cartella, nome_file_linea(linea_esempio));
    const std::string p_treno =
        percorso_in(o.cartella, nome_file_treno(linea_esempio, treno_esempio));
    auto fallito = [&o](const file_fault& f) {
        if (f.tipo == file_fault::kind::busy) {
            std::fprintf(stderr, "binario example: '%s' is in use by another writer (--no-wait)\n",
                         o.cartella.c_str());
            return exit_busy;
        }
        std::fprintf(stderr, "binario example: %s\n", f.text().c_str());
        return exit_io;
    };
    opzioni_blocco b;
    b.attendi = o.attendi;
    // blocco stays in scope to the end of the function, so the folder is held across both the
    // check for existing files and the write.
    const auto blocco = take_folder(o.cartella, b, {base_name(p_linea), base_name(p_treno)});
    if (!blocco.ok()) return fallito(blocco.fault());
    const std::vector<std::string> presenti = file_presenti(o.cartella);
    // One existing file is enough to leave both unwritten, so a folder never gets a template
    // beside an edited file unless --force asks for it.
    if (!o.forza && !presenti.empty()) {
        std::fprintf(stderr,
                     "binario example: %s already %s; nothing was written (--force "
                     "replaces %s)\n",
                     elenco(presenti).c_str(), presenti.size() == 1 ? "exists" : "exist",
                     presenti.size() == 1 ? "it" : "them");
        return exit_exists;
    }
    // The two files as one set: both replaced, or neither.
    const std::string linea = componi_righe(righe_linea());
    const std::string treno = componi_righe(righe_treno());
    const status<file_fault> scritto = replace_file_set({{p_linea, linea}, {p_treno, treno}});
    return scritto.ok() ? exit_ok : fallito(scritto.fault());
}

}  // namespace

void registra_example(CLI::App& app, elenco_azioni& azioni) {
    // CLI11 keeps references to these fields and fills them during parsing, after this function
    // has returned, so the object lives on the heap and the callbacks share its ownership.
    auto o = std::make_shared<opzioni_example>();
    CLI::App* cmd = app.add_subcommand(
        "example", "Write the built-in line and train description files into DIR, as templates.");
    CLI::Option* dir =
        cmd->add_option("DIR", o->cartella,
                        "Folder to write into; made if missing, when the folder that would hold "
                        "it exists");
    // Both spellings fill the same field; excludes makes CLI11 refuse a command line that gives
    // the two together.
    cmd->add_option("-o,--out", o->cartella, "The folder, as DIR")->excludes(dir);
    cmd->add_flag("--force", o->forza,
                  "Replace the two files when DIR already holds them (by default an existing "
                  "file is never replaced, as it may hold an author's edits)");
    cmd->add_flag_callback(
        "--no-wait", [o] { o->attendi = false; },
        "When another run is writing into DIR, fail at once (exit 75) instead of waiting");
    cmd->footer(
        "Example: binario example my_line\n"
        "  writes 'my_line/Lavena_Torre Alta_linea.txt' and 'my_line/Lavena_Torre Alta_A 1-.txt'\n"
        "Exit status: 0 written; 64 bad command line, or DIR is missing and cannot be made\n"
        "(the folder that would hold it does not exist); 73 DIR already\n"
        "holds one of the files and --force was not given (nothing written); 74 a file cannot\n"
        "be written; 75 DIR is in use and --no-wait was given.");
    cmd->callback([o, &azioni] { azioni.push_back([o]() -> int { return esegui_example(*o); }); });
}

}  // namespace binario

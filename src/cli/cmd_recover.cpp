// binario recover: mends an output folder after a writer that was killed.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/app.h"
#include "cli/commands.h"
#include "common/folder_exists.h"
#include "service/file_access.h"

namespace binario {

void registra_recover(CLI::App& app, elenco_azioni& azioni) {
    auto cartella = std::make_shared<std::string>();
    auto attendi = std::make_shared<bool>(true);
    CLI::App* cmd = app.add_subcommand(
        "recover",
        "Mend DIR after a run that was killed while writing: put back the earlier compiled "
        "files of a set it left half-replaced, and remove the temporary files it left.");
    cmd->add_option("DIR", *cartella, "Output folder to mend (must exist)")->required();
    cmd->add_flag_callback(
        "--no-wait", [attendi] { *attendi = false; },
        "When another run is writing into DIR, fail at once (exit 75) instead of waiting");
    cmd->footer(
        "Any command that writes into a folder mends it the same way first; this command\n"
        "does only that. Exit status: 0 done (or nothing to do); 64 bad command line;\n"
        "74 the folder cannot be mended (the message says why: a journal that is not this\n"
        "user's or names other files is left alone, and an earlier set that cannot come back\n"
        "whole is named and its journal kept); 75 DIR in use and --no-wait.");
    cmd->callback([cartella, attendi, &azioni] {
        azioni.push_back([cartella, attendi]() -> int {
            const std::string& c = *cartella;
            if (!folder_exists(c)) {
                std::fprintf(stderr, "binario recover: '%s' %s\n", c.c_str(), why_not_a_folder(c));
                return exit_usage;
            }
            opzioni_blocco o;
            o.attendi = *attendi;
            o.avviso_attesa = [&c] {
                std::fprintf(stderr,
                             "binario recover: waiting for another writer to finish with "
                             "'%s'\n",
                             c.c_str());
            };
            const auto esito = recover_folder(c, o);
            if (!esito.ok() && esito.fault().tipo == file_fault::kind::busy) {
                std::fprintf(stderr, "binario recover: '%s' is in use by another writer\n",
                             c.c_str());
                return exit_busy;
            }
            if (!esito.ok()) {
                std::fprintf(stderr, "binario recover: %s\n", esito.fault().text().c_str());
                return exit_io;
            }
            const esito_ripristino& e = esito.value();
            if (e.giornale)
                std::printf(
                    "'%s': a write had been cut short; the earlier files of its set "
                    "are back\n",
                    c.c_str());
            if (e.temporanei_rimossi > 0)
                std::printf("'%s': removed %d temporary file%s left by killed runs\n", c.c_str(),
                            e.temporanei_rimossi, e.temporanei_rimossi == 1 ? "" : "s");
            if (!e.giornale && e.temporanei_rimossi == 0)
                std::printf("'%s': nothing to recover\n", c.c_str());
            return exit_ok;
        });
    });
}

}  // namespace binario

// The scenario a drawing command reads (render, view): its two description files
// compiled in memory, or a folder of compiled files; and the one output file the
// command writes, or standard output for "-". Shared so that both commands take
// the same inputs and refuse the same faults with the same statuses.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdarg>
#include <string>
#include <vector>

#include "formats/compiled_reader.h"
#include "model/track_model.h"
#include "render/drawing_content.h"

namespace binario {

struct richiesta_disegno {
    const char* comando = "render";      // names the command in messages
    std::string file_linea, file_treno;  // LINE TRAIN
    std::string compilati;               // --compiled DIR
    std::string linea, treno;            // --linea, --treno
};

// A failure that ends the command; its message has been printed.
struct uscita_anticipata {
    int stato;
};

// Prints "binario COMMAND: message" and throws uscita_anticipata.
[[noreturn]] __attribute__((format(printf, 3, 4))) void fallisci_comando(const char* comando,
                                                                         int stato,
                                                                         const char* formato, ...);

struct scenario_letto {
    bool da_sorgenti = false;
    // From the description files: the whole model (diagnostics, who wrote each
    // cell), and the two files' bytes as read. From compiled files: the model's
    // cells, table and plan only.
    modello m;
    std::string testo_linea, testo_treno;
    std::vector<std::string> letti;  // the files read, which the output may not replace
    scenario_disegnabile disegnabile() const { return {m.celle, m.tabella, m.planimetria}; }
};

// Reads the scenario, or prints why not and throws uscita_anticipata: a usage
// fault, an unreadable file, a malformed compiled file, a stopped compile (the
// diagnostics listed) or a compile that built no cells.
scenario_letto leggi_scenario(const richiesta_disegno& r);

// Writes `dati` to `uscita` (replaced whole), or to standard output for "-";
// refuses an output that is one of the files read.
void scrivi_uscita(const char* comando, const std::string& uscita, const std::string& dati,
                   const std::vector<std::string>& letti);

// The options that name the scenario, the same for every drawing command:
// LINE TRAIN, --compiled DIR, --linea, --treno. `prodotto` names what the command
// writes ("picture"); `compilati_in_piu` ends the help of --compiled.
void aggiungi_opzioni_scenario(CLI::App* cmd, richiesta_disegno& r, const char* prodotto,
                               const char* compilati_in_piu = "");

// After the output is written: the compile's faults and warnings listed, and the
// command's status (1 when the compile recorded errors).
int stato_finale(const scenario_letto& s);

}  // namespace binario

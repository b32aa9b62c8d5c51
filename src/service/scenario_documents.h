// The driver's documents of a scenario: compile it (writing nothing), read the
// facts the documents need from the compiled model, and lay out the train sheet,
// the slowdown order and the line notes, named as the one-shot run names them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "documents/computed_documents.h"
#include "service/compile_service.h"

namespace binario {

// The facts of the documents as the compiled model holds them: stations from the
// table, limits and gradients from the cells (so in steps of 50 m and 5 km/h, as
// the simulator has them), slowdowns and signals from their boards.
dati_documenti dati_da_modello(const modello& m);

enum class documento { scheda, ordine, note };

struct document_text {
    documento kind;
    std::string name;     // file name (UTF-8), as the one-shot run names it
    std::string content;  // Windows-1252, CR LF
};

struct documents_request {
    compile_request compile;  // the sources and names; its output folder is ignored
    opzioni_documenti options;
    // The running-time estimate, where there is one: fills the sheet's running
    // speed and the notes' tight sections.
    velocita_di_marcia running_speed;
    std::vector<tratto_stretto> tight_sections;
};

struct documents_result {
    compile_result compile;
    // Set only when the compile is clean (no fault, no error, no stop): the three
    // documents, sheet, order and notes.
    std::vector<document_text> documents;
    bool no_stations = false;  // the sheet's table is empty
};

// True when the compile recorded no error and was not refused or stopped.
bool compile_clean(const compile_result& r);

documents_result compute_documents(const documents_request& request);

}  // namespace binario

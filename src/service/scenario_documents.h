// The driver's documents of a scenario: compile it (writing nothing), read the
// facts the documents need from the compiled model, and lay out the train sheet,
// the slowdown order and the line notes, named as the one-shot run names them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "documents/computed_documents.h"
#include "running_time/run_calculation.h"
#include "service/compile_service.h"

namespace binario {

// The facts of the documents as the compiled model holds them: stations from the
// table, limits and gradients from the cells (so in steps of 50 m and 5 km/h, as
// the simulator has them), slowdowns and signals from their boards.
dati_documenti dati_da_modello(const modello& m);

// What the running-time estimate gives the documents: the running speed over a
// stretch (the highest the estimate reaches there, in whole km/h) and the
// sections whose timetable is tight or cannot be kept.
struct marcia_documenti {
    velocita_di_marcia velocita;
    std::vector<tratto_stretto> tratti_stretti;
};
marcia_documenti marcia_da_modello(const modello& m, const parametri_marcia& p);

enum class documento { scheda, ordine, note };

struct document_text {
    documento kind;
    std::string name;     // file name (UTF-8), as the one-shot run names it
    std::string content;  // Windows-1252, CR LF
};

struct documents_request {
    compile_request compile;  // the sources and names; its output folder is ignored
    opzioni_documenti options;
    // The parameters of the running-time estimate, which gives the sheet's running
    // speeds and the notes' tight sections.
    parametri_marcia marcia;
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

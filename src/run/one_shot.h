// The one-shot run: writes the built-in scenario's sources and documents into a
// folder, compiles the sources (deleting them, as the run always has) and writes
// the three compiled files beside the documents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/compile_service.h"

namespace binario {

// The compile step of the one-shot run, on the sources of `linea` and `treno` in
// `cartella`: deletes the sources the loader consumed and writes the compiled set
// there, unless the stamping stopped (result.stop) or a file failed (outcome
// write_failed).
compile_result memorizza_percorso(const std::string& linea, const std::string& treno,
                                  const std::string& cartella, int32_t j);

// The names of the files the one-shot run writes into its folder: the two
// description files, the three documents, the three compiled files.
std::vector<std::string> nomi_avvio();
// The first of the files the run writes itself (the two description files and
// the three documents) that is already in `cartella` with other bytes than the
// run would write, or that cannot be read to tell: an author's edit, which the
// run would destroy. A file identical to the run's own (left by a run that was
// cut short) is none. Throws file_error for what stands there and is no regular
// file: no run replaces it.
std::optional<std::string> file_altrui(const std::string& cartella, const std::string& linea,
                                       const std::string& treno);

// Start-up: the whole one-shot run in `cartella`. A document that cannot be
// written ends the run early, outcome write_failed and nothing compiled. Unless
// `sostituisci` is set, a file of another's in the way (file_altrui) stops the
// run before it writes anything: outcome refused, of kind existing_file_differs.
compile_result esegui_avvio(const std::string& cartella, bool sostituisci = false);

}  // namespace binario

// The other records a diagnostic concerns (the record that took a cell, the one
// whose event or approach marks were overwritten), as the compile's provenance
// names them: the editor shows them as the diagnostic's related locations.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/track_model.h"

namespace binario::lsp {

struct record_place {
    std::string path;
    size_t line = 0;  // from 0
    std::string message;
};

// Those of the diagnostic's related positions that lie in one of the two files.
std::vector<record_place> related_records(const diagnostica& d, const std::string& line_path,
                                          const std::string& train_path);

}  // namespace binario::lsp

// The data of the interactive page, as one JSON object: what the picture shows
// (read from cells, table and plan, as the drawing reads them), the plan at a few
// levels of detail, each mark with the cell it wrote and, when the description
// files are at hand, the record that wrote it, with its fields named as the field
// guide names them. The page's script draws from this alone.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "model/track_model.h"
#include "render/drawing_content.h"

namespace binario {

// One of the two description files, as read.
struct file_sorgente {
    std::string nome;   // as the diagnostics name it
    std::string testo;  // its bytes (Windows-1252 or UTF-8)
};

// A diagnostic as the page lists it.
struct diagnostica_pagina {
    std::optional<int64_t> progressiva;
    bool errore = false;
    std::string testo;  // UTF-8, one line as the compile reports it
};

struct ingresso_pagina {
    scenario_disegnabile scenario;
    // From the description files: what each record wrote (the view names the last
    // writer of a mark's cell), the two files' names in the model's numbering (1 line, 2 train)
    // and their text. Empty from a compiled set.
    const registro_provenienza* provenienza = nullptr;
    std::vector<file_sorgente> sorgenti;  // [0] line file, [1] train file
    std::vector<diagnostica_pagina> diagnostiche;
};

nlohmann::json dati_pagina(const ingresso_pagina& in);

}  // namespace binario

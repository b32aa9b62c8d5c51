// The interactive page: one self-contained HTML file (its style, its script and
// its data inline; nothing fetched) built from the page template and the data.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace binario {

// The page with `dati` (dati_pagina) inside its script. The JSON is written so
// that no "</" can close the script element early.
std::string pagina_html(const nlohmann::json& dati);

}  // namespace binario

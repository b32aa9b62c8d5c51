#include "view/view_page.h"

#include <string_view>

#include "view/page_template.h"

namespace binario {

std::string pagina_html(const nlohmann::json& dati) {
    // Invalid UTF-8 cannot come from the data (texts go through the Windows-1252
    // conversion), but a bad byte is shown as U+FFFD rather than thrown.
    const std::string json = dati.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string sicuro;
    sicuro.reserve(json.size() + json.size() / 64);
    for (size_t i = 0; i < json.size(); ++i) {
        // "</" inside a string would end the script element: "<\/" reads the same.
        if (json[i] == '<' && i + 1 < json.size() && json[i + 1] == '/') {
            sicuro += "<\\/";
            ++i;
            continue;
        }
        sicuro += json[i];
    }
    const std::string_view modello = modello_pagina;
    constexpr std::string_view segnaposto = "__BINARIO_DATA__";
    const size_t p = modello.find(segnaposto);
    std::string out;
    out.reserve(modello.size() + sicuro.size());
    out += modello.substr(0, p);
    out += sicuro;
    out += modello.substr(p + segnaposto.size());
    return out;
}

}  // namespace binario

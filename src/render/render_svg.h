// Drawing a compiled scenario as one self-contained SVG picture: the track plan
// seen from above and the profile along the chainage. The picture is drawn only
// from what the three compiled files carry (cells, table, plan), so a scenario
// compiled in memory and the same scenario read back from its files give the
// same bytes. Output is deterministic: fixed number formatting, no locale, no
// clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/drawing_content.h"

namespace binario {

// A diagnostic of the compile, marked by a flag at its chainage; the text goes to
// the flag's title, which a viewer shows on hover.
struct bandierina {
    int64_t progressiva = 0;
    bool errore = false;  // an error; otherwise a warning or a note
    std::string testo;    // UTF-8, one line as the compile reports it
};

struct opzioni_disegno {
    double quota_iniziale = 0.0;  // height of chainage 0 in metres
    // Only a compile from the description files has diagnostics; drawn from
    // compiled files, the picture has none.
    std::vector<bandierina> bandierine;
    size_t diagnostiche_senza_posto = 0;  // diagnostics with no chainage, counted
};

// The whole picture.
std::string disegna_svg(const scenario_disegnabile& s, const opzioni_disegno& o = {});

}  // namespace binario

// Where a diagnostic of the compile belongs along the line: the chainage it
// names, or else the chainage of the record at its file and line, found among
// the records that wrote the cells' events.
#pragma once

#include <cstdint>
#include <optional>

#include "model/track_model.h"

namespace binario {

std::optional<int64_t> progressiva_diagnostica(const modello& m, const diagnostica& d);

}  // namespace binario

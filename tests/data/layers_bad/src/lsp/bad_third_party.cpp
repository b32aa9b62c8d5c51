// Planted faults for the layer check: a third-party library and a folder the
// language server may not include; nlohmann-json is allowed here.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "render/render_svg.h"
#include "service/compile_service.h"

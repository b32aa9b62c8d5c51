#include "render/label_placement.h"

#include <algorithm>
#include <cstring>

namespace binario {

double larghezza_testo(size_t caratteri, double corpo, bool grassetto) {
    return static_cast<double>(caratteri) * corpo *
           (grassetto ? em_carattere_grassetto : em_carattere);
}

riquadro riquadro_testo(double x, double y, size_t caratteri, double corpo, bool grassetto,
                        const char* ancora) {
    const double w = larghezza_testo(caratteri, corpo, grassetto);
    double x0 = x;
    if (std::strcmp(ancora, "middle") == 0) x0 = x - w / 2;
    if (std::strcmp(ancora, "end") == 0) x0 = x - w;
    return {x0, y - 0.8 * corpo, x0 + w, y + 0.25 * corpo};
}

bool posatore::libero(const riquadro& r) const {
    return std::none_of(occupati_.begin(), occupati_.end(),
                        [&](const riquadro& o) { return o.tocca(r); });
}

std::optional<size_t> posatore::posa(std::span<const riquadro> candidati) {
    for (size_t i = 0; i < candidati.size(); ++i) {
        if (!libero(candidati[i])) continue;
        occupa(candidati[i]);
        return i;
    }
    return std::nullopt;
}

}  // namespace binario

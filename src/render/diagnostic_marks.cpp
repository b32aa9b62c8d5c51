#include "render/diagnostic_marks.h"

namespace binario {

std::optional<int64_t> progressiva_diagnostica(const modello& m, const diagnostica& d) {
    if (d.progressiva) return *d.progressiva;
    if (d.riga <= 0 || d.file.empty()) return std::nullopt;
    for (uint8_t f = 1; f < m.nomi_file.size(); ++f) {
        if (m.nomi_file[f] != d.file) continue;
        for (const origine_evento& o : m.origini) {
            if (o.file == f && o.riga == d.riga && o.evento != 0) return o.progressiva;
            if (o.marca_file == f && o.marca_riga == d.riga) return o.marca_progressiva;
        }
    }
    return std::nullopt;
}

}  // namespace binario

/*
 * Prefers the chainage a diagnostic carries, and otherwise searches the provenance records by file
 * and line.
 */
#include "render/diagnostic_marks.h"

namespace binario {

std::optional<int64_t> progressiva_diagnostica(const modello& m, const diagnostica& d) {
    if (d.progressiva) return *d.progressiva;
    if (d.riga <= 0 || d.file.empty()) return std::nullopt;
    // The search starts at index 1, so a name at index 0 is never matched.
    for (uint8_t f = 1; f < m.nomi_file.size(); ++f) {
        if (m.nomi_file[f] != d.file) continue;
        // The record that wrote a cell's event or approach mark, in the cells' order.
        const registro_provenienza& p = m.provenienza;
        const auto di_qui = [&](uint32_t r) {
            return r != nessuna_registrazione && p.registrazioni[r].file == f &&
                   p.registrazioni[r].riga == d.riga;
        };
        // The first matching cell wins, its event before its mark. Both author lists share the
        // index, so autore_marca must be at least as long as autore_evento.
        for (size_t c = 0; c < p.autore_evento.size(); ++c) {
            if (di_qui(p.autore_evento[c])) return p.registrazioni[p.autore_evento[c]].progressiva;
            if (di_qui(p.autore_marca[c])) return p.registrazioni[p.autore_marca[c]].progressiva;
        }
    }
    return std::nullopt;
}

}  // namespace binario

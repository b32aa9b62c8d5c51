#include "lsp/related_record.h"

#include "common/windows_1252.h"

namespace binario::lsp {

std::vector<record_place> related_records(const diagnostica& d, const std::string& line_path,
                                          const std::string& train_path) {
    std::vector<record_place> out;
    for (const posizione_correlata& p : d.correlate) {
        if (p.riga <= 0 || p.file.empty()) continue;
        if (p.file != line_path && (train_path.empty() || p.file != train_path)) continue;
        out.push_back({p.file, static_cast<size_t>(p.riga - 1), as_utf8(p.messaggio)});
    }
    return out;
}

}  // namespace binario::lsp

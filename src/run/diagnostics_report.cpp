#include "run/diagnostics_report.h"

#include <algorithm>
#include <cstdint>

#include "common/windows_1252.h"

namespace binario {

std::string riga_diagnostica(const diagnostica& d) {
    return riga_diagnostica(d, false);
}

std::string riga_diagnostica(const diagnostica& d, bool colore) {
    // Select Graphic Rendition sequences; empty without colour.
    const auto sgr = [colore](const char* codice) {
        return colore ? std::string("\x1b[") + codice + "m" : std::string();
    };
    const std::string grassetto = sgr("01"), rosso = sgr("01;31"), magenta = sgr("01;35"),
                      ciano = sgr("01;36"), fine = sgr("0");
    std::string dove;
    if (!d.file.empty()) {
        dove = grassetto + d.file + (d.riga > 0 ? ":" + std::to_string(d.riga) : std::string()) +
               (d.riga > 0 && d.colonna > 0 ? ":" + std::to_string(d.colonna) : std::string()) +
               ":" + fine + " ";
    } else if (d.progressiva) {
        dove = grassetto + "chainage " + std::to_string(*d.progressiva) + ":" + fine + " ";
    }
    const std::string messaggio = as_utf8(d.messaggio);
    const std::string dopo = d.dopo_arresto ? " (after the stop)" : "";
    if (d.nota) return dove + ciano + "note" + fine + dopo + ": " + messaggio;
    if (d.avviso)
        return dove + magenta + "warning" + fine + dopo + ": " + messaggio +
               (*d.nome ? " [" + magenta + std::string(d.nome) + fine + "]" : std::string());
    return dove + rosso + "error " + std::to_string(d.numero) + fine + dopo + ": " + messaggio;
}

totali_diagnostiche conta_diagnostiche(const modello& m, bool avvisi) {
    totali_diagnostiche t;
    for (const diagnostica& d : m.diagnostiche) {
        if (d.avviso && !avvisi) continue;
        ++(d.nota ? t.note : d.avviso ? t.avvisi : t.errori);
    }
    const conteggio_diagnostiche& c = m.conteggio;
    t.errori += c.errori_omessi;
    t.omessi += c.errori_omessi;
    if (avvisi) {
        t.avvisi += c.avvisi_omessi;
        t.note += c.note_omesse;
        t.omessi += c.avvisi_omessi + c.note_omesse;
    }
    return t;
}

int stampa_diagnostiche(const modello& m, std::FILE* out, bool avvisi) {
    modo_stampa modo;
    modo.avvisi = avvisi;
    return stampa_diagnostiche(m, out, modo);
}

int stampa_diagnostiche(const modello& m, std::FILE* out, const modo_stampa& modo) {
    const bool avvisi = modo.avvisi;
    for (const diagnostica& d : m.diagnostiche) {
        if (d.avviso && (!avvisi || modo.quieto)) continue;
        const std::string riga = riga_diagnostica(d, modo.colore) + "\n";
        std::fwrite(riga.data(), 1, riga.size(), out);
    }
    if (modo.quieto)
        return static_cast<int>(std::min<int64_t>(conta_diagnostiche(m, avvisi).errori, INT32_MAX));
    const totali_diagnostiche t = conta_diagnostiche(m, avvisi);
    if (t.omessi > 0)
        std::fprintf(out, "%lld more not shown (the report keeps the first %zu)\n",
                     static_cast<long long>(t.omessi), m.regole.massimo);
    std::fprintf(out, "%lld error%s, %lld warning%s\n", static_cast<long long>(t.errori),
                 t.errori == 1 ? "" : "s", static_cast<long long>(t.avvisi),
                 t.avvisi == 1 ? "" : "s");
    return static_cast<int>(std::min<int64_t>(t.errori, INT32_MAX));
}

}  // namespace binario

#include "service/source_files.h"

#include <unistd.h>

#include <cerrno>

#include "service/file_access.h"

namespace binario {

sorgente leggi_sorgente(const std::string& percorso, const std::string& nome) {
    sorgente s;
    s.nome = nome;
    // Only a name that leads nowhere is missing; a loop of links or a folder
    // without permission is reported with its reason.
    if (::access(percorso.c_str(), F_OK) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        s.stato_file = sorgente::stato::assente;
        return s;
    }
    auto letto = read_file(percorso, massimo_file_descrizione);
    if (letto.ok()) {
        s.testo = std::move(letto).value();
        s.stato_file = sorgente::stato::letto;
    } else {
        s.stato_file = sorgente::stato::illeggibile;
        s.motivo = letto.fault().reason;
        s.troppo_grande = letto.fault().tipo == file_fault::kind::too_large;
    }
    return s;
}

}  // namespace binario

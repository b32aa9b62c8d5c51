// The output folder of a command that writes: made when it is missing and its
// parent exists, as `mkdir` would, never a chain of folders from a mistyped path.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "common/folder_exists.h"
#include "platform/utf8_paths.h"

namespace binario {

struct cartella_uscita {
    bool pronta = false;  // the folder exists now (it was there, or was made)
    bool creata = false;  // it was made here
    std::string motivo;   // why it is not ready: for a message after the folder's name
};

inline cartella_uscita prepara_cartella_uscita(const std::string& cartella) {
    cartella_uscita esito;
    if (folder_exists(cartella)) {
        esito.pronta = true;
        return esito;
    }
    const std::filesystem::path p = path_from_utf8(cartella);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(p, ec))) {
        esito.motivo = "is not a folder";
        return esito;
    }
    std::filesystem::path genitore = p.parent_path();
    if (genitore.empty()) genitore = ".";
    if (!std::filesystem::is_directory(genitore, ec)) {
        esito.motivo = "does not exist, nor does the folder '" + path_to_utf8(genitore) +
                       "' that would hold it";
        return esito;
    }
    std::filesystem::create_directory(p, ec);
    if (ec) {
        esito.motivo = "cannot be made: " + ec.message();
        return esito;
    }
    esito.pronta = esito.creata = true;
    return esito;
}

}  // namespace binario

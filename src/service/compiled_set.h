// Finding a compiled set in a folder and reading its three files, shared by the
// commands that read compiled sets back (render --compiled, decompile, timetable).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/compiled_reader.h"

namespace binario {

// Why a compiled set cannot be found or read: the kind, which the command turns
// into its exit status, and the message (without the command's name).
struct compiled_set_fault {
    enum class kind {
        usage,     // no scenario, or several, in the folder
        io,        // the folder cannot be listed, or a file cannot be read
        bad_data,  // a file larger than any of its kind, or one that does not decode
    };
    kind what;
    std::string message;
};

struct scenario_trovato {
    std::string linea, treno;
};

// The one scenario in `cartella` (NAME_CODE.sim beside NAME_CODE.dat and
// NAME_linea.dat), narrowed by the names given; both names given are taken as
// they are. Throws compiled_set_fault (usage: none or several; io: cannot list).
scenario_trovato scegli_scenario(const std::string& cartella, const std::string& linea,
                                 const std::string& treno);

// A compiled file of kind `tipo` ("plan", "table", "cells") read whole. With
// `facoltativo`, a missing file gives nullopt. A file larger than any of its kind
// throws compiled_set_fault bad_data, any other failure io.
std::optional<std::string> leggi_file_compilato(const std::string& percorso, const char* tipo,
                                                bool facoltativo);

// The decoded file, or compiled_set_fault bad_data naming the file, its
// kind and the first byte that does not fit.
template <typename T>
T decodificato_o_errore(esito_decodifica<T> esito, const std::string& percorso, const char* tipo) {
    if (!esito.valido())
        throw compiled_set_fault{compiled_set_fault::kind::bad_data,
                                 "'" + percorso + "': malformed " + tipo + " file at byte " +
                                     std::to_string(esito.errore->offset) + ": " +
                                     esito.errore->motivo};
    return std::move(esito.dati);
}

}  // namespace binario

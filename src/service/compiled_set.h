// Finding a compiled set in a folder and reading its three files, shared by the
// commands that read compiled sets back (render and view --compiled, decompile,
// timetable). Each call gives its value or the fault (common/status.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/status.h"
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
// they are. Or the fault (usage: none or several; io: cannot list).
result<scenario_trovato, compiled_set_fault> scegli_scenario(const std::string& cartella,
                                                             const std::string& linea,
                                                             const std::string& treno);

// A compiled file of kind `tipo` ("plan", "table", "cells") read whole. With
// `facoltativo`, a missing file gives nullopt. A file larger than any of its kind
// is the fault bad_data, any other failure io.
result<std::optional<std::string>, compiled_set_fault> leggi_file_compilato(
    const std::string& percorso, const char* tipo, bool facoltativo);

// The decoded file, or the fault bad_data naming the file, its kind and the first
// byte that does not fit.
template <typename T>
result<T, compiled_set_fault> decodificato_o_errore(esito_decodifica<T> esito,
                                                    const std::string& percorso, const char* tipo) {
    if (!esito.valido())
        return compiled_set_fault{compiled_set_fault::kind::bad_data,
                                  "'" + percorso + "': malformed " + tipo + " file at byte " +
                                      std::to_string(esito.errore->offset) + ": " +
                                      esito.errore->motivo};
    return std::move(esito.dati);
}

// A compiled set read back: its three files decoded, the plan's checked to be a
// track as well.
struct insieme_letto {
    scenario_trovato nomi;  // from the file names (UTF-8); empty for files given one by one
    std::string percorso_piano, percorso_tabella, percorso_celle;
    insieme_compilato insieme;   // without a plan when it has none or it was not asked for
    bool piano_assente = false;  // the plan was asked for and its file is not there
};

// The three files given one by one. An empty `percorso_piano` reads no plan; with
// `piano_facoltativo` a plan file that is not there is no fault.
result<insieme_letto, compiled_set_fault> leggi_file_insieme(const std::string& percorso_piano,
                                                             const std::string& percorso_tabella,
                                                             const std::string& percorso_celle,
                                                             bool piano_facoltativo);

// The one scenario of `cartella` (narrowed by `linea` and `treno`, see
// scegli_scenario), read under the folder's lock taken shared, so that no writer
// replaces the set while it is read: the three files are of one set. A folder
// where a write was cut short (its journal is there) is refused, as its files may
// mix two sets. Without a plan file the set is read without curves
// (piano_assente); `con_piano` false does not read it.
result<insieme_letto, compiled_set_fault> leggi_insieme_in_cartella(const std::string& cartella,
                                                                    const std::string& linea,
                                                                    const std::string& treno,
                                                                    bool con_piano);

}  // namespace binario

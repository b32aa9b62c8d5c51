// The file-name rule: every name is built from the line name and the train code
// as they stand, blanks included.
#pragma once

#include <string>
#include <string_view>

namespace binario {

inline std::string nome_file_linea(const std::string& linea) {
    return linea + "_linea.txt";
}
inline std::string nome_file_treno(const std::string& linea, const std::string& treno) {
    return linea + "_" + treno + "-.txt";
}
inline std::string nome_file_note(const std::string& linea, const std::string& treno) {
    return linea + "_" + treno + "_" + "note.txt";
}
inline std::string nome_file_rallentamenti(const std::string& linea, const std::string& treno) {
    return linea + "_" + treno + "_" + "rallentamenti.txt";
}
inline std::string nome_file_scheda(const std::string& linea, const std::string& treno) {
    return linea + "_" + treno + "_" + "scheda_treno.txt";
}
// How the names of the three compiled files end; the readers that find a set in a
// folder or tell a file's kind from its name use the same.
inline constexpr std::string_view coda_piano = "_linea.dat";
inline constexpr std::string_view coda_tabella = ".sim";
inline constexpr std::string_view coda_celle = ".dat";

inline std::string nome_file_piano(const std::string& linea) {
    return linea + std::string(coda_piano);
}
inline std::string nome_file_tabella(const std::string& linea, const std::string& treno) {
    return linea + "_" + treno + std::string(coda_tabella);
}
inline std::string nome_file_celle(const std::string& linea, const std::string& treno) {
    return linea + "_" + treno + std::string(coda_celle);
}

// Full name of a file in a folder: the folder as given, "/", the file name.
inline std::string percorso_in(const std::string& cartella, const std::string& nome) {
    return cartella + "/" + nome;
}

}  // namespace binario

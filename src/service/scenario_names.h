// The line name and train code a pair of description files stands for, read from
// their file names when they follow the convention NAME_linea.txt and NAME_CODE-.txt.
#pragma once

#include <optional>
#include <string>

namespace binario {

// The file's own name, without its folder.
std::string base_name(const std::string& percorso);

// "Lavena_Torre Alta" from ".../Lavena_Torre Alta_linea.txt"; nullopt otherwise.
std::optional<std::string> linea_da_nome_file(const std::string& percorso_linea);

// "A 1" from ".../Lavena_Torre Alta_A 1-.txt" given the line name; nullopt when the
// name does not start with linea + "_" and end with "-.txt".
std::optional<std::string> treno_da_nome_file(const std::string& percorso_treno,
                                              const std::string& linea);

// The longest file name a file system takes: 255 bytes on Linux, 255 UTF-16
// units on Windows.
inline constexpr size_t nome_file_massimo = 255;

// The first file `compile` would create for these names (the compiled files and
// the temporary files they are written through, which are longer) whose name the
// file system would refuse as too long, with the length and the limit; nullopt
// when all fit. `check` reports it, as compile would fail on it.
std::optional<std::string> nome_compilato_troppo_lungo(bool piano, const std::string& linea,
                                                       const std::string& treno);

}  // namespace binario

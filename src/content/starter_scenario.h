// The starter scenario of 'binario new': a short line and one train with one
// record of every kind, each under a comment line that says what its fields mean.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace binario {

inline constexpr std::string_view linea_iniziale = "Valle_Monte";
inline constexpr std::string_view treno_iniziale = "R 1";

// The lines of the two description files, without line ends.
std::span<const std::string_view> righe_linea_iniziale();
std::span<const std::string_view> righe_treno_iniziale();

}  // namespace binario

// Times of day as every tool prints them: H:MM:SS, the hours unpadded.
#pragma once

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

namespace binario {

// Hours, minutes and seconds as written, each shown as it stands ("25:70:00" for
// a clock written so), so that a slip stays visible.
inline std::string orario_hms(int64_t ore, int64_t minuti, int64_t secondi) {
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%" PRId64 ":%02" PRId64 ":%02" PRId64, ore, minuti,
                  secondi);
    return buffer;
}

// Seconds since midnight as a time of day; a negative count as itself, "-5 s".
inline std::string orario(int64_t secondi) {
    if (secondi < 0) return std::to_string(secondi) + " s";
    return orario_hms(secondi / 3600, secondi % 3600 / 60, secondi % 60);
}

}  // namespace binario

// Where a record's events land besides its own cell: the warning board and the
// approach steps of a slowdown, the approach marks of a signal and of a station. The recorders
// write them by these rules, and the tools that explain or take back compiled
// cells (the hover, the related-record lookup, the decompiler) read the same ones.
#pragma once

#include <cstdint>

#include "model/format_facts.h"

namespace binario {

// A slowdown that starts past this chainage has a warning board...
constexpr int64_t soglia_avviso_rallentamento = 1500;
// ...this many metres before its start.
constexpr int64_t anticipo_avviso_rallentamento = 1200;

inline bool ha_avviso_rallentamento(int64_t x) {
    return x > soglia_avviso_rallentamento;
}

// The warning board's cell of a slowdown at chainage x (when it has one).
inline int64_t cella_avviso_rallentamento(int64_t x) {
    return cella_evento(x - anticipo_avviso_rallentamento);
}

// The first of the four approach steps before the warning board; the others are
// the three cells before it.
inline int64_t cella_passo_avviso(int64_t x) {
    return cella_profilo(x - anticipo_avviso_rallentamento);
}
constexpr int passi_avviso = 4;

// A signal in cell k marks the approach cells k - 2, k - 4, k - 6 and k - 8
// (100 to 400 m before it), mark j = 1 to 4.
constexpr int marche_segnale = 4;
constexpr int64_t cella_marca_segnale(int64_t k, int j) {
    return k - 2 * int64_t{j};
}

// A station of a type below 25 marks its cell, and all but types 5 and 6 mark the
// four approach cells before it, mark j = 1 to 4 (value 80 + j).
constexpr bool stazione_con_marca(int tipo) {
    return tipo < 25;
}
constexpr bool stazione_con_marche_avvicinamento(int tipo) {
    return tipo < 25 && tipo != 5 && tipo != 6;
}

// The mark's cell of a station whose platform ends at fine_marciapiede, before
// rounding: round(fine / 50 - 1); it must lie past cell 1.
inline double posizione_marca_stazione(int64_t fine_marciapiede) {
    return static_cast<double>(fine_marciapiede) / metri_cella - 1;
}
// The approach cell j of that station, before rounding; only one past cell 1 is
// marked.
inline double posizione_marca_avvicinamento(int64_t fine_marciapiede, int j) {
    return static_cast<double>(fine_marciapiede) / metri_cella - j - 1;
}

}  // namespace binario

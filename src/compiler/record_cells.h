// Where a record's events land besides its own cell: the warning board and the
// approach steps of a slowdown, the approach marks of a signal. The recorders
// write them by these rules, and the tools that explain or take back compiled
// cells (the hover, the related-record lookup, the decompiler) read the same ones.
#pragma once

#include <cstdint>

#include "compiler/format_facts.h"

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

}  // namespace binario

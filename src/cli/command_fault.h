// A failure that ends a command, and the exit status of a compiled set that cannot
// be found or read.
#pragma once

#include <string>
#include <utility>

#include "cli/app.h"
#include "service/compiled_set.h"

namespace binario {

// The exit status and the message (without the command's name).
struct errore_ricerca {
    int stato;
    std::string messaggio;
};

inline int stato_di(const compiled_set_fault& f) {
    switch (f.what) {
        case compiled_set_fault::kind::usage:
            return exit_usage;
        case compiled_set_fault::kind::io:
            return exit_io;
        case compiled_set_fault::kind::bad_data:
            return exit_bad_data;
    }
    return exit_io;
}

// The set read, or errore_ricerca with the fault's exit status and message, for the
// commands that end on errore_ricerca.
template <class T>
T o_errore_ricerca(result<T, compiled_set_fault> letto) {
    if (!letto.ok()) throw errore_ricerca{stato_di(letto.fault()), letto.fault().message};
    return std::move(letto).value();
}

}  // namespace binario

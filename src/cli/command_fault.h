// A failure that ends a command, and the exit status of a compiled set that cannot
// be found or read.
#pragma once

#include <string>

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

}  // namespace binario

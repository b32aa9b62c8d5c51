// The journal of a set of files being replaced in one folder.
//
// Before the first of a set's renames the writer records, in the folder, each
// file of the set with the temporary that replaces it and the second name under
// which its old bytes are kept (none when there was no old file). The journal is
// itself written to a temporary and renamed into place, so it is either whole or
// absent. It is removed after the last rename, and the second names after it. A
// journal found later means that a writer died half-way: the old files are put
// back from their second names, which gives back the whole old set whatever
// number of renames had happened.
//
// A journal is acted on only when it is provably this program's and this user's:
// a regular file (not a link) of this user, every name in it a plain name in the
// folder, each temporary and second name of the form nome_temporaneo gives for
// its own target. Anything else is refused, said, and left as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_set/file_replace.h"

namespace binario {

// The journal's name in the folder.
inline constexpr const char* nome_giornale = ".binario-journal";

// One file of the set, by its name in the folder.
struct voce_giornale {
    std::string bersaglio;   // the file being replaced
    std::string temporaneo;  // its new bytes, until renamed
    std::string copia;       // the old bytes, or empty when there was no old file
    bool operator==(const voce_giornale&) const = default;
};

std::string serializza_giornale(const std::vector<voce_giornale>& voci);
// Nothing when the text is not a whole journal or names a file outside the folder.
std::optional<std::vector<voce_giornale>> analizza_giornale(std::string_view testo);

struct esito_rimessa {
    int errore = 0;                     // errno of the first step that failed
    std::vector<std::string> mancanti;  // targets whose old bytes are gone
};

// Puts the old files of the set back and removes its temporaries; the second
// names stay, for chiudi_giornale. Only the first `rinominati` files can have
// been replaced (all, when not known). When the old bytes of a replaced file are
// gone (its second name removed by someone), nothing is done and the targets are
// named in `mancanti`: the old set cannot come back whole. Each step can be
// repeated after an interruption; the others are still tried after a failure.
esito_rimessa rimetti_vecchi(const std::string& cartella, const std::vector<voce_giornale>& voci,
                             const file_ops& ops, size_t rinominati = SIZE_MAX);

// Ends a set's journal: removes it, syncs the folder, then removes the second
// names, so that a journal is never found without the old files it names.
// Returns 0, or the errno of removing the journal (nothing else is done then).
int chiudi_giornale(const std::string& cartella, const std::vector<voce_giornale>& voci,
                    const file_ops& ops, const blocco_cartella& blocco);

struct esito_ripristino {
    bool giornale = false;       // a journal was found (and the old set put back)
    int temporanei_rimossi = 0;  // abandoned temporaries and second names removed
};

// Mends the folder after a writer that died: puts back the set of a journal left
// there and, where the lock keeps other writers out, removes this program's
// temporaries of the names in `nomi` (of every name when null) and of the journal.
// The caller holds the folder's lock (`blocco`). Throws file_error when the
// journal is refused or cannot be read, or the old set cannot be put back whole;
// the journal then stays.
esito_ripristino ripristina_cartella(const std::string& cartella, const blocco_cartella& blocco,
                                     const file_ops& ops = system_file_ops(),
                                     const std::vector<std::string>* nomi = nullptr);

// True when a journal is present: the set in the folder is not whole until mended.
bool giornale_presente(const std::string& cartella);

}  // namespace binario

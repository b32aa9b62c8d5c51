// The file-set calls the commands make (the folder's lock, replacing files,
// reading one, mending a folder), with their failures as values: the lock's and
// the writer's exceptions end here, at the core library's edge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "file_set/file_replace.h"
#include "file_set/set_journal.h"
#include "platform/folder_lock.h"

namespace binario {

struct file_fault {
    enum class kind {
        busy,       // the folder is in use by another writer, and the caller would not wait
        io,         // a file or folder could not be read or written
        too_large,  // a file holds more than the reader takes
    };
    kind tipo = kind::io;
    std::string path;    // the file or folder
    std::string reason;  // the operating system's reason, or why it was refused
    std::string text() const { return path + ": " + reason; }
};

// prendi_cartella with the system's calls.
result<std::unique_ptr<blocco_cartella>, file_fault> take_folder(
    const std::string& folder, const opzioni_blocco& o = {},
    const std::vector<std::string>& names = {});

// The folder's lock for `recover` (taken as is, nothing mended on the way), then
// ripristina_cartella of every name.
result<esito_ripristino, file_fault> recover_folder(const std::string& folder,
                                                    const opzioni_blocco& o);

// sostituisci_file and sostituisci_file_insieme.
status<file_fault> replace_file(const std::string& path, std::string_view content);
status<file_fault> replace_file_set(const std::vector<file_da_scrivere>& files);

// leggi_file: too_large before reading a file of more than `limit` bytes.
result<std::string, file_fault> read_file(const std::string& path, size_t limit = SIZE_MAX);

}  // namespace binario

// Writing a few text files into one folder as one set: all or none, under the
// folder's lock, never over a file that is there unless asked to. The driver's
// documents and the starter scenario are written this way.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/status.h"
#include "file_set/file_replace.h"
#include "service/compile_service.h"

namespace binario {

struct text_file {
    std::string name;     // the file's name in the folder (UTF-8)
    std::string content;  // its bytes
};

struct text_set_request {
    std::string folder;  // made when missing and its parent exists
    std::vector<text_file> files;
    bool replace = false;             // false: a file already there stops the whole set
    std::vector<std::string> inputs;  // files the set was made from: never replaced
    bool wait_for_folder = true;
    std::function<void()> on_wait;
};

// What kept a set from being written, one of these at a time.
struct text_set_fault {
    enum class kind {
        // Neither the folder nor the folder that would hold it exists: nothing written.
        folder_missing,
        // The folder is in use by another process, and not to be waited for:
        // nothing written.
        folder_busy,
        // Files of the set are already there and the request does not replace them
        // (`existing`, every one of them): nothing written.
        existing_files,
        // A file of the set is one of the request's inputs (`input`, the first found):
        // nothing written, whether the request replaces files or not.
        input_replaced,
        // The folder could not be made or taken, or the set could not be written
        // (`io`; `set_state` says what the folder holds).
        write_failed,
    };
    kind what;
    std::vector<std::string> existing;  // existing_files: their paths, in the set's order
    std::string input;                  // input_replaced: the path of the file of the set
    io_failure io;                      // write_failed
    // After a failed write of the set: whether the files there before are untouched,
    // back in place, or mixed with new ones (the journal stays for recovery).
    errore_insieme::stato set_state = errore_insieme::stato::invariato;

    static text_set_fault of(kind k) { return {k, {}, {}, {}}; }
    static text_set_fault existing_of(std::vector<std::string> paths) {
        return {kind::existing_files, std::move(paths), {}, {}};
    }
    static text_set_fault input_of(std::string path) {
        return {kind::input_replaced, {}, std::move(path), {}};
    }
    static text_set_fault write_failed_of(
        io_failure e, errore_insieme::stato s = errore_insieme::stato::invariato) {
        return {kind::write_failed, {}, {}, std::move(e), s};
    }
};

struct text_set_result {
    // Ok, or what kept the set from being written.
    status<text_set_fault> outcome;
    std::vector<std::string> written;  // paths, once the whole set is in place
    // This call made the folder. It may stand beside any fault that comes after
    // that (all but folder_missing and a folder that could not be made: the folder
    // is made before it is taken and looked into), and the folder stays.
    bool folder_created = false;

    // The outcome is this fault.
    bool failed_with(text_set_fault::kind k) const {
        return !outcome.ok() && outcome.fault().what == k;
    }
};

text_set_result write_text_set(const text_set_request& request);

}  // namespace binario

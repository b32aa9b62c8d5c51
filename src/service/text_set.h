// Writing a few text files into one folder as one set: all or none, under the
// folder's lock, never over a file that is there unless asked to. The driver's
// documents and the starter scenario are written this way.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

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

struct text_set_result {
    std::vector<std::string> written;   // paths, once the whole set is in place
    std::vector<std::string> existing;  // paths already there (replace false): nothing written
    bool folder_created = false;
    bool folder_missing = false;  // neither the folder nor its parent exists: nothing written
    bool folder_busy = false;     // in use, and not to be waited for
    std::optional<std::string> input_replaced;  // a file of the set is one of the inputs
    std::optional<io_failure> error;
    errore_insieme::stato set_state = errore_insieme::stato::invariato;
};

text_set_result write_text_set(const text_set_request& request);

}  // namespace binario

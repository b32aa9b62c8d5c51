// The scenario a folder holds: its one line description file NAME_linea.txt and
// the one train description file NAME_CODE-.txt of that line.
#pragma once

#include <string>
#include <variant>

namespace binario {

struct scenario_files {
    std::string line_file;  // paths inside the folder
    std::string train_file;
};

// The pair, or a sentence saying why the folder gives none (no line file, several,
// no train file for it, several).
std::variant<scenario_files, std::string> find_scenario_files(const std::string& folder);

}  // namespace binario

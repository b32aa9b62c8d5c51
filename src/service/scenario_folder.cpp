#include "service/scenario_folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/file_names.h"
#include "platform/utf8_paths.h"
#include "service/scenario_names.h"

namespace binario {

namespace {

std::string quoted(const std::string& s) {
    return "'" + s + "'";
}

std::string names(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += (s.empty() ? "" : ", ") + quoted(base_name(x));
    return s;
}

}  // namespace

std::variant<scenario_files, std::string> find_scenario_files(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(path_from_utf8(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code e;
        if (it->is_regular_file(e))
            files.push_back(percorso_in(folder, path_to_utf8(it->path().filename())));
    }
    if (ec) return "cannot list " + quoted(folder) + ": " + ec.message();
    std::sort(files.begin(), files.end());

    std::vector<std::string> lines;
    for (const std::string& f : files)
        if (linea_da_nome_file(f)) lines.push_back(f);
    if (lines.empty()) return quoted(folder) + " holds no line description file (NAME_linea.txt)";
    if (lines.size() > 1)
        return quoted(folder) + " holds several line description files (" + names(lines) +
               "); give LINE and TRAIN";
    const std::string linea = *linea_da_nome_file(lines[0]);
    std::vector<std::string> trains;
    for (const std::string& f : files)
        if (treno_da_nome_file(f, linea)) trains.push_back(f);
    if (trains.empty())
        return quoted(folder) + " holds no train description file of the line (" +
               nome_file_treno(linea, "CODE") + ")";
    if (trains.size() > 1)
        return quoted(folder) + " holds several train description files (" + names(trains) +
               "); give LINE and TRAIN";
    return scenario_files{lines[0], trains[0]};
}

}  // namespace binario

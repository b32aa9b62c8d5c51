#include "service/text_set.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "common/file_names.h"
#include "common/folder_exists.h"
#include "platform/folder_lock.h"
#include "platform/utf8_paths.h"

namespace binario {

namespace {

// The folder holding `folder` ("." for a bare name).
std::string parent_of(const std::string& folder) {
    const std::filesystem::path p = path_from_utf8(folder);
    std::filesystem::path parent = p.parent_path();
    if (p.has_filename() == false) parent = p.parent_path().parent_path();
    return parent.empty() ? std::string(".") : path_to_utf8(parent);
}

}  // namespace

text_set_result write_text_set(const text_set_request& r) {
    text_set_result out;
    if (!folder_exists(r.folder)) {
        if (!folder_exists(parent_of(r.folder))) {
            out.outcome = text_set_fault::of(text_set_fault::kind::folder_missing);
            return out;
        }
        std::error_code ec;
        if (!std::filesystem::create_directory(path_from_utf8(r.folder), ec) && ec) {
            out.outcome = text_set_fault::write_failed_of(
                io_failure{r.folder, "cannot make the folder: " + ec.message()});
            return out;
        }
        out.folder_created = true;
    }
    try {
        opzioni_blocco o;
        o.attendi = r.wait_for_folder;
        o.avviso_attesa = r.on_wait;
        const auto lock = prendi_cartella(r.folder, o);
        std::vector<file_da_scrivere> files;
        std::vector<std::string> existing;
        for (const text_file& f : r.files) {
            const std::string path = percorso_in(r.folder, f.name);
            std::error_code ec;
            if (std::filesystem::exists(
                    std::filesystem::symlink_status(path_from_utf8(path), ec))) {
                existing.push_back(path);
                for (const std::string& input : r.inputs)
                    if (std::filesystem::equivalent(path_from_utf8(path), path_from_utf8(input),
                                                    ec)) {
                        out.outcome = text_set_fault::input_of(path);
                        return out;
                    }
            }
            files.push_back({path, f.content});
        }
        if (!r.replace && !existing.empty()) {
            out.outcome = text_set_fault::existing_of(std::move(existing));
            return out;
        }
        sostituisci_file_insieme(files);
        for (const file_da_scrivere& f : files) out.written.push_back(f.percorso);
    } catch (const cartella_occupata&) {
        out.outcome = text_set_fault::of(text_set_fault::kind::folder_busy);
    } catch (const errore_insieme& e) {
        out.outcome =
            text_set_fault::write_failed_of(io_failure{e.percorso(), e.motivo()}, e.esito());
    } catch (const file_error& e) {
        out.outcome = text_set_fault::write_failed_of(io_failure{e.percorso(), e.motivo()});
    }
    return out;
}

}  // namespace binario

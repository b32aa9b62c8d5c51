/*
 * Each call runs one operation of the lock or file-writing layer inside a try block and returns
 * either its result or a file_fault built from the exception it caught. The two helpers fill in
 * the fault, so its kind is settled by which handler ran. Only the listed exception types are
 * turned into values: others, std::bad_alloc for one, still pass through to the caller.
 */
#include "service/file_access.h"

namespace binario {

namespace {

file_fault da_file_error(const file_error& e, file_fault::kind k = file_fault::kind::io) {
    return {k, e.percorso(), e.motivo()};
}

file_fault da_occupata(const cartella_occupata& e) {
    return {file_fault::kind::busy, e.cartella(), "in use by another writer"};
}

}  // namespace

result<std::unique_ptr<blocco_cartella>, file_fault> take_folder(
    const std::string& folder, const opzioni_blocco& o, const std::vector<std::string>& names) {
    try {
        return prendi_cartella(folder, o, system_file_ops(), names);
    } catch (const cartella_occupata& e) {
        return da_occupata(e);
    } catch (const file_error& e) {
        return da_file_error(e);
    }
}

result<esito_ripristino, file_fault> recover_folder(const std::string& folder,
                                                    const opzioni_blocco& o) {
    try {
        // The lock object lives to the end of the try block, so it outlasts the mending; on an
        // exception it is destroyed before a handler builds the fault.
        blocco_cartella blocco(folder, o);
        // Every temporary of this program's is swept here, whatever file it was for.
        return ripristina_cartella(folder, blocco);
    } catch (const cartella_occupata& e) {
        return da_occupata(e);
    } catch (const file_error& e) {
        return da_file_error(e);
    }
}

status<file_fault> replace_file(const std::string& path, std::string_view content) {
    try {
        sostituisci_file(path, content);
        return {};
    } catch (const file_error& e) {
        return da_file_error(e);
    }
}

status<file_fault> replace_file_set(const std::vector<file_da_scrivere>& files) {
    try {
        sostituisci_file_insieme(files);
        return {};
    } catch (const file_error& e) {
        return da_file_error(e);
    }
}

result<std::string, file_fault> read_file(const std::string& path, size_t limit) {
    try {
        return leggi_file(path, limit);
    } catch (const file_troppo_grande& e) {
        // Caught before file_error because this exception also passes as one: with the handlers
        // the other way round, an oversized file would be reported as io.
        return da_file_error(e, file_fault::kind::too_large);
    } catch (const file_error& e) {
        return da_file_error(e);
    }
}

}  // namespace binario

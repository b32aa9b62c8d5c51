#include "service/scenario_names.h"

#include <cstddef>
#include <vector>

#include "common/file_names.h"
#include "file_set/file_replace.h"
#include "platform/utf8_paths.h"

namespace binario {

std::string base_name(const std::string& percorso) {
    auto barra = last_separator(percorso);
    return barra == std::string::npos ? percorso : percorso.substr(barra + 1);
}

namespace {
bool finisce_con(const std::string& s, const std::string& coda) {
    return s.size() >= coda.size() && s.compare(s.size() - coda.size(), coda.size(), coda) == 0;
}
}  // namespace

std::optional<std::string> linea_da_nome_file(const std::string& percorso_linea) {
    const std::string nome = base_name(percorso_linea);
    const std::string coda = "_linea.txt";
    if (!finisce_con(nome, coda) || nome.size() == coda.size()) return std::nullopt;
    return nome.substr(0, nome.size() - coda.size());
}

std::optional<std::string> treno_da_nome_file(const std::string& percorso_treno,
                                              const std::string& linea) {
    const std::string nome = base_name(percorso_treno);
    const std::string testa = linea + "_", coda = "-.txt";
    if (nome.size() <= testa.size() + coda.size() || nome.compare(0, testa.size(), testa) != 0 ||
        !finisce_con(nome, coda))
        return std::nullopt;
    return nome.substr(testa.size(), nome.size() - testa.size() - coda.size());
}

namespace {
// The length of a UTF-8 name as the file system counts it.
size_t lunghezza_nome(const std::string& nome) {
#ifdef _WIN32
    size_t unita = 0;
    for (unsigned char c : nome) {
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte
        unita += c >= 0xF0 ? 2 : 1;        // beyond the BMP: a surrogate pair
    }
    return unita;
#else
    return nome.size();
#endif
}
}  // namespace

std::optional<std::string> nome_compilato_troppo_lungo(bool piano, const std::string& linea,
                                                       const std::string& treno) {
    std::vector<std::string> nomi;
    if (piano) nomi.push_back(nome_file_piano(linea));
    nomi.push_back(nome_file_tabella(linea, treno));
    nomi.push_back(nome_file_celle(linea, treno));
    for (const std::string& nome : nomi) {
        const std::string temporaneo = base_name(nome_temporaneo("d/" + nome));
        const std::string limite = ", beyond the " + std::to_string(nome_file_massimo) +
                                   " a file name may have: 'binario compile' would fail to "
                                   "write it; shorten the line name or the train code";
        if (lunghezza_nome(nome) > nome_file_massimo)
            return "the compiled file name '" + nome + "' has " +
                   std::to_string(lunghezza_nome(nome)) + " characters" + limite;
        if (lunghezza_nome(temporaneo) > nome_file_massimo)
            return "the compiled file '" + nome + "' is written through a temporary file of " +
                   std::to_string(lunghezza_nome(temporaneo)) + " characters ('." + nome +
                   ".tmp-' and 16 more)" + limite;
    }
    return std::nullopt;
}

}  // namespace binario

// binario_casuale COUNT SEED DIR: writes COUNT random scenarios into DIR/0000,
// DIR/0001, ..., each a line and a train description file named as 'binario
// compile' expects them. Most are drawn valid (random_scenario.h); about half are
// then mutated line by line (a line dropped, doubled, moved, or a number changed),
// so that faults, warnings and overwrites turn up too. For differential runs of
// two builds (bench/differential.sh): the same COUNT and SEED give the same files.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "random_scenario.h"
#include "service/file_access.h"

namespace {

std::vector<std::string> righe(const std::string& testo) {
    std::vector<std::string> r;
    size_t inizio = 0;
    while (inizio < testo.size()) {
        const size_t fine = testo.find('\n', inizio);
        const size_t a = fine == std::string::npos ? testo.size() : fine + 1;
        r.push_back(testo.substr(inizio, a - inizio));
        inizio = a;
    }
    return r;
}

// One to three changes, each to a random line: dropped, doubled, moved elsewhere,
// or one of its digits changed.
std::string muta(const std::string& testo, std::mt19937_64& r) {
    std::vector<std::string> l = righe(testo);
    const int volte = 1 + static_cast<int>(r() % 3);
    for (int v = 0; v < volte && !l.empty(); ++v) {
        const size_t i = r() % l.size();
        switch (r() % 4) {
            case 0:
                l.erase(l.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            case 1:
                l.insert(l.begin() + static_cast<std::ptrdiff_t>(i), l[i]);
                break;
            case 2: {
                const std::string riga = l[i];
                l.erase(l.begin() + static_cast<std::ptrdiff_t>(i));
                l.insert(l.begin() + static_cast<std::ptrdiff_t>(r() % (l.size() + 1)), riga);
                break;
            }
            default: {
                std::vector<size_t> cifre;
                for (size_t k = 0; k < l[i].size(); ++k)
                    if (l[i][k] >= '0' && l[i][k] <= '9') cifre.push_back(k);
                if (!cifre.empty())
                    l[i][cifre[r() % cifre.size()]] = static_cast<char>('0' + r() % 10);
            }
        }
    }
    std::string out;
    for (const std::string& riga : l) out += riga;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: binario_casuale COUNT SEED DIR\n");
        return 64;
    }
    const long quanti = std::strtol(argv[1], nullptr, 10);
    const unsigned long long seme = std::strtoull(argv[2], nullptr, 10);
    const std::string cartella = argv[3];
    std::mt19937_64 r(seme);
    for (long n = 0; n < quanti; ++n) {
        binario::scenario_generato g = binario::scenario_casuale([&r](int64_t lo, int64_t hi) {
            return lo + static_cast<int64_t>(r() % static_cast<uint64_t>(hi - lo + 1));
        });
        if (r() % 2 == 0) g.testo_linea = muta(g.testo_linea, r);
        if (r() % 2 == 0) g.testo_treno = muta(g.testo_treno, r);
        char nome[24];
        std::snprintf(nome, sizeof nome, "%04ld", n);
        const std::string dir = binario::percorso_in(cartella, nome);
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        const std::string linea = binario::percorso_in(dir, binario::nome_file_linea(g.linea));
        const std::string treno =
            binario::percorso_in(dir, binario::nome_file_treno(g.linea, g.treno));
        for (const auto& [p, t] : {std::pair{&linea, &g.testo_linea}, {&treno, &g.testo_treno}}) {
            const auto scritto = binario::replace_file(*p, *t);
            if (!scritto.ok()) {
                std::fprintf(stderr, "binario_casuale: %s\n", scritto.fault().text().c_str());
                return 74;
            }
        }
    }
    return 0;
}

// The plan written a block at a time: the same bytes as the whole-file serialiser
// for every block size, and a producer that fails leaves no file behind.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "file_set/file_replace.h"
#include "formats/compiled_files.h"
#include "test_support.h"

namespace binario {
namespace {

// One plan mixing integers, reals and unassigned elements feeds the first test, which joins the
// blocks passed to its callback and compares them with the string built in one go. The second test
// needs no plan: it runs a hand-made producer against a real folder.
modello piano_misto() {
    modello m;
    m.planimetria.dimensiona(40);
    m.planimetria.assegna_intero(0, 0, -7);
    m.planimetria.assegna_intero(1, 1, 1);
    // At t = 30 the columns get about 3 and -3e11, the latter beyond 32-bit integers; later points
    // stay unassigned.
    for (int32_t t = 2; t <= 30; ++t) {
        m.planimetria.assegna_reale(t, 0, t * 0.1);
        m.planimetria.assegna_reale(t, 1, -t * 1e10);
    }
    return m;
}

TEST(PlanBlocks, EveryBlockSizeGivesTheWholeFile) {
    const modello m = piano_misto();
    const std::string intero = serializza_piano(m);
    for (size_t blocco : {10, 11, 13, 64, 1000, 1 << 20}) {
        std::string unito;
        size_t blocchi = 0;
        serializza_piano_a_blocchi(m, blocco, [&](std::string_view b) {
            EXPECT_LE(b.size(), blocco);
            unito.append(b);
            ++blocchi;
        });
        EXPECT_EQ(unito, intero) << blocco;
        // Follows from the size limit: 25 bytes in blocks of at most 10 take at least 3 calls.
        EXPECT_GE(blocchi * blocco, intero.size());
    }
}

TEST(PlanBlocks, ProducerFailingHalfWayLeavesTheOldFile) {
    test::cartella_temporanea c;
    const std::string percorso = c.percorso() + "/f.dat";
    sostituisci_file(percorso, "vecchio");
    auto produci = [](const ricevi_blocco& r) {
        // One block is delivered before the throw, so the failure comes after output has begun.
        r(std::string(3000, 'x'));
        throw std::logic_error("bad element");
    };
    EXPECT_THROW(sostituisci_file_prodotti({{percorso, produci, {}}}), std::logic_error);
    EXPECT_EQ(test::leggi(percorso), "vecchio");
    // Lists the whole folder, so a leftover under any name fails.
    EXPECT_EQ(test::elenco(c.percorso()), std::vector<std::string>{"f.dat"})
        << "a temporary file was left behind";
}

}  // namespace
}  // namespace binario

// The file-set calls as the commands make them: every failure comes back as a
// fault of its kind, naming the file, and none is thrown.
#include "service/file_access.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace binario {
namespace {

TEST(FileAccess, FailuresComeBackAsFaultsOfTheirKind) {
    test::cartella_temporanea dir;
    const std::string file = dir.file("a.txt");
    ASSERT_TRUE(replace_file(file, "0123456789").ok());
    EXPECT_EQ(read_file(file).value(), "0123456789");

    const auto grande = read_file(file, 9);
    ASSERT_FALSE(grande.ok());
    EXPECT_EQ(grande.fault().tipo, file_fault::kind::too_large);
    EXPECT_EQ(grande.fault().path, file);

    const std::string assente = dir.file("missing/b.txt");
    const auto non_letto = read_file(assente);
    ASSERT_FALSE(non_letto.ok());
    EXPECT_EQ(non_letto.fault().tipo, file_fault::kind::io);
    EXPECT_EQ(non_letto.fault().path, assente);
    EXPECT_EQ(non_letto.fault().text(), assente + ": " + non_letto.fault().reason);

    const status<file_fault> non_scritto = replace_file_set({{assente, "x"}, {file, "y"}});
    ASSERT_FALSE(non_scritto.ok());
    EXPECT_EQ(non_scritto.fault().tipo, file_fault::kind::io);
    EXPECT_EQ(read_file(file).value(), "0123456789");  // the set is written whole or not at all

    EXPECT_FALSE(take_folder(dir.file("missing")).ok());
    const auto preso = take_folder(dir.percorso());
    ASSERT_TRUE(preso.ok());
    EXPECT_NE(preso.value(), nullptr);
    const auto mendato = recover_folder(dir.file("missing"), {});
    ASSERT_FALSE(mendato.ok());
    EXPECT_EQ(mendato.fault().tipo, file_fault::kind::io);
}

}  // namespace
}  // namespace binario

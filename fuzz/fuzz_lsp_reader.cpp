// libFuzzer target for the language server's message reader. The input is fed
// whole and, in a second reader, in pieces whose sizes come from the input
// itself; both must hand out the same messages and faults, and neither may hold
// more than one message's worth of bytes. Then the whole input goes to a server,
// which must never throw or end the process, must answer every malformed message
// (a bad header, a body nested too deep or too large, text that is not JSON) with
// a parse error, and must send only well-framed JSON. The checks are in
// lsp_entry.cpp (prova_server_lsp), which the test suite replays too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string guasto =
        binario::fuzz::prova_server_lsp({reinterpret_cast<const char*>(data), size});
    if (!guasto.empty()) {
        std::fprintf(stderr, "fuzz_lsp_reader: %s\n", guasto.c_str());
        std::abort();
    }
    return 0;
}

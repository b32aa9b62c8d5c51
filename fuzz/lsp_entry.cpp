// The entry of fuzz_lsp_reader, shared with the test that replays the stored inputs:
// the language server's message reader and the server behind it on any bytes.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_entries.h"
#include "lsp/json_limits.h"
#include "lsp/language_server.h"
#include "lsp/message_framing.h"

namespace binario::fuzz {

namespace {

// The messages and faults a reader hands out, "+" before a body, "!" before a fault;
// sets `troppo` when the reader holds more than one message's worth of bytes.
std::vector<std::string> leggi(lsp::message_reader& r, bool& troppo) {
    std::vector<std::string> out;
    while (auto m = r.next()) out.push_back(m->ok ? "+" + m->body : "!" + m->fault);
    constexpr size_t limite = lsp::message_reader::max_body + lsp::message_reader::max_header + 4;
    if (r.pending() > limite) troppo = true;
    return out;
}

}  // namespace

std::string prova_server_lsp(std::string_view in) {
    bool troppo = false;
    lsp::message_reader intero;
    intero.feed(in);
    const std::vector<std::string> attesi = leggi(intero, troppo);

    // The same bytes in pieces whose sizes come from the input itself.
    lsp::message_reader a_pezzi;
    std::vector<std::string> visti;
    size_t i = 0, k = 0;
    while (i < in.size()) {
        const size_t n = 1 + static_cast<unsigned char>(in[k++ % in.size()]) % 23;
        a_pezzi.feed(in.substr(i, n));
        i += n;
        for (std::string& m : leggi(a_pezzi, troppo)) visti.push_back(std::move(m));
    }
    if (troppo) return "the reader holds more than one message";
    if (visti != attesi) return "pieces and the whole give different messages";

    // Every header fault, every body beyond the limits of depth and size, and every
    // body that is not JSON gets a parse-error answer (unless an "exit" ended the
    // server first). The limits are looked at first: they keep the parse from
    // recursing into a body nested too deep.
    size_t da_rifiutare = 0;
    for (const std::string& m : attesi) {
        const std::string_view corpo = std::string_view(m).substr(1);
        if (m[0] == '!' || lsp::beyond_json_limits(corpo) || !nlohmann::json::accept(corpo))
            ++da_rifiutare;
    }
    std::string risposte;
    lsp::language_server server([&](const std::string& m) { risposte += m; });
    server.receive(in);
    lsp::message_reader uscita;
    uscita.feed(risposte);
    size_t rifiutati = 0;
    while (auto m = uscita.next()) {
        if (!m->ok) return "the server framed an answer badly";
        const nlohmann::json j = nlohmann::json::parse(m->body, nullptr, false);
        if (j.is_discarded()) return "the server sent something that is not JSON";
        if (j.contains("error") && j["error"]["code"] == -32700) ++rifiutati;
    }
    if (!server.exited() && rifiutati != da_rifiutare)
        return "a malformed message got no parse-error answer";
    return {};
}

}  // namespace binario::fuzz

#include "common/text_excerpt.h"

namespace binario {

std::string testo_in_breve(std::string_view testo) {
    if (testo.size() <= echo_whole) return std::string(testo);
    return std::string(testo.substr(0, echo_start)) + "\x85 (" + std::to_string(testo.size()) +
           " characters)";
}

std::string utf8_in_breve(std::string_view text) {
    if (text.size() <= echo_whole) return std::string(text);
    size_t cut = echo_start;
    // Continuation bytes belong to the character before the cut.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "\xE2\x80\xA6 (" + std::to_string(text.size()) +
           " bytes)";
}

}  // namespace binario

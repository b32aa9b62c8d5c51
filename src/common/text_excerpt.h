// Texts from the input as messages echo them. An item can be megabytes long (a run
// of ten million digits is one item); a message that repeats it whole is unreadable
// and costs its size again for every copy of the message. A long text is cut to its
// start, an ellipsis and its length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace binario {

// Texts up to this many bytes are echoed whole.
inline constexpr size_t echo_whole = 40;
// A longer one keeps this many bytes of its start.
inline constexpr size_t echo_start = 20;

// A Windows-1252 text (a diagnostic's): itself, or its start, "…" (0x85) and
// " (N characters)".
std::string testo_in_breve(std::string_view testo);

// The same for UTF-8 text: cut before a whole character, "…" in UTF-8 and
// " (N bytes)".
std::string utf8_in_breve(std::string_view text);

}  // namespace binario

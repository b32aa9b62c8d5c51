// The shape a message body may have before it is parsed. The JSON library parses,
// copies and writes nested values by recursion, so a body nested a hundred thousand
// levels deep would end the server with a stack overflow; and a body of millions of
// tiny values costs far more memory than its bytes. Both are refused up front, in
// one pass over the bytes that recurses nowhere.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace binario::lsp {

struct json_limits {
    // Arrays and objects inside one another; a client's messages nest about ten deep.
    size_t max_depth = 128;
    // Values and members, counted by their separators; a message that carries a
    // document's text holds a few dozen.
    size_t max_values = 1000000;
};

// Why `body` is beyond the limits, in English; nullopt when it is within them. Text
// that is not JSON passes here: the parser refuses it.
std::optional<std::string> beyond_json_limits(std::string_view body,
                                              const json_limits& limits = {});

}  // namespace binario::lsp

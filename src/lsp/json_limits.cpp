#include "lsp/json_limits.h"

namespace binario::lsp {

std::optional<std::string> beyond_json_limits(std::string_view body, const json_limits& limits) {
    size_t depth = 0, values = 1;
    bool in_string = false;
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (in_string) {
            if (c == '\\')
                ++i;  // the escaped character, a quote perhaps, is no end of the string
            else if (c == '"')
                in_string = false;
            continue;
        }
        switch (c) {
            case '"':
                in_string = true;
                break;
            case '[':
            case '{':
                if (++depth > limits.max_depth)
                    return "the message nests deeper than " + std::to_string(limits.max_depth) +
                           " levels";
                [[fallthrough]];
            case ',':
                if (++values > limits.max_values)
                    return "the message holds more than " + std::to_string(limits.max_values) +
                           " values";
                break;
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return std::nullopt;
}

}  // namespace binario::lsp

#include "lsp/message_framing.h"

#include <algorithm>
#include <charconv>

namespace binario::lsp {

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

constexpr std::string_view length_name = "content-length";
// The longest "Content-Length: N" line looked for after a bad header.
constexpr size_t max_length_line = 64;

enum class match { yes, no, more };

// Whether `s` begins with a line "Content-Length: N" (the name in any case, blanks
// around the colon and after the number). No JSON body holds one: JSON escapes CR
// and LF in its strings. Only the first max_length_line bytes are looked at, so the
// answer depends on the bytes alone, not on how they were split as they came.
match length_line_at(std::string_view s) {
    const std::string_view w = s.substr(0, max_length_line);
    const match past_end = s.size() < max_length_line ? match::more : match::no;
    size_t i = 0;
    for (; i < length_name.size(); ++i) {
        if (i == w.size()) return past_end;
        if (lower(w[i]) != length_name[i]) return match::no;
    }
    const auto blanks = [&] {
        while (i < w.size() && (w[i] == ' ' || w[i] == '\t')) ++i;
    };
    blanks();
    if (i == w.size()) return past_end;
    if (w[i++] != ':') return match::no;
    blanks();
    const size_t digits = i;
    while (i < w.size() && w[i] >= '0' && w[i] <= '9') ++i;
    if (i == w.size()) return past_end;
    if (i == digits) return match::no;
    blanks();
    if (i + 1 >= w.size()) return past_end;
    return w[i] == '\r' && w[i + 1] == '\n' ? match::yes : match::no;
}

framed_message fault(std::string text) {
    framed_message m;
    m.ok = false;
    m.fault = std::move(text);
    return m;
}

}  // namespace

void message_reader::feed(std::string_view bytes) {
    if (skip_ > 0) {
        const size_t n = std::min(skip_, bytes.size());
        skip_ -= n;
        bytes.remove_prefix(n);
    }
    buffer_.append(bytes);
}

void message_reader::compact() {
    // Consumed bytes are dropped once they make up most of the buffer, so that a
    // long session holds no more than the message being read.
    if (start_ > 0 && start_ * 2 >= buffer_.size()) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
}

void message_reader::drop_body(size_t length) {
    // The body's bytes are dropped as they come instead of being held.
    const size_t held = std::min(length, buffer_.size() - start_);
    start_ += held;
    skip_ = length - held;
    compact();
}

bool message_reader::resynchronise() {
    const std::string_view rest(buffer_.data() + start_, buffer_.size() - start_);
    for (size_t i = 0; i < rest.size(); ++i) {
        if (lower(rest[i]) != 'c') continue;
        const match m = length_line_at(rest.substr(i));
        if (m == match::no) continue;
        start_ += i;
        if (m == match::yes) {
            lost_ = false;
            return true;
        }
        compact();  // held: at most one line's start
        return false;
    }
    start_ = buffer_.size();
    compact();
    return false;
}

std::optional<framed_message> message_reader::read_header() {
    if (lost_ && !resynchronise()) return std::nullopt;
    const std::string_view rest(buffer_.data() + start_, buffer_.size() - start_);
    // The header block, its empty line included, must end within max_header bytes.
    const size_t end = rest.substr(0, max_header).find("\r\n\r\n");
    if (end == std::string_view::npos) {
        if (rest.size() <= max_header) return std::nullopt;
        // No end of header in sight: look for the next header past this one's start.
        start_ += 1;
        lost_ = true;
        compact();
        return fault("header longer than " + std::to_string(max_header) + " bytes");
    }
    const std::string_view header = rest.substr(0, end);
    const size_t block = start_;
    start_ += end + 4;
    std::optional<size_t> length;
    std::string problem;
    size_t pos = 0;
    while (pos <= header.size()) {
        size_t eol = header.find("\r\n", pos);
        if (eol == std::string_view::npos) eol = header.size();
        const std::string_view line = header.substr(pos, eol - pos);
        pos = eol + 2;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            problem = "header line without ':'";
            continue;
        }
        if (!same_name(trimmed(line.substr(0, colon)), length_name)) continue;
        const std::string_view value = trimmed(line.substr(colon + 1));
        size_t n = 0;
        const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (value.empty() || ec != std::errc() || p != value.data() + value.size())
            problem = "Content-Length is not a whole number";
        else
            length = n;
    }
    if (!length) {
        // Where the body ends is unknown: the next header tells. It is looked for
        // from the block's second byte on, since a message glued to the end of
        // garbage has its header line inside this block.
        start_ = block + 1;
        lost_ = true;
        compact();
        return fault(problem.empty() ? "header without Content-Length" : problem);
    }
    if (!problem.empty()) {
        drop_body(*length);
        return fault(problem);
    }
    if (*length > max_body) {
        drop_body(*length);
        return fault("message of " + std::to_string(*length) + " bytes is above the limit of " +
                     std::to_string(max_body));
    }
    body_ = *length;
    return std::nullopt;
}

std::optional<framed_message> message_reader::next() {
    if (!body_) {
        if (auto f = read_header()) return f;
        if (!body_) return std::nullopt;
    }
    if (buffer_.size() - start_ < *body_) return std::nullopt;
    framed_message m;
    m.body.assign(buffer_, start_, *body_);
    start_ += *body_;
    body_.reset();
    compact();
    return m;
}

std::string frame(std::string_view body) {
    std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    out.append(body);
    return out;
}

}  // namespace binario::lsp

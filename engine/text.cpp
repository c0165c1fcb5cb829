/*
 * Byte-wise ASCII helpers that ignore the locale: bytes outside the ASCII letters, such as those
 * of UTF-8 sequences, keep their value when case is changed.
 */
#include "text.h"

namespace kestrow::text {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Returns a view into the caller's characters, which must outlive it; all-blank input gives an
// empty view.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The first item gets no separator, so an empty list gives an empty string.
        if (i) out += separator;
        out += items[i];
    }
    return out;
}

} // namespace kestrow::text

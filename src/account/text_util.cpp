/*
 * Byte-level text helpers for the account code: percent-encoding for URL paths, ASCII trimming and
 * lower-casing, and a UTF-8 character count used by the length rules.
 */
#include "account/text_util.hpp"

#include <algorithm>
#include <cctype>

namespace quavel::account {

std::string percentEncode(std::string_view text, std::string_view keep) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || keep.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // Each byte that is not kept becomes "%" plus the upper-case hex digits of its high
            // and low nibble, so a space becomes "%20".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string trimmed(std::string_view text) {
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    auto begin = std::find_if(text.begin(), text.end(), notSpace);
    auto end = std::find_if(text.rbegin(), text.rend(), notSpace).base();
    // On all-space input begin meets or passes end, which gives an empty string.
    return begin < end ? std::string(begin, end) : std::string();
}

std::string lowerCased(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::size_t characterCount(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; }));
}

} // namespace quavel::account

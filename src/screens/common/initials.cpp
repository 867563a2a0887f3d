/*
 * Takes the first character of trimmed text as a whole UTF-8 sequence, then upper-cases it only
 * when it is a single byte, so a multi-byte initial is returned unchanged.
 */
#include "screens/common/initials.hpp"

#include "ledger/store/text.hpp"

#include <cctype>

namespace quavel::screens {

std::string firstCharacter(std::string_view text) {
    text = ledger::trimWhitespace(text);
    if (text.empty()) return {};
    char32_t c = 0;
    // A byte below 0x80 is one character; otherwise decodeUtf8's result is taken as the length,
    // and a zero result still takes one byte.
    const std::size_t len = static_cast<unsigned char>(text[0]) < 0x80 ? 1 : ledger::decodeUtf8(text, 0, c);
    return std::string(text.substr(0, len == 0 ? 1 : len));
}

std::string initialLetter(std::string_view text) {
    std::string first = firstCharacter(text);
    if (first.size() == 1) first[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(first[0])));
    return first;
}

} // namespace quavel::screens

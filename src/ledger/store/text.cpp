/*
 * Encodes, decodes, trims and lower-cases UTF-8 text for the store. trimWhitespace and toLowerCase
 * walk the bytes themselves and hand only bytes at or above 0x80 to decodeUtf8. A byte that
 * decodeUtf8 rejects is treated as one stray byte, never as an error. Lower-casing takes its
 * mapping from one C.UTF-8 character-type locale, built on first use and shared by all later
 * calls.
 */
#include "ledger/store/text.hpp"

#include <algorithm>
#include <iterator>
#include <locale.h>
#include <wctype.h>

namespace quavel::ledger {

namespace {

// The UTF-8 character-type tables; made once, never changed, never freed.
locale_t unicodeCType() {
    // Built on the first call only. newlocale gives null when C.UTF-8 is not installed, so callers
    // must check before using it.
    static const locale_t kLocale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return kLocale;
}

} // namespace

// Writes c in its shortest form. For example, U+00E9 takes the two-byte branch: 0xC0|(0xE9>>6) =
// 0xC3, then 0x80|(0xE9&0x3F) = 0xA9. c must already be a valid code point, because no range is
// checked.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Requires i < s.size(). ASCII lead bytes also return 0, so callers deal with bytes below 0x80
// first.
std::size_t decodeUtf8(std::string_view s, std::size_t i, char32_t& out) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    char32_t c = 0;
    // 0xC0 and 0xC1 are excluded because they could only begin an overlong two-byte form, so
    // two-byte results need no later check.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        c = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        c = b0 & 0x07;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // Longer forms must hold values that shorter forms cannot, four-byte values end at U+10FFFF,
    // and surrogate halves are never accepted.
    const bool overlong = (len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF));
    if (overlong || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    out = c;
    return len;
}

namespace {

bool isWhitespace(char32_t c) {
    static constexpr char32_t kSpaces[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0xA0,
                                           0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF};
    return (c >= 0x2000 && c <= 0x200A) || std::find(std::begin(kSpaces), std::end(kSpaces), c) != std::end(kSpaces);
}

} // namespace

std::string_view trimWhitespace(std::string_view text) {
    std::size_t begin = text.size();
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = static_cast<unsigned char>(text[i]);
        std::size_t len = 1;
        if (c >= 0x80) {
            len = decodeUtf8(text, i, c);
            // A byte that is not valid UTF-8 is kept: it is not white space.
            if (len == 0) {
                len = 1;
                c = U'\uFFFD';
            }
        }
        if (!isWhitespace(c)) {
            if (begin == text.size()) begin = i;
            end = i + len;
        }
        i += len;
    }
    // For example, two spaces, "ab" and one space give begin 2, end 4 and the view "ab". Empty or
    // all-white text leaves begin at size and end at 0, so the view is empty. The view points into
    // text.
    return begin < end ? text.substr(begin, end - begin) : std::string_view{};
}

bool isBlank(std::string_view text) { return trimWhitespace(text).empty(); }

std::string toLowerCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const locale_t unicode = unicodeCType();
    for (std::size_t i = 0; i < text.size();) {
        const char ch = text[i];
        if (static_cast<unsigned char>(ch) < 0x80) {
            out += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
            ++i;
            continue;
        }
        char32_t c = 0;
        const std::size_t len = decodeUtf8(text, i, c);
        if (len == 0) {
            // The invalid byte is copied alone, and the byte after it is examined afresh.
            out += ch;
            ++i;
            continue;
        }
        // Without the locale, non-ASCII characters pass through unchanged.
        if (unicode) c = static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), unicode));
        appendUtf8(out, c);
        i += len;
    }
    return out;
}

} // namespace quavel::ledger

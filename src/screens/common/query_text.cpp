/*
 * Percent-encodes each byte of a value unless it is an ASCII letter, a digit or one of - _ . ! ~ *
 * ' ( ). A multi-byte UTF-8 character therefore becomes one %XX per byte.
 */
#include "screens/common/query_text.hpp"

namespace quavel::screens {

namespace {

bool isUnreserved(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return c != 0 && std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

std::string encodeQueryValue(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            // High nibble, then low nibble: '&' (0x26) becomes "%26".
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

} // namespace quavel::screens

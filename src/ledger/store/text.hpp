#pragma once
// Text helpers of the store.
#include <cstddef>
#include <string>
#include <string_view>

namespace quavel::ledger {

// Lower-cases UTF-8 text letter by letter with Unicode's simple case mapping
// (so "CAFÉ" and "café" match when titles are compared ignoring case). Bytes
// that are not valid UTF-8 are kept as they are.
std::string toLowerCase(std::string_view text);

// Decodes the UTF-8 character at byte `i` into `out` and returns its length in
// bytes; 0 when the bytes there are not valid UTF-8 (nothing is written).
std::size_t decodeUtf8(std::string_view text, std::size_t i, char32_t& out);
void appendUtf8(std::string& out, char32_t c);

// `text` without the white space around it: the ASCII blanks and line breaks,
// and Unicode's other spaces (no-break, ideographic, line and paragraph
// separators, the byte order mark), as the page's own trim does.
std::string_view trimWhitespace(std::string_view text);
bool isBlank(std::string_view text);

} // namespace quavel::ledger

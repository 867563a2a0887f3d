#pragma once
// Small text helpers shared by the account area.
#include <cstddef>
#include <string>
#include <string_view>

namespace quavel::account {

// Percent-encodes everything but letters, digits, "-", "_", ".", "~" and the
// characters in `keep`.
std::string percentEncode(std::string_view text, std::string_view keep = {});
// Without leading and trailing ASCII white space.
std::string trimmed(std::string_view text);
// ASCII letters lower-cased; other bytes unchanged.
std::string lowerCased(std::string_view text);
// Characters (UTF-8 code points), not bytes: an accented password is not
// judged longer than it is.
std::size_t characterCount(std::string_view text);

} // namespace quavel::account

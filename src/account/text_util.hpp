#pragma once
// Small text helpers shared by the account area.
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

} // namespace quavel::account

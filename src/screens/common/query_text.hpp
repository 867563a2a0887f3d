#pragma once
// Record keys go into screen addresses ("/transactions?wallet=<key>"). Keys
// made by this program are digits and letters, but a ledger made elsewhere may
// hold any text, and a "&" or "#" in a key must not cut the address short.
#include <string>
#include <string_view>

namespace quavel::screens {

// `value` percent-encoded as UTF-8 for a query: every byte except the
// letters, digits and - _ . ! ~ * ' ( ) becomes %XX (upper-case hex).
std::string encodeQueryValue(std::string_view value);

} // namespace quavel::screens

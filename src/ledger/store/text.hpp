#pragma once
// Text helpers of the store.
#include <string>
#include <string_view>

namespace quavel::ledger {

// Lower-cases UTF-8 text letter by letter with Unicode's simple case mapping
// (so "CAFÉ" and "café" match when titles are compared ignoring case). Bytes
// that are not valid UTF-8 are kept as they are.
std::string toLowerCase(std::string_view text);

} // namespace quavel::ledger

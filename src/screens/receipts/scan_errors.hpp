#pragma once
// What the user is told when a parse fails. The server's fallback chain ends
// in texts meant for logs (attempt lists, JSON, "HTTP 500"); those are shown
// as one plain sentence instead of the raw text.
#include <string>
#include <string_view>

namespace quavel::screens::receipts {

// True when `message` is the server's report of every model attempt failing,
// or raw JSON or a 500 that no one should have to read.
bool isModelFallbackFailure(std::string_view message);

// The scan error dialog's detail line for the scan error `error`.
std::string scanErrorDetail(std::string_view error);

} // namespace quavel::screens::receipts

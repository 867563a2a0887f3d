/*
 * Turns a scan error into the detail line of the error dialog: an empty error gets a retry hint,
 * log-like texts get one plain sentence, and anything else is shown as it is.
 */
#include "screens/receipts/scan_errors.hpp"

#include <array>

namespace quavel::screens::receipts {

bool isModelFallbackFailure(std::string_view message) {
    // Any one mark is enough, so a bare brace or the word "Attempt" anywhere also matches. For
    // example, "Attempt 2 failed" gets the plain sentence.
    static constexpr std::array<std::string_view, 8> kMarks = {
        "AI model attempts failed", "AI_ALL_FALLBACKS_FAILED", "Attempt", "{", "}", "HTTP 500", "500 Internal",
        "JSON"};
    for (const auto mark : kMarks)
        if (message.find(mark) != std::string_view::npos) return true;
    return false;
}

std::string scanErrorDetail(std::string_view error) {
    if (error.empty())
        return "We were unable to process this receipt. Try again with a clearer photo or enter it manually.";
    if (isModelFallbackFailure(error))
        return "We tried multiple AI models to scan this receipt, but could not parse the details cleanly.";
    return std::string(error);
}

} // namespace quavel::screens::receipts

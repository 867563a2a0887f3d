#pragma once
// The file a parse request carries: a data URL ("data:<type>;base64,…")
// checked against the types the task reads, decoded once. The bytes feed the
// offline reader; the base64 text is what the AI services are sent.
#include "ai/ai_settings.hpp"

#include <stdexcept>
#include <string>
#include <string_view>

namespace quavel::server::ai {

// Thrown with a sentence for the user (answered as 400).
struct UnusableFile : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

struct UploadedFile {
    std::string mimeType; // "image/jpeg", …, "application/pdf"
    std::string bytes;
    std::string base64; // without line breaks
};

// Receipts: JPEG, PNG, WebP, GIF or AVIF photos; statements: those or a PDF.
// The contents must look like the type they claim.
UploadedFile readUploadedFile(AiTask task, std::string_view dataUrl);

} // namespace quavel::server::ai

/*
 * Turns an uploaded data URL into a checked file for an AI task. It parses the media type, refuses
 * types the task cannot take, strips white space from the base64 body, decodes it with libsodium
 * and checks the leading bytes against the type. Every refusal is thrown as UnusableFile with a
 * readable message; only the Statement task accepts PDFs.
 */
#include "ai/uploaded_file.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace quavel::server::ai {

namespace {
constexpr std::array kPhotoTypes = {"image/jpeg", "image/png", "image/webp", "image/gif", "image/avif"};
constexpr const char* kPdfType = "application/pdf";

std::string lowerCased(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

std::string acceptedText(AiTask task) {
    return task == AiTask::Statement ? "a PDF or a JPEG, PNG, WebP, GIF or AVIF image"
                                     : "a JPEG, PNG, WebP, GIF or AVIF image";
}

// PDF is accepted only for AiTask::Statement, while every task accepts the image types; type must
// already be lower-cased.
bool accepted(AiTask task, const std::string& type) {
    if (task == AiTask::Statement && type == kPdfType) return true;
    return std::find(kPhotoTypes.begin(), kPhotoTypes.end(), type) != kPhotoTypes.end();
}

bool startsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

// The first bytes every file of the type begins with, so a mislabelled or
// broken upload is refused here instead of being paid for at a provider.
bool looksLike(const std::string& type, std::string_view bytes) {
    if (type == "image/jpeg") return startsWith(bytes, "\xFF\xD8\xFF");
    if (type == "image/png") return startsWith(bytes, "\x89PNG\r\n\x1A\n");
    if (type == "image/gif") return startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a");
    if (type == "image/webp") return startsWith(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP";
    if (type == "image/avif") return bytes.substr(4, 4) == "ftyp" && bytes.substr(8, 3) == "avi";
    // Readers accept the marker anywhere in the first kilobyte.
    if (type == kPdfType) return bytes.substr(0, 1024).find("%PDF-") != std::string_view::npos;
    return false;
}

std::string decodedBase64(const std::string& text) {
    // Three bytes per four characters plus a spare group, which also covers the partial last group
    // of unpadded input.
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    for (const int variant : {sodium_base64_VARIANT_ORIGINAL, sodium_base64_VARIANT_ORIGINAL_NO_PADDING}) {
        if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                              nullptr, &length, &end, variant) == 0 &&
            end == text.data() + text.size()) {
            bytes.resize(length);
            return bytes;
        }
    }
    throw UnusableFile("The file is not valid base64 data.");
}
} // namespace

UploadedFile readUploadedFile(AiTask task, std::string_view dataUrl) {
    constexpr std::string_view scheme = "data:";
    constexpr std::string_view marker = ";base64,";
    const auto comma = dataUrl.find(',');
    // The comma < marker.size() - 1 check keeps the marker's start index from going below zero
    // before it is read.
    if (lowerCased(dataUrl.substr(0, scheme.size())) != scheme || comma == std::string_view::npos ||
        comma < marker.size() - 1 ||
        lowerCased(dataUrl.substr(comma + 1 - marker.size(), marker.size())) != marker)
        throw UnusableFile("fileData must be a data URL (data:<type>;base64,…)");
    // Example: "data:image/png;base64,AAAA" has its comma at 21, so the marker is read from 14 to
    // 21 and the type is the 9 characters from 5, "image/png"; the scheme and marker match in any
    // case.
    std::string type = lowerCased(dataUrl.substr(scheme.size(), comma + 1 - marker.size() - scheme.size()));
    if (type == "image/jpg") type = "image/jpeg";
    if (!accepted(task, type)) throw UnusableFile("This file type cannot be read. Send " + acceptedText(task) + ".");

    UploadedFile file;
    file.mimeType = type;
    file.base64.reserve(dataUrl.size() - comma - 1);
    // White space, such as the line breaks in wrapped base64, is removed before decoding, and
    // base64 keeps the stripped text.
    for (const char c : dataUrl.substr(comma + 1))
        if (!std::isspace(static_cast<unsigned char>(c))) file.base64 += c;
    file.bytes = decodedBase64(file.base64);
    if (file.bytes.empty()) throw UnusableFile("The file is empty.");
    if (!looksLike(type, file.bytes)) throw UnusableFile("The file's contents are not " + type + ".");
    return file;
}

} // namespace quavel::server::ai

/*
 * Decides what the upload path answers: UploadBody gathers a request body up to a byte limit,
 * holdUpload hands a finished body to PageUploads with its decoded name and bare type, and each
 * outcome becomes a status code with a small JSON body.
 */
#include "host/upload_request.hpp"

#include <glib.h>
#include <nlohmann/json.hpp>

namespace quavel::host {

namespace {

constexpr const char* kTooLarge = "This file is too large.";
constexpr const char* kUnreadable = "The file could not be read.";

UploadAnswer errorAnswer(int status, const char* message) {
    return {status, nlohmann::json{{"error", message}}.dump()};
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

bool UploadBody::append(std::string_view chunk) {
    if (tooLarge_) return false;
    // Subtracting avoids overflowing a sum, and bytes_ never exceeds limit_, so the difference
    // cannot wrap. Example: with limit 10 and 8 bytes held, a 3-byte chunk fails.
    if (chunk.size() > limit_ - bytes_.size()) {
        tooLarge_ = true;
        // The gathered bytes are released at once, and tooLarge_ makes every later append fail.
        bytes_.clear();
        bytes_.shrink_to_fit();
        return false;
    }
    bytes_.append(chunk);
    return true;
}

UploadAnswer uploadMethodRefused() { return errorAnswer(405, "Files are handed over with POST."); }

UploadAnswer uploadUnreadable() { return errorAnswer(400, kUnreadable); }

UploadAnswer holdUpload(UploadBody& body, const char* encodedName, const char* contentType,
                        platform::PageUploads& uploads) {
    if (body.tooLarge()) return errorAnswer(413, kTooLarge);
    const auto id = uploads.put(platform::PageUpload{uploadFileName(encodedName), uploadFileType(contentType),
                                                     body.take()});
    // The store gives no id when it refuses the file, and that is answered as too large as well.
    if (!id) return errorAnswer(413, kTooLarge);
    return {200, nlohmann::json{{"id", *id}}.dump()};
}

std::string uploadFileName(const char* encodedName) {
    constexpr const char* kUnnamed = "file";
    if (!encodedName || !*encodedName) return kUnnamed;
    gchar* decoded = g_uri_unescape_string(encodedName, nullptr);
    if (!decoded) return kUnnamed;
    // A name that decodes to invalid UTF-8 becomes empty and then "file".
    std::string name = g_utf8_validate(decoded, -1, nullptr) ? decoded : "";
    g_free(decoded);
    return name.empty() ? kUnnamed : name;
}

std::string uploadFileType(const char* contentType) {
    if (!contentType) return {};
    std::string_view type = contentType;
    // Parameters after ';' are cut and blanks trimmed: " Text/CSV; charset=utf-8" becomes
    // "text/csv" after lowering.
    type = trimmed(type.substr(0, type.find(';')));
    // What the page sends for a file whose type it does not know.
    if (type == "application/octet-stream") return {};
    std::string lower(type);
    for (char& c : lower) c = static_cast<char>(g_ascii_tolower(c));
    return lower;
}

} // namespace quavel::host

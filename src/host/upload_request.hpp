#pragma once
// The host's upload path: the page POSTs a dropped file or a camera frame to
// quavel://localhost/_upload and gets back the id the core holds it under.
// What the path answers is decided here, free of GTK, so it can be tested;
// desktop_window.cpp only moves the bytes.
#include "platform/page_uploads.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace quavel::host {

inline constexpr std::string_view kUploadPath = "/_upload";
inline constexpr const char* kUploadNameHeader = "X-Quavel-File-Name";

// One request body, gathered chunk by chunk as its stream hands it over.
// Past the limit nothing more is kept: the program never holds a body it
// is going to refuse.
class UploadBody {
public:
    explicit UploadBody(std::size_t limit = platform::PageUploads::kMaxFileBytes) : limit_(limit) {}
    // False once the body has grown past the limit: stop reading.
    bool append(std::string_view chunk);
    bool tooLarge() const { return tooLarge_; }
    std::string take() { return std::move(bytes_); }

private:
    std::size_t limit_;
    std::string bytes_;
    bool tooLarge_ = false;
};

struct UploadAnswer {
    int status = 200;
    std::string json; // the body, always JSON
};

// A request to the path that is not a POST.
UploadAnswer uploadMethodRefused();
// The body could not be read to its end.
UploadAnswer uploadUnreadable();
// A whole body read (or one that grew too large): held, and its id
// answered. `encodedName` is the name header as sent (URI-encoded, may be
// missing); `contentType` the request's type.
UploadAnswer holdUpload(UploadBody& body, const char* encodedName, const char* contentType,
                        platform::PageUploads& uploads);

// The file's name from its header: URI-decoded, "file" when missing, empty
// or not a readable text.
std::string uploadFileName(const char* encodedName);
// The file's type without parameters; "" when unknown.
std::string uploadFileType(const char* contentType);

} // namespace quavel::host

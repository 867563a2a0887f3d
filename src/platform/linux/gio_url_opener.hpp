#pragma once
#include "platform/url_opener.hpp"

namespace quavel::platform::linux_impl {

// Opens addresses with the desktop's default handler for their scheme.
class GioUrlOpener : public UrlOpener {
public:
    void open(const std::string& url) override;
};

// Appends each address to a file instead of opening it: used by the
// end-to-end tests through the program's --record-urls option.
class FileRecordingUrlOpener : public UrlOpener {
public:
    explicit FileRecordingUrlOpener(std::string path) : path_(std::move(path)) {}
    void open(const std::string& url) override;

private:
    std::string path_;
};

} // namespace quavel::platform::linux_impl

#pragma once
// Hands an outside address to the system's default handler (browser, mail,
// telephone). Tests record instead of launching anything.
#include <string>
#include <vector>

namespace quavel::platform {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Throws std::runtime_error with a user-facing message on failure.
    virtual void open(const std::string& url) = 0;
};

class RecordingUrlOpener : public UrlOpener {
public:
    void open(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

} // namespace quavel::platform

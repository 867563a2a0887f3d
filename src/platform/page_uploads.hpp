#pragma once
// Files handed to the core once, as bytes, and held under an id until a
// command takes them: photos the native chooser picked, files dropped on the
// window and camera frames (the page POSTs those to the host's scheme). The
// page only ever holds the id. Bounded in size and count, so a page cannot
// make the program hold memory without end. Loop thread only.
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>

namespace quavel::platform {

struct PageUpload {
    std::string name;     // the file's name as the user saw it ("receipt.HEIC")
    std::string mimeType; // as reported ("" when unknown)
    std::string bytes;
};

class PageUploads {
public:
    static constexpr std::size_t kMaxFileBytes = 64u * 1024u * 1024u;
    static constexpr std::size_t kMaxHeld = 8; // the oldest goes first

    // The id it is held under, or none when it is larger than kMaxFileBytes.
    std::optional<std::string> put(PageUpload upload);
    // The upload, still held (a scan may be retried with the same file).
    // The pointer lasts until that upload is discarded, dropped or cleared:
    // work on another thread takes a copy of what it needs.
    const PageUpload* find(std::string_view id) const;
    void discard(std::string_view id);
    // The page was reloaded: nothing it held an id for is wanted any more.
    void clear();

    std::size_t size() const { return held_.size(); }

private:
    struct Held {
        std::string id;
        PageUpload upload;
    };
    // Oldest first; a list so a pointer handed out survives other puts.
    std::list<Held> held_;
    // Ids only live in this process, so a count is enough to tell them apart.
    std::uint64_t lastId_ = 0;
};

} // namespace quavel::platform

/*
 * Holds uploads in a capped list under increasing ids, evicting the oldest to make room, and finds
 * or drops them by id.
 */
#include "platform/page_uploads.hpp"

#include <algorithm>

namespace quavel::platform {

std::optional<std::string> PageUploads::put(PageUpload upload) {
    // Rejected before any eviction, so an oversized upload never pushes out a held one.
    if (upload.bytes.size() > kMaxFileBytes) return std::nullopt;
    while (held_.size() >= kMaxHeld) held_.pop_front();
    // Ids are not reused, so a discarded id finds nothing later.
    std::string id = "upload-" + std::to_string(++lastId_);
    held_.push_back(Held{id, std::move(upload)});
    return id;
}

const PageUpload* PageUploads::find(std::string_view id) const {
    const auto it = std::find_if(held_.begin(), held_.end(), [id](const Held& h) { return h.id == id; });
    return it == held_.end() ? nullptr : &it->upload;
}

void PageUploads::discard(std::string_view id) {
    held_.remove_if([id](const Held& h) { return h.id == id; });
}

void PageUploads::clear() { held_.clear(); }

} // namespace quavel::platform

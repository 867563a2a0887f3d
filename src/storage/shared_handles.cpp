#include "storage/shared_handles.hpp"

#include "storage/handle_store.hpp"
#include "storage/local_file_provider.hpp"

#include <algorithm>

namespace quavel::storage {

namespace {

bool namesLocalPlace(const StorageLocation& location, const std::string& path) {
    return location.providerId == kLocalProviderId && location.path == path;
}

} // namespace

bool adoptSharedHandles(HandleStore& shared, HandleStore& user, const std::optional<StorageLocation>& usersLocation,
                        const std::vector<StorageLocation>& otherUsersLocations) {
    std::optional<std::string> handle;
    std::optional<LocalFileInfo> info;
    try {
        handle = shared.readHandle();
        info = shared.readInfo();
    } catch (...) {
        return false;
    }
    const bool bytes = shared.hasBytes();
    if (!handle && !info && !bytes) return false;

    // The place the shared entries stand for, as a saved location shows it:
    // the chosen file's path, or the private copy's display name.
    const std::string place = info && !info->path.empty() ? info->path : handle.value_or("");
    if (place.empty() || !usersLocation || !namesLocalPlace(*usersLocation, place)) return false;
    // Two users who both saved this place: nothing tells whose it is.
    if (std::any_of(otherUsersLocations.begin(), otherUsersLocations.end(),
                    [&](const StorageLocation& other) { return namesLocalPlace(other, place); }))
        return false;
    try {
        if (user.readHandle() || user.readInfo() || user.hasBytes()) return false;
        // The image first: if it cannot move, nothing points the user at it.
        if (bytes) user.moveBytesFrom(shared);
        if (handle) user.writeHandle(*handle);
        if (info) user.writeInfo(*info);
    } catch (...) {
        return false;
    }
    shared.clear();
    return true;
}

} // namespace quavel::storage

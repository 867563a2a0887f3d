#pragma once
// The Handle store "quavel-fs": the remembered local file (its path), the
// record of its name and path, and the private copy of the image kept when no
// file can be written directly. Every user of the device has entries of their
// own, so one user never reconnects to the file another one chose. The two
// small entries live in the Local settings store as JSON under keys ending in
// the user's id; the private copy is a file in the user's own folder under the
// program's data folder, since a ledger image does not belong in a settings
// table.
//
// Older runs kept one set of entries for the whole device (the *shared*
// entries); `shared` reads them so they can be handed to their owner (see
// shared_handles.hpp).
#include "storage/bytes.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::platform {
class KeyValueStore;
}

namespace quavel::storage {

class FileSystem;

struct LocalFileInfo {
    std::string fileName;
    std::string path;
    bool operator==(const LocalFileInfo&) const = default;
};

class HandleStore {
public:
    // The entries of `userId` (the signed-in user's id, empty when nobody is
    // signed in). `storeFolder` holds every user's private folder.
    static HandleStore forUser(platform::KeyValueStore& settings, FileSystem& files, const std::string& storeFolder,
                               const std::string& userId);
    // The entries older runs kept for the whole device.
    static HandleStore shared(platform::KeyValueStore& settings, FileSystem& files, const std::string& storeFolder);

    // Entries in the settings store (call on the interface thread).
    std::optional<std::string> readHandle() const; // the remembered file's path
    void writeHandle(const std::string& path);
    std::optional<LocalFileInfo> readInfo() const;
    void writeInfo(const LocalFileInfo& info);

    // The private copy (blocking; call off the interface thread).
    std::optional<Bytes> readBytes() const;
    void writeBytes(std::span<const std::uint8_t> bytes);
    bool hasBytes() const;
    // Takes `from`'s private copy over by renaming it; throws when it cannot.
    void moveBytesFrom(const HandleStore& from);
    std::string bytesPath() const;

    // Forgets all three entries; failures are ignored.
    void clear() noexcept;

    const std::string& privateFolder() const { return folder_; }

    // The private folder of `userId` under `storeFolder`. The id is written
    // in hexadecimal: ids come from the server and may hold any character.
    static std::string privateFolderOf(const std::string& storeFolder, std::string_view userId);
    // The remembered file of every user of the device, and the shared one.
    static std::vector<std::string> rememberedFiles(const platform::KeyValueStore& settings);
    // Every private copy's path under `storeFolder`, whether or not the file
    // exists yet (blocking: lists the folder).
    static std::vector<std::string> privateCopies(const std::string& storeFolder);

    static constexpr const char* kHandleKeyPrefix = "quavel-fs:handles:local-file:";
    static constexpr const char* kInfoKeyPrefix = "quavel-fs:handles:local-file-info:";
    static constexpr const char* kSharedHandleKey = "quavel-fs:handles:local-file";
    static constexpr const char* kSharedInfoKey = "quavel-fs:handles:local-file-info";
    static constexpr const char* kBytesFileName = "local-file-bytes";
    static constexpr const char* kUserFolderPrefix = "user-";

private:
    void makePrivateFolder() const;

    HandleStore(platform::KeyValueStore& settings, FileSystem& files, std::string handleKey, std::string infoKey,
                std::string storeFolder, std::string folder);

    platform::KeyValueStore& settings_;
    FileSystem& files_;
    std::string handleKey_;
    std::string infoKey_;
    std::string storeFolder_;
    std::string folder_; // the private copy's
};

} // namespace quavel::storage

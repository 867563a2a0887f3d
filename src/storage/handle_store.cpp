/*
 * Keeps each user's remembered-file entries as small JSON objects in the settings store and the
 * private image copy as a file in that user's folder, one HandleStore per key pair and folder.
 * Reads are lenient: a missing, unparseable or non-object entry, or a missing or non-text field,
 * reads as absent or empty. The image is written through replaceFileAtomically after the folders
 * are made owner-only.
 */
#include "storage/handle_store.hpp"

#include "platform/key_value_store.hpp"
#include "storage/file_system.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace quavel::storage {

namespace {

std::optional<nlohmann::json> readJson(const platform::KeyValueStore& settings, const std::string& key) {
    const auto text = settings.get(key);
    if (!text) return std::nullopt;
    // With exceptions turned off, bad JSON gives a discarded value instead of throwing, so a
    // damaged entry reads as missing.
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    return json;
}

std::string textField(const nlohmann::json& json, const char* key) {
    auto it = json.find(key);
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<std::string> handlePath(const platform::KeyValueStore& settings, const std::string& key) {
    const auto json = readJson(settings, key);
    if (!json) return std::nullopt;
    std::string path = textField(*json, "path");
    // A path field that is missing, not text or empty counts as no remembered file.
    if (path.empty()) return std::nullopt;
    return path;
}

std::string hexOf(std::string_view text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() * 2);
    for (const unsigned char c : text) {
        // Each byte becomes two lowercase hex digits, high half first: "ab" gives "6162", and an
        // empty id gives just "user-".
        out += kDigits[c >> 4];
        out += kDigits[c & 0x0f];
    }
    return out;
}

} // namespace

HandleStore::HandleStore(platform::KeyValueStore& settings, FileSystem& files, std::string handleKey,
                         std::string infoKey, std::string storeFolder, std::string folder)
    : settings_(settings), files_(files), handleKey_(std::move(handleKey)), infoKey_(std::move(infoKey)),
      storeFolder_(std::move(storeFolder)), folder_(std::move(folder)) {}

HandleStore HandleStore::forUser(platform::KeyValueStore& settings, FileSystem& files, const std::string& storeFolder,
                                 const std::string& userId) {
    // The id follows the prefix's trailing colon, so even an empty id gives a key different from
    // the shared one, which has no colon.
    return HandleStore(settings, files, kHandleKeyPrefix + userId, kInfoKeyPrefix + userId, storeFolder,
                       privateFolderOf(storeFolder, userId));
}

HandleStore HandleStore::shared(platform::KeyValueStore& settings, FileSystem& files, const std::string& storeFolder) {
    return HandleStore(settings, files, kSharedHandleKey, kSharedInfoKey, storeFolder, storeFolder);
}

std::string HandleStore::privateFolderOf(const std::string& storeFolder, std::string_view userId) {
    return storeFolder + "/" + kUserFolderPrefix + hexOf(userId);
}

std::vector<std::string> HandleStore::rememberedFiles(const platform::KeyValueStore& settings) {
    std::vector<std::string> paths;
    // The shared key lacks the trailing colon and the info prefix continues with "-info", so
    // neither is matched by this scan; the shared entry is added once, last.
    for (const auto& key : settings.keysWithPrefix(kHandleKeyPrefix))
        if (auto path = handlePath(settings, key)) paths.push_back(std::move(*path));
    if (auto path = handlePath(settings, kSharedHandleKey)) paths.push_back(std::move(*path));
    return paths;
}

std::vector<std::string> HandleStore::privateCopies(const std::string& storeFolder) {
    // The shared entries' copy sits directly in the store folder, so its path comes first.
    std::vector<std::string> paths{storeFolder + "/" + kBytesFileName};
    std::error_code ec;
    // A folder that cannot be listed sets ec and ends the loop, leaving only the shared copy's
    // path.
    for (const auto& entry : std::filesystem::directory_iterator(storeFolder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kUserFolderPrefix, 0) == 0 && entry.is_directory(ec))
            paths.push_back(entry.path().string() + "/" + kBytesFileName);
    }
    return paths;
}

std::string HandleStore::bytesPath() const { return folder_ + "/" + kBytesFileName; }

std::optional<std::string> HandleStore::readHandle() const { return handlePath(settings_, handleKey_); }

void HandleStore::writeHandle(const std::string& path) {
    settings_.set(handleKey_, nlohmann::json{{"path", path}}.dump());
}

std::optional<LocalFileInfo> HandleStore::readInfo() const {
    const auto json = readJson(settings_, infoKey_);
    if (!json) return std::nullopt;
    return LocalFileInfo{textField(*json, "fileName"), textField(*json, "path")};
}

void HandleStore::writeInfo(const LocalFileInfo& info) {
    settings_.set(infoKey_, nlohmann::json{{"fileName", info.fileName}, {"path", info.path}}.dump());
}

bool HandleStore::hasBytes() const {
    std::error_code ec;
    return std::filesystem::exists(bytesPath(), ec);
}

std::optional<Bytes> HandleStore::readBytes() const {
    if (!hasBytes()) return std::nullopt;
    return files_.readAll(bytesPath());
}

void HandleStore::makePrivateFolder() const {
    // The store folder lists every user's folder: private as well.
    for (const auto& dir : {storeFolder_, folder_}) {
        std::filesystem::create_directories(dir);
        // Each folder is set to owner-only (0700), replacing its bits; create_directories and
        // permissions throw std::filesystem::filesystem_error on failure. For the shared store
        // both names are the same folder.
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    }
}

void HandleStore::writeBytes(std::span<const std::uint8_t> bytes) {
    makePrivateFolder();
    // 0600 applies only to a new copy; an existing one keeps its permissions.
    replaceFileAtomically(files_, bytesPath(), bytes, 0600);
}

void HandleStore::moveBytesFrom(const HandleStore& from) {
    makePrivateFolder();
    // A rename, not a copy: `from` has no copy afterwards.
    files_.renameFile(from.bytesPath(), bytesPath());
}

void HandleStore::clear() noexcept {
    // Separate try blocks, so a failing first removal does not keep the second from running.
    try {
        settings_.remove(handleKey_);
    } catch (...) {
    }
    try {
        settings_.remove(infoKey_);
    } catch (...) {
    }
    files_.removeFile(bytesPath());
}

} // namespace quavel::storage

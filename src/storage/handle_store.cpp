#include "storage/handle_store.hpp"

#include "platform/key_value_store.hpp"
#include "storage/file_system.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace quavel::storage {

namespace {

std::optional<nlohmann::json> readJson(const platform::KeyValueStore& settings, const char* key) {
    const auto text = settings.get(key);
    if (!text) return std::nullopt;
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    return json;
}

std::string textField(const nlohmann::json& json, const char* key) {
    auto it = json.find(key);
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

HandleStore::HandleStore(platform::KeyValueStore& settings, FileSystem& files, std::string privateFolder)
    : settings_(settings), files_(files), folder_(std::move(privateFolder)) {}

std::string HandleStore::bytesPath() const { return folder_ + "/" + kBytesFileName; }

std::optional<std::string> HandleStore::readHandle() const {
    const auto json = readJson(settings_, kHandleKey);
    if (!json) return std::nullopt;
    std::string path = textField(*json, "path");
    if (path.empty()) return std::nullopt;
    return path;
}

void HandleStore::writeHandle(const std::string& path) { settings_.set(kHandleKey, nlohmann::json{{"path", path}}.dump()); }

std::optional<LocalFileInfo> HandleStore::readInfo() const {
    const auto json = readJson(settings_, kInfoKey);
    if (!json) return std::nullopt;
    return LocalFileInfo{textField(*json, "fileName"), textField(*json, "path")};
}

void HandleStore::writeInfo(const LocalFileInfo& info) {
    settings_.set(kInfoKey, nlohmann::json{{"fileName", info.fileName}, {"path", info.path}}.dump());
}

std::optional<Bytes> HandleStore::readBytes() const {
    std::error_code ec;
    if (!std::filesystem::exists(bytesPath(), ec)) return std::nullopt;
    return files_.readAll(bytesPath());
}

void HandleStore::writeBytes(std::span<const std::uint8_t> bytes) {
    std::filesystem::create_directories(folder_);
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    replaceFileAtomically(files_, bytesPath(), bytes, 0600);
}

void HandleStore::clear() noexcept {
    try {
        settings_.remove(kHandleKey);
    } catch (...) {
    }
    try {
        settings_.remove(kInfoKey);
    } catch (...) {
    }
    files_.removeFile(bytesPath());
}

} // namespace quavel::storage

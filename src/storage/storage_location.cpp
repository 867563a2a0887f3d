/*
 * Reads and writes the saved storage location in the key-value settings as JSON, one record per
 * signed-in user plus a shared legacy key used when no user is saved. The user id comes from the
 * saved user record's "id" field, which may be a string or a number. Saving under a user's key
 * removes the legacy key, forgetting writes "none" rather than deleting, and reading falls back to
 * the legacy key only while no per-user record exists on the device.
 */
#include "storage/storage_location.hpp"

#include "platform/key_value_store.hpp"

#include <cmath>

namespace quavel::storage {

namespace {

constexpr const char* kNone = "none";

std::optional<StorageLocation> parseLocationText(const std::optional<std::string>& text) {
    // The "none" marker, a missing value and unparsable text all mean no location.
    if (!text || *text == kNone) return std::nullopt;
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return locationFromJson(json);
}

// Gives 42.0 as "42" and 1.5 as "1.5"; booleans, null and objects give the empty string, which
// callers treat as nobody signed in.
std::string idText(const nlohmann::json& id) {
    if (id.is_string()) return id.get<std::string>();
    if (id.is_number_integer()) return std::to_string(id.get<std::int64_t>());
    if (id.is_number_unsigned()) return std::to_string(id.get<std::uint64_t>());
    if (id.is_number_float()) {
        const double d = id.get<double>();
        // The 9.0e15 bound keeps the value below 2^53, where a double holds every integer exactly,
        // so the cast loses nothing.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.0e15)
            return std::to_string(static_cast<std::int64_t>(d));
        return id.dump();
    }
    return {};
}

} // namespace

nlohmann::json toJson(const StorageLocation& location) {
    return {{"providerId", location.providerId},
            {"label", location.label},
            {"path", location.path},
            {"fileName", location.fileName}};
}

std::optional<StorageLocation> locationFromJson(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    StorageLocation location;
    const auto text = [&](const char* key, std::string& out) {
        auto it = json.find(key);
        if (it == json.end() || !it->is_string()) return false;
        out = it->get<std::string>();
        return true;
    };
    // Only providerId is required; a record without it, or with a non-string value, is no
    // location.
    if (!text("providerId", location.providerId)) return std::nullopt;
    // Older records may lack the display fields; they are only for display.
    text("label", location.label);
    text("path", location.path);
    text("fileName", location.fileName);
    return location;
}

std::string savedUserId(const platform::KeyValueStore& settings) {
    const auto text = settings.get(kSavedUserKey);
    if (!text) return {};
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return {};
    auto it = json.find("id");
    if (it == json.end()) return {};
    return idText(*it);
}

void LocationStore::saveLocation(const StorageLocation& location) {
    const std::string userId = savedUserId(settings_);
    const std::string value = toJson(location).dump();
    if (!userId.empty()) {
        settings_.set(kUserLocationPrefix + userId, value);
        // Removing the legacy key stops that record from being offered once the user has their
        // own.
        settings_.remove(kLegacyLocationKey);
    } else {
        settings_.set(kLegacyLocationKey, value);
    }
}

std::optional<StorageLocation> LocationStore::getSavedLocation() const {
    const std::string userId = savedUserId(settings_);
    if (!userId.empty()) {
        // A per-user record set to "none" returns none here and does not fall back to the legacy
        // key.
        if (const auto own = settings_.get(kUserLocationPrefix + userId)) return parseLocationText(own);
    }
    // Another user's record on this device means the old shared key is theirs.
    if (!settings_.keysWithPrefix(kUserLocationPrefix).empty()) return std::nullopt;
    return parseLocationText(settings_.get(kLegacyLocationKey));
}

std::vector<StorageLocation> LocationStore::otherUsersLocations() const {
    const std::string ownKey = kUserLocationPrefix + savedUserId(settings_);
    std::vector<StorageLocation> locations;
    for (const auto& key : settings_.keysWithPrefix(kUserLocationPrefix)) {
        // Only other users' parsable records are returned; "none" and unreadable entries are
        // skipped.
        if (key == ownKey) continue;
        if (auto location = parseLocationText(settings_.get(key))) locations.push_back(std::move(*location));
    }
    return locations;
}

void LocationStore::forgetSavedLocation() {
    const std::string userId = savedUserId(settings_);
    if (!userId.empty())
        settings_.set(kUserLocationPrefix + userId, kNone);
    else
        settings_.remove(kLegacyLocationKey);
}

} // namespace quavel::storage

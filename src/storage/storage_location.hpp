#pragma once
// Where the ledger is stored, and the per-user record of it in the Local
// settings store that brings the same place back at the next start.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quavel::platform {
class KeyValueStore;
}

namespace quavel::storage {

struct StorageLocation {
    std::string providerId;
    std::string label;
    std::string path;
    std::string fileName;

    bool operator==(const StorageLocation&) const = default;
};

nlohmann::json toJson(const StorageLocation& location);
// None when `json` is not an object with the four text fields.
std::optional<StorageLocation> locationFromJson(const nlohmann::json& json);

inline constexpr const char* kSavedUserKey = "quavel_user";
inline constexpr const char* kLegacyLocationKey = "quavel_storage";
inline constexpr const char* kUserLocationPrefix = "quavel_storage:";

// The `id` of the saved user record, as text; empty when there is no record
// or it does not parse.
std::string savedUserId(const platform::KeyValueStore& settings);

// The saved-location record. Every call reads the user id afresh, since the
// signed-in user can change during a run.
class LocationStore {
public:
    explicit LocationStore(platform::KeyValueStore& settings) : settings_(settings) {}

    void saveLocation(const StorageLocation& location);
    std::optional<StorageLocation> getSavedLocation() const;
    void forgetSavedLocation();
    // The places the device's other users have saved (their own records).
    std::vector<StorageLocation> otherUsersLocations() const;

private:
    platform::KeyValueStore& settings_;
};

} // namespace quavel::storage

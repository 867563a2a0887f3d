#pragma once
// The label of a local storage place: what the settings screen shows of the
// saved location, and the location a new label makes. Only the label
// changes; the file itself stays where it is (the Handle store keeps its
// real path).
#include "storage/storage_location.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quavel::storage::settings {

inline constexpr const char* kCustomPathBadge = "Custom Path";
inline constexpr const char* kLocalBadge = "Local";

struct PathLabel {
    std::string shown;    // the saved path, else the file name, else "quavel.sqlite"
    std::string badge;    // kCustomPathBadge when the path is set and differs from the file name
    std::string editText; // the edit field's prefill: the path when it differs from the file name
};

PathLabel pathLabelOf(const std::optional<StorageLocation>& saved);

// The saved location (or the local file place when none is saved) with its
// path set to the trimmed `text`, else the file name, else "quavel.sqlite".
StorageLocation relabelled(const std::optional<StorageLocation>& saved, std::string_view text);

} // namespace quavel::storage::settings

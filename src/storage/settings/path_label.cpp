/*
 * Turns the saved storage location into the settings screen's label, badge and edit text, and
 * builds the location that a newly typed label makes.
 */
#include "storage/settings/path_label.hpp"

#include "storage/local_file_provider.hpp"

namespace quavel::storage::settings {

namespace {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    // The span from the first to the last non-space character, so " a b " gives "a b"; all-space
    // text gives empty.
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

} // namespace

PathLabel pathLabelOf(const std::optional<StorageLocation>& saved) {
    const std::string path = saved ? saved->path : std::string();
    const std::string fileName = saved ? saved->fileName : std::string();
    PathLabel label;
    label.shown = !path.empty() ? path : !fileName.empty() ? fileName : std::string(kDefaultLedgerFileName);
    // A path equal to the file name, such as quavel.sqlite for both, counts as Local with an empty
    // edit text; /docs/quavel.sqlite would be Custom Path.
    const bool custom = !path.empty() && path != fileName;
    label.badge = custom ? kCustomPathBadge : kLocalBadge;
    label.editText = path != fileName ? path : std::string();
    return label;
}

StorageLocation relabelled(const std::optional<StorageLocation>& saved, std::string_view text) {
    StorageLocation location = saved.value_or(StorageLocation{kLocalProviderId, kLocalProviderLabel, "", ""});
    if (location.fileName.empty()) location.fileName = kDefaultLedgerFileName;
    const std::string_view typed = trimmed(text);
    location.path = typed.empty() ? location.fileName : std::string(typed);
    return location;
}

} // namespace quavel::storage::settings

#pragma once
// Which of two release version texts is newer ("v1.0.10" against "1.0.4").
#include <optional>
#include <string_view>

namespace quavel::account::updates {

// The version this build was made as ("1.0.4").
std::string_view builtInAppVersion();

// True when `candidate` is strictly newer than `current`. Each text loses one
// leading "v"; its first three dot-separated pieces count, each by its leading
// digits (none: 0), missing pieces as 0. No candidate is never newer.
bool isNewerVersion(std::optional<std::string_view> candidate, std::string_view current = builtInAppVersion());

// The version text without one leading "v", for "v" + version in texts.
std::string_view withoutLeadingV(std::string_view version);

} // namespace quavel::account::updates

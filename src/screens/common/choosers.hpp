#pragma once
// The two small choosers the wallet, budget, goal and category editors share:
// the eight colour swatches and the emoji icon picker's ten groups of twelve.
// The page gets them as data and draws them; nothing here changes at run time.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace quavel::screens {

struct EmojiGroup {
    std::string label;
    std::vector<std::string> emojis;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(EmojiGroup, label, emojis)

struct Choosers {
    std::vector<std::string> colorSwatches;
    std::vector<EmojiGroup> emojiGroups;
    // What the icon picker shows when the editor has no icon yet.
    std::string defaultIcon;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Choosers, colorSwatches, emojiGroups, defaultIcon)

// "#00D1A0", "#081F3A", … in the order they are shown. The goal editor offers
// the first six.
const std::vector<std::string>& colorSwatches();
const std::vector<EmojiGroup>& emojiIconGroups();
// 🏷️: the icon of an editor that has none, and of every new category.
inline constexpr std::string_view kTagEmoji = "\U0001F3F7\uFE0F";
Choosers choosers();

// Colours from imported rows may lack the "#"; every place that paints one
// puts it in front.
std::string withHash(std::string_view color);

} // namespace quavel::screens

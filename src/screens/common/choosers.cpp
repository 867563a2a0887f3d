/*
 * Holds the fixed colour swatches and emoji groups as function-local statics, built on the first
 * call, so the references returned stay valid for the rest of the run. choosers() copies both into
 * one value and adds the tag emoji as the default icon, and withHash puts the "#" on colours that
 * lack it.
 */
#include "screens/common/choosers.hpp"

namespace quavel::screens {

const std::vector<std::string>& colorSwatches() {
    static const std::vector<std::string> kSwatches = {"#00D1A0", "#081F3A", "#F5C056", "#3B82F6",
                                                       "#8B5CF6", "#EF4444", "#F97316", "#06B6D4"};
    return kSwatches;
}

const std::vector<EmojiGroup>& emojiIconGroups() {
    static const std::vector<EmojiGroup> kGroups = {
        {"Finance", {"💰", "💵", "💳", "🏦", "💸", "📈", "🪙", "💹", "🏧", "💎", "🤑", "📊"}},
        {"Food & Drink", {"🍕", "🍔", "🛒", "🍜", "☕", "🍺", "🍷", "🥗", "🍣", "🥩", "🥐", "🧃"}},
        {"Transport", {"🚗", "🚕", "✈️", "🚂", "⛽", "🚌", "🚁", "🛳️", "🚲", "🛵", "🏎️", "🛺"}},
        {"Home", {"🏠", "🏡", "🛋️", "💡", "🔧", "🧹", "📦", "🛏️", "🪴", "🧺", "🔑", "🪟"}},
        {"Health", {"💊", "🏥", "🏋️", "🧘", "🦷", "👓", "🩺", "🧴", "🏃", "🩻", "🧬", "🌡️"}},
        {"Entertainment", {"🎮", "🎬", "🎵", "📚", "🎭", "🏀", "⚽", "🎸", "🎲", "🎯", "🎳", "🎪"}},
        {"Shopping", {"👗", "👟", "💄", "🛍️", "📱", "💻", "⌚", "📷", "🎁", "🧴", "👜", "🕶️"}},
        {"Bills", {"📄", "🔌", "📡", "🌐", "📞", "🧾", "⚡", "💧", "🏗️", "🛡️", "🔒", "📮"}},
        {"Goals", {"🎯", "🏆", "🌟", "🚀", "🏖️", "🎓", "💍", "🌍", "🎨", "🦋", "🌈", "🧩"}},
        {"People", {"👶", "🧒", "👦", "👧", "🧑", "👩", "👨", "👴", "👵", "👪", "🐶", "🐱"}},
    };
    return kGroups;
}

Choosers choosers() { return {colorSwatches(), emojiIconGroups(), std::string(kTagEmoji)}; }

std::string withHash(std::string_view color) {
    // An empty colour becomes "#". "00D1A0" becomes "#00D1A0", and "#00D1A0" is returned
    // unchanged.
    if (!color.empty() && color.front() == '#') return std::string(color);
    return "#" + std::string(color);
}

} // namespace quavel::screens

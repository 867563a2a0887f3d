/*
 * Tests isEmojiIcon, which tells an icon that contains an emoji apart from glyph names and plain
 * text. It also tests the picker data from choosers(), checking its counts, that every picker icon
 * counts as an emoji, and its JSON form, and it tests withHash for colour codes.
 */
#include "screens/common/choosers.hpp"
#include "screens/common/emoji.hpp"

#include <gtest/gtest.h>

using namespace quavel::screens;

namespace {

TEST(EmojiIcon, TellsEmojiFromGlyphNamesAndPlainText) {
    struct Case {
        const char* icon;
        bool emoji;
    };
    // Digits, "#" and "*" alone are plain text, but followed by U+20E3 they form keycaps, with or
    // without U+FE0F. Non-ASCII letters and a cut-off UTF-8 sequence give false rather than an
    // error. One emoji anywhere in the text is enough for true.
    const Case cases[] = {
        {"", false},
        {"Wallet", false},
        {"Utensils", false},
        {"7", false},
        {"#", false},
        {"*", false},
        {"#1*", false},
        {"\u00E9t\u00E9", false},                             // letters beyond ASCII
        {"\xF0\x9F", false},                                  // a cut-off character
        {"\U0001F4B3", true},                                 // 💳
        {"\u2615", true},                                     // ☕, one BMP code point
        {"\u2708", true},                                     // ✈ without the emoji selector
        {"\u2708\uFE0F", true},                               // ✈️
        {"\U0001F3F7\uFE0F", true},                           // 🏷️
        {"1\uFE0F\u20E3", true},                              // 1️⃣
        {"#\u20E3", true},                                    // #⃣ without the selector
        {"*\uFE0F\u20E3", true},                              // *️⃣
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", true}, // 👨‍👩‍👧
        {"\U0001F1E7\U0001F1F7", true},                       // 🇧🇷
        {"\U0001F44D\U0001F3FD", true},                       // 👍🏽
        {"\U0001F3FD", true},                                 // a skin tone alone
        {"Pay \U0001F4B0", true},                             // text around an emoji
        {"\U0001FAE8", true},                                 // 🫨, new in Unicode 15
    };
    // Quotes the icon in the failure message so the empty case is visible.
    for (const auto& c : cases) EXPECT_EQ(isEmojiIcon(c.icon), c.emoji) << '"' << c.icon << '"';
}

// Counts are fixed: 8 swatches and 10 groups of 12 emojis each. Every picker emoji and the default
// icon must pass isEmojiIcon, so an entry that fails the check shows up here.
TEST(Choosers, EveryPickerIconIsAnEmojiAndTheSwatchesAreEightColours) {
    const Choosers data = choosers();
    ASSERT_EQ(data.colorSwatches.size(), 8u);
    EXPECT_EQ(data.colorSwatches.front(), "#00D1A0");
    EXPECT_EQ(data.colorSwatches.back(), "#06B6D4");
    ASSERT_EQ(data.emojiGroups.size(), 10u);
    EXPECT_EQ(data.emojiGroups.front().label, "Finance");
    EXPECT_EQ(data.emojiGroups.back().label, "People");
    for (const auto& group : data.emojiGroups) {
        EXPECT_EQ(group.emojis.size(), 12u) << group.label;
        for (const auto& e : group.emojis) EXPECT_TRUE(isEmojiIcon(e)) << group.label << " " << e;
    }
    EXPECT_TRUE(isEmojiIcon(data.defaultIcon));

    // The JSON keys match the field names. The indexed checks pin both the order and the exact
    // code points, including the U+FE0F selectors.
    const auto json = nlohmann::json(data);
    EXPECT_EQ(json["colorSwatches"][1], "#081F3A");
    EXPECT_EQ(json["emojiGroups"][2]["emojis"][2], "\u2708\uFE0F");
    EXPECT_EQ(json.at("defaultIcon"), "\U0001F3F7\uFE0F");
}

// A colour that already starts with "#" comes back unchanged rather than getting a second one.
TEST(Choosers, ColoursGetTheirHash) {
    EXPECT_EQ(withHash("EF4444"), "#EF4444");
    EXPECT_EQ(withHash("#EF4444"), "#EF4444");
}

} // namespace

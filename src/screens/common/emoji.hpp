#pragma once
// Whether an icon text is drawn as an emoji. Icons are either an emoji the
// user picked or the name of one of our glyphs ("Wallet", "Utensils"), and
// screens draw the emoji, or else the glyph or the name's first letter.
//
// An icon is an emoji when it holds a character with Unicode's Emoji
// property, or a keycap sequence (1️⃣, #️⃣). The digits, "#" and "*" carry the
// property too, but on their own they are plain text: an icon "7" or "#" is
// not an emoji, while "7️⃣" is. Flags, skin tones and joined sequences are
// emoji through their parts.
#include <string_view>

namespace quavel::screens {

bool isEmojiIcon(std::string_view icon);

} // namespace quavel::screens

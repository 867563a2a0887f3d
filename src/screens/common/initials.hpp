#pragma once
// The letter a bubble shows when a record has no emoji icon.
#include <string>
#include <string_view>

namespace quavel::screens {

// The first character of the trimmed text (a whole UTF-8 sequence); empty for
// blank text.
std::string firstCharacter(std::string_view text);
// The same in upper case (letters of the Latin alphabet; others as they are).
std::string initialLetter(std::string_view text);

} // namespace quavel::screens

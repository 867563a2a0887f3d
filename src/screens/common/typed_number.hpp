#pragma once
// Numbers as the user typed them into a form field. A field is read the way
// the page's own number reading reads it: white space first, then the longest
// leading decimal ("12.5", "-4", ".5", "1e3"); text after it is ignored
// ("2 pcs" is 2). No leading number, or one that is not finite, is none.
#include <optional>
#include <string_view>

namespace quavel::screens {

std::optional<double> readTypedNumber(std::string_view text);

} // namespace quavel::screens

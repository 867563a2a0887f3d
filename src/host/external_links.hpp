#pragma once
// Outside addresses the page may hand to the system's default handler.
#include <string_view>

namespace quavel::host {

// True for "http://…", "https://…", "mailto:…" and "tel:…" addresses (scheme
// compared without regard to case); every other address is refused.
bool isAllowedExternalUrl(std::string_view url);

} // namespace quavel::host

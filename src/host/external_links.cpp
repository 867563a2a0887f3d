/*
 * Checks an address against four allowed scheme prefixes, lowering each address character before
 * comparing it with the all-lowercase prefix.
 */
#include "host/external_links.hpp"

#include <array>
#include <cctype>
#include <string>

namespace quavel::host {

bool isAllowedExternalUrl(std::string_view url) {
    static constexpr std::array<std::string_view, 4> prefixes = {"http://", "https://", "mailto:", "tel:"};
    for (auto prefix : prefixes) {
        if (url.size() <= prefix.size()) continue;
        bool match = true;
        for (std::size_t i = 0; i < prefix.size() && match; ++i)
            match = std::tolower(static_cast<unsigned char>(url[i])) == prefix[i];
        if (match) return true;
    }
    return false;
}

} // namespace quavel::host

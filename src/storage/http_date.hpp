#pragma once
// Dates as the account server writes them: HTTP dates in headers
// ("Sun, 06 Nov 1994 08:49:37 GMT") and, in JSON answers, milliseconds since
// 1970 or ISO 8601 texts in UTC.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace quavel::storage {

// Milliseconds since 1970 of an HTTP date or an ISO 8601 UTC text; none when
// the text is neither.
std::optional<std::int64_t> parseDateMs(std::string_view text);

// A JSON date field: a number of milliseconds or a date text; none for null,
// absent or unreadable values.
std::optional<std::int64_t> jsonDateMs(const nlohmann::json& value);

} // namespace quavel::storage

#pragma once
// Reads a JSON request body field by field, turning every wrong shape into a
// 400 with a sentence that names the field. Unknown fields are ignored.
#include "http/http_types.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace quavel::server {

class JsonBody {
public:
    // An empty body counts as {}; anything but a JSON object is refused.
    explicit JsonBody(const std::string& text);

    std::string requiredText(const char* field, std::size_t maxLength) const;
    std::optional<std::string> optionalText(const char* field, std::size_t maxLength) const;
    std::optional<bool> optionalFlag(const char* field) const;
    std::int64_t requiredInteger(const char* field, std::int64_t minimum, std::int64_t maximum) const;
    const nlohmann::json& requiredArray(const char* field) const;

private:
    nlohmann::json value_;
};

} // namespace quavel::server

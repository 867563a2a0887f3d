/*
 * Turns log entries into their one-line text form and keeps an in-memory logger whose entries can
 * be searched by text prefix.
 */
#include "platform/logger.hpp"

namespace quavel::platform {

const char* logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    // Reached only for a value outside the enum.
    return "?";
}

std::string formatLogEntry(LogLevel level, std::string_view text, std::string_view detail) {
    std::string line = logLevelName(level);
    line += ' ';
    line += text;
    // An empty detail adds nothing, e.g. Warning with text "[storage] x" and no detail gives
    // "warning [storage] x".
    if (!detail.empty()) {
        line += ' ';
        line += detail;
    }
    return line;
}

void MemoryLogger::log(LogLevel level, std::string_view text, std::string_view detail) {
    entries_.push_back({level, std::string(text), std::string(detail)});
}

bool MemoryLogger::contains(std::string_view prefix) const {
    for (const auto& e : entries_)
        if (std::string_view(e.text).starts_with(prefix)) return true;
    return false;
}

} // namespace quavel::platform

/*
 * Writes one line per call, filtered by the minimum level. Writing happens under a mutex, so lines
 * from different threads do not interleave.
 */
#include "core/logger.hpp"

namespace quavel::server {

namespace {
const char* levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Info: return "INFO";
    case LogLevel::Warning: return "WARNING";
    case LogLevel::Error: return "ERROR";
    }
    return "INFO";
}
} // namespace

void Logger::log(LogLevel level, std::string_view text, std::string_view detail) {
    if (level < minimum_) return;
    std::lock_guard lock(mutex_);
    out_ << levelName(level) << ' ' << text;
    if (!detail.empty()) out_ << ' ' << detail;
    out_ << '\n';
    // Each line is flushed, so every entry is out even if the process ends abruptly.
    out_.flush();
}

} // namespace quavel::server

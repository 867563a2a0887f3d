#pragma once
// The server's diagnostic log: "LEVEL [area] text detail" lines on stderr.
// Never pass a password, token, code or key here.
#include <mutex>
#include <ostream>
#include <string_view>

namespace quavel::server {

enum class LogLevel { Debug, Info, Warning, Error };

class Logger {
public:
    explicit Logger(std::ostream& out, LogLevel minimum = LogLevel::Info) : out_(out), minimum_(minimum) {}

    void log(LogLevel level, std::string_view text, std::string_view detail = {});
    void debug(std::string_view text, std::string_view detail = {}) { log(LogLevel::Debug, text, detail); }
    void info(std::string_view text, std::string_view detail = {}) { log(LogLevel::Info, text, detail); }
    void warning(std::string_view text, std::string_view detail = {}) { log(LogLevel::Warning, text, detail); }
    void error(std::string_view text, std::string_view detail = {}) { log(LogLevel::Error, text, detail); }

private:
    std::ostream& out_;
    LogLevel minimum_;
    std::mutex mutex_;
};

} // namespace quavel::server

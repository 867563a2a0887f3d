#pragma once
// Diagnostic log seam. Entries read "[area] text" followed by the error or
// value. Never pass a secret, token, key, password or ledger content here.
#include <string>
#include <string_view>
#include <vector>

namespace quavel::platform {

enum class LogLevel { Debug, Warning, Error };

class Logger {
public:
    virtual ~Logger() = default;
    // `text` starts with its bracketed area tag (or a loader's name);
    // `detail` is the error or value, empty when there is none.
    virtual void log(LogLevel level, std::string_view text, std::string_view detail) = 0;

    void debug(std::string_view text, std::string_view detail = {}) { log(LogLevel::Debug, text, detail); }
    void warning(std::string_view text, std::string_view detail = {}) { log(LogLevel::Warning, text, detail); }
    void error(std::string_view text, std::string_view detail = {}) { log(LogLevel::Error, text, detail); }
};

// Formats one entry the way every sink writes it: "LEVEL [area] text detail".
std::string formatLogEntry(LogLevel level, std::string_view text, std::string_view detail);
const char* logLevelName(LogLevel level);

// Keeps entries in memory; for tests and for the in-app diagnostics view.
class MemoryLogger : public Logger {
public:
    struct Entry {
        LogLevel level;
        std::string text;
        std::string detail;
    };
    void log(LogLevel level, std::string_view text, std::string_view detail) override;
    const std::vector<Entry>& entries() const { return entries_; }
    // True when some entry's text starts with `prefix`.
    bool contains(std::string_view prefix) const;
    void clear() { entries_.clear(); }

private:
    std::vector<Entry> entries_;
};

} // namespace quavel::platform

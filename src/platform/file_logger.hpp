#pragma once
// The diagnostic log file: one line per entry with a UTC time stamp, rotated
// when it grows past a size so it never fills the disk. Optionally echoes to
// stderr (--verbose). Thread-safe: workers may log too.
#include "platform/logger.hpp"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace quavel::platform {

class FileLogger : public Logger {
public:
    struct Options {
        std::string path;                        // empty: no file, stderr only
        std::uintmax_t maxBytes = 1024 * 1024;   // rotate past this size
        int keepFiles = 3;                       // quavel.log.1 … .N
        bool echoToStderr = false;
        LogLevel minLevel = LogLevel::Debug;     // entries below are dropped
    };
    explicit FileLogger(Options options);
    ~FileLogger() override;
    FileLogger(const FileLogger&) = delete;
    FileLogger& operator=(const FileLogger&) = delete;

    void log(LogLevel level, std::string_view text, std::string_view detail) override;

private:
    void openFile();
    void rotate();

    Options options_;
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
    std::uintmax_t written_ = 0;
};

} // namespace quavel::platform

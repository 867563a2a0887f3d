/*
 * Writes time-stamped log lines to a file that rotates by size, optionally also echoing them to
 * stderr. Each entry is formatted outside the lock. The mutex then guards the echo, the rotation
 * check, the write and the byte count together. written_ tracks the file's size so that rotation
 * happens before a write would pass maxBytes.
 */
#include "platform/file_logger.hpp"

#include <chrono>
#include <ctime>
#include <filesystem>

namespace quavel::platform {

namespace fs = std::filesystem;

FileLogger::FileLogger(Options options) : options_(std::move(options)) { openFile(); }

FileLogger::~FileLogger() {
    if (file_) std::fclose(file_);
}

void FileLogger::openFile() {
    if (options_.path.empty()) return;
    std::error_code ec;
    // Errors here are ignored; if the folder is still missing, fopen fails and file_ stays null.
    fs::create_directories(fs::path(options_.path).parent_path(), ec);
    file_ = std::fopen(options_.path.c_str(), "a");
    // Starts from the existing size because the file is opened for appending.
    written_ = file_ ? fs::file_size(options_.path, ec) : 0;
    if (ec) written_ = 0;
}

void FileLogger::rotate() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    // With keepFiles 3, .2 becomes .3 and .1 becomes .2, then the live file becomes .1, so the
    // oldest copy is replaced.
    for (int i = options_.keepFiles - 1; i >= 1; --i) {
        fs::rename(options_.path + "." + std::to_string(i), options_.path + "." + std::to_string(i + 1), ec);
    }
    if (options_.keepFiles > 0)
        fs::rename(options_.path, options_.path + ".1", ec);
    else
        fs::remove(options_.path, ec);
    openFile();
}

void FileLogger::log(LogLevel level, std::string_view text, std::string_view detail) {
    if (static_cast<int>(level) < static_cast<int>(options_.minLevel)) return;
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    // gmtime_r fills tm in UTC, which matches the trailing Z of the stamp.
    gmtime_r(&secs, &tm);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis));
    std::string line = stamp;
    line += ' ';
    line += formatLogEntry(level, text, detail);
    line += '\n';

    std::lock_guard lock(mutex_);
    if (options_.echoToStderr) std::fwrite(line.data(), 1, line.size(), stderr);
    if (!file_) return;
    // Rotates first, so the entry that would pass the limit starts the new file.
    if (written_ + line.size() > options_.maxBytes) rotate();
    // Reopening after rotation can fail; the entry is then echoed only.
    if (!file_) return;
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
    written_ += line.size();
}

} // namespace quavel::platform

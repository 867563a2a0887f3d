#pragma once
// The release information the operator publishes as `release.json` in the
// data folder. The file is read again whenever its modification time or size
// changes, so publishing needs no restart; a broken file is reported, never
// fatal.
#include "core/logger.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace quavel::server {

inline constexpr const char* kReleaseFileName = "release.json";

class PublishedRelease {
public:
    enum class State { NotPublished, Broken, Published };
    struct Current {
        State state = State::NotPublished;
        nlohmann::json release; // set when Published
    };

    PublishedRelease(std::filesystem::path file, Logger& logger) : file_(std::move(file)), logger_(logger) {}

    // The file as it is now; read only when it changed since the last look.
    Current current();

private:
    struct Stamp {
        std::filesystem::file_time_type modified;
        std::uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    Current read();

    std::filesystem::path file_;
    Logger& logger_;
    std::mutex mutex_;
    std::optional<Stamp> readStamp_;
    Current cached_;
};

// Why a release file is not usable, or none when it is: the checks the
// program's update check relies on (an object with a `version` text).
std::optional<std::string> releaseProblem(const nlohmann::json& release);

} // namespace quavel::server

/*
 * Serves the release described by a JSON file, rereading it only when its modification time or
 * size changes, with a mutex around the check and the cache. Each read validates the file with
 * releaseProblem. A file that cannot be opened, parsed or validated is logged and cached as Broken
 * until it changes again.
 */
#include "releases/published_release.hpp"

#include <fstream>
#include <sstream>

namespace quavel::server {

// "version" must be a non-empty string; "platforms" may be absent but must be an object when
// present.
std::optional<std::string> releaseProblem(const nlohmann::json& release) {
    if (!release.is_object()) return "the file does not hold a JSON object";
    const auto version = release.find("version");
    if (version == release.end() || !version->is_string() || version->get_ref<const std::string&>().empty())
        return "\"version\" is missing or not a text";
    const auto platforms = release.find("platforms");
    if (platforms != release.end() && !platforms->is_object()) return "\"platforms\" is not an object";
    return std::nullopt;
}

PublishedRelease::Current PublishedRelease::current() {
    std::lock_guard lock(mutex_);
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(file_, error);
    // The size is asked for only when the time was read, so a failure of either call takes the
    // missing-file path.
    const auto size = error ? 0 : std::filesystem::file_size(file_, error);
    if (error) {
        // Gone (or never there): forget what was read, so a file published
        // again with an older time is still read.
        readStamp_.reset();
        cached_ = {};
        return cached_;
    }
    const Stamp stamp{modified, size};
    // A change in either direction rereads, so a rewrite within the same timestamp is still seen
    // when its size differs.
    if (readStamp_ != stamp) {
        cached_ = read();
        readStamp_ = stamp;
    }
    return cached_;
}

// Reads the whole file before parsing, so a partly written file fails as invalid JSON.
PublishedRelease::Current PublishedRelease::read() {
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        logger_.error("[releases] cannot open the published release file:", file_.string());
        return {State::Broken, {}};
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto release = nlohmann::json::parse(text.str(), nullptr, false);
    if (release.is_discarded()) {
        logger_.error("[releases] the published release file is not valid JSON; fix or remove it:", file_.string());
        return {State::Broken, {}};
    }
    if (const auto problem = releaseProblem(release)) {
        logger_.error("[releases] the published release file is not usable (" + *problem + "); fix or remove it:",
                      file_.string());
        return {State::Broken, {}};
    }
    logger_.info("[releases] published release read:", release["version"].get<std::string>());
    return {State::Published, std::move(release)};
}

} // namespace quavel::server

#pragma once
// Command-line options of quavel-server.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quavel::server {

struct Options {
    std::string host = "127.0.0.1";
    int port = 8787;
    std::filesystem::path dataDir;
    bool dev = false;
    bool verbose = false;
    bool cloudEnabled = true;
    std::int64_t cloudMaxMegabytes = 64;
    std::int64_t realtimeTokenTtlSeconds = 3600;
    std::int64_t aiAttemptTimeoutMs = 75'000;
    // The object store's address for the cloud copies (--s3-endpoint), empty: the R2 account's own.
    std::string s3Endpoint;
    // Extra certificates trusted for the SMTP server (a private mail server).
    std::optional<std::filesystem::path> smtpCaFile;
    std::optional<std::string> adminEmail;
    std::optional<std::string> adminPasswordFile;
    bool showOutbox = false;
    std::optional<std::string> showOutboxFor;
    bool help = false;
};

// Throws std::invalid_argument with a sentence for the user on a bad option.
Options parseOptions(const std::vector<std::string>& arguments);
// $XDG_DATA_HOME/quavel-server, else ~/.local/share/quavel-server.
std::filesystem::path defaultDataDir();
const char* usageText();

} // namespace quavel::server

/*
 * Turns the server's argument list into an Options value. It starts from the defaults the struct
 * holds and overwrites one field for each option met, so a repeated option keeps its last value.
 * Options that take a value consume the next argument, and numeric ones go through wholeNumber,
 * which refuses partial, empty or out-of-range text with a message naming the option. After the
 * loop the admin pair is checked and an empty data folder is replaced by defaultDataDir. usageText
 * is the matching help text for the caller to print.
 */
#include "core/options.hpp"

#include <cstdlib>
#include <stdexcept>

namespace quavel::server {

namespace {
// Accepts only text that std::stoll consumes completely. For example, "8080x" parses as 8080 but
// leaves used at 4 of 5 characters, so it is refused, and "70000" for --port exceeds 65535. A
// parse exception resets used to 0, which the size check then rejects.
std::int64_t wholeNumber(const std::string& option, const std::string& text, std::int64_t minimum,
                         std::int64_t maximum) {
    std::size_t used = 0;
    long long value = 0;
    try {
        value = std::stoll(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || text.empty() || value < minimum || value > maximum)
        throw std::invalid_argument(option + " takes a whole number from " + std::to_string(minimum) + " to " +
                                    std::to_string(maximum));
    return value;
}
} // namespace

// Returns a string literal, so the pointer stays valid for the whole run.
const char* usageText() {
    return "Usage: quavel-server [options]\n"
           "  --host ADDRESS              address to listen on (default 127.0.0.1)\n"
           "  --port N                    port to listen on; 0 picks a free one (default 8787)\n"
           "  --data-dir DIR              where accounts, e-mails and cloud files live\n"
           "                              (default $XDG_DATA_HOME/quavel-server)\n"
           "  --dev                       enable the development endpoints under /api/dev/ (for tests:\n"
           "                              e-mails wait there instead of being printed)\n"
           "  --admin-email EMAIL         create or update this administrator at start;\n"
           "  --admin-password-file FILE  ...with the password in FILE (\"-\" reads standard input)\n"
           "  --cloud-max-mb N            largest cloud file accepted, in MiB (default 64)\n"
           "  --no-cloud                  run without cloud storage\n"
           "  --realtime-token-ttl S      lifetime of realtime tokens in seconds (default 3600)\n"
           "  --ai-attempt-timeout-ms MS  time bound of one AI attempt before the next tier (default 75000)\n"
           "  --s3-endpoint URL           S3-compatible store for the cloud copies instead of the R2\n"
           "                              account's own address (also QUAVEL_S3_ENDPOINT)\n"
           "  --smtp-ca-file FILE         PEM certificates trusted for the SMTP server besides the system's\n"
           "  --show-outbox [EMAIL]       print the stored e-mails (of one address) and exit; a code or\n"
           "                              password not yet delivered is shown once, then removed\n"
           "  --verbose                   log debug lines too\n"
           "  --help                      show this text\n";
}

// An unset or empty variable counts as absent. With neither XDG_DATA_HOME nor HOME set, the folder
// falls back under the current working directory.
std::filesystem::path defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "quavel-server";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "quavel-server";
    return std::filesystem::current_path() / "quavel-server-data";
}

Options parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Advances i past the value it returns, so the loop never treats an option's value as an
        // option. An option at the end of the list throws instead.
        const auto value = [&]() -> std::string {
            if (i + 1 >= arguments.size()) throw std::invalid_argument(option + " needs a value");
            return arguments[++i];
        };
        // The bounds below are: cloud size 1 to 4096 MiB, token lifetime up to 7 * 24 * 3600 =
        // 604800 seconds, and AI attempt timeout 100 to 600000 ms.
        if (option == "--host") options.host = value();
        else if (option == "--port") options.port = static_cast<int>(wholeNumber(option, value(), 0, 65535));
        else if (option == "--data-dir") options.dataDir = value();
        else if (option == "--dev") options.dev = true;
        else if (option == "--verbose") options.verbose = true;
        else if (option == "--no-cloud") options.cloudEnabled = false;
        else if (option == "--cloud-max-mb") options.cloudMaxMegabytes = wholeNumber(option, value(), 1, 4096);
        else if (option == "--realtime-token-ttl")
            options.realtimeTokenTtlSeconds = wholeNumber(option, value(), 1, 7 * 24 * 3600);
        else if (option == "--ai-attempt-timeout-ms")
            options.aiAttemptTimeoutMs = wholeNumber(option, value(), 100, 10LL * 60 * 1000);
        else if (option == "--smtp-ca-file") options.smtpCaFile = value();
        else if (option == "--s3-endpoint") options.s3Endpoint = value();
        else if (option == "--admin-email") options.adminEmail = value();
        else if (option == "--admin-password-file") options.adminPasswordFile = value();
        else if (option == "--show-outbox") {
            options.showOutbox = true;
            // The address is optional: the next argument is taken only when it does not start with
            // "--". So "--show-outbox --verbose" leaves showOutboxFor empty and still turns on
            // verbose.
            if (i + 1 < arguments.size() && arguments[i + 1].rfind("--", 0) != 0) options.showOutboxFor = arguments[++i];
        } else if (option == "--help" || option == "-h") options.help = true;
        else throw std::invalid_argument("unknown option " + option);
    }
    // Both or neither: an administrator needs an address and a password file.
    if (options.adminEmail.has_value() != options.adminPasswordFile.has_value())
        throw std::invalid_argument("--admin-email and --admin-password-file go together");
    // Done after the loop so that an explicit --data-dir wins. An empty value given to --data-dir
    // also ends up at the default.
    if (options.dataDir.empty()) options.dataDir = defaultDataDir();
    return options;
}

} // namespace quavel::server

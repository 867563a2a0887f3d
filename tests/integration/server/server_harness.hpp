#pragma once
// Runs the real quavel-server on a free loopback port and talks to it over
// HTTP and WebSocket, as the program does.
#include <gio/gio.h>
#include <libsoup/soup.h>
#include <nlohmann/json.hpp>

#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quavel::server::testing {

struct ServerRun {
    bool dev = true;
    std::vector<std::string> extraArguments;
    // Creates this administrator (password given through a file).
    std::optional<std::pair<std::string, std::string>> administrator;
    // Writes the server's log (stderr) to a file for serverLog() instead of
    // the test's own stderr.
    bool keepLog = false;
    // Environment variables for the server; an empty value removes one.
    std::vector<std::pair<std::string, std::string>> environment;
};

class ServerProcess {
public:
    // Starts in a fresh data folder; `dataDir` reuses an existing one.
    explicit ServerProcess(ServerRun run = {}, std::optional<std::filesystem::path> dataDir = std::nullopt);
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ~ServerProcess();

    int port() const { return port_; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // The folder given as --data-dir.
    std::filesystem::path serverDataDir() const { return dataDir_ / "data"; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    // Everything the server logged so far (with ServerRun::keepLog).
    std::string serverLog() const;
    // The next line the server prints on standard output after its
    // "listening on" line; nullopt when none comes within the bound.
    std::optional<std::string> nextPrintedLine(int boundMs = 10000);
    bool running();
    // Sends SIGTERM and waits; the exit status, or -1 when it did not exit normally.
    int terminate();

private:
    std::filesystem::path dataDir_;
    bool ownsDataDir_ = false;
    GSubprocess* process_ = nullptr;
    GDataInputStream* printed_ = nullptr;
    int port_ = 0;
};

// Runs quavel-server with `arguments` until it exits by itself (a command
// such as --show-outbox, or a start it refuses); one still running after
// 20 s is killed (exit status -1).
struct FinishedRun {
    int exitStatus = -1;
    std::string out;
    std::string err;
};
FinishedRun runServerToEnd(const std::vector<std::string>& arguments,
                           const std::vector<std::pair<std::string, std::string>>& environment = {});

struct HttpReply {
    int status = 0;
    std::string body;
    std::map<std::string, std::string> headers; // lower-case names
    nlohmann::json json() const;
    std::string error() const;
};

class HttpClient {
public:
    // `localAddress` (e.g. "127.0.0.2") makes requests come from that
    // loopback address, so tests can play several machines.
    explicit HttpClient(std::string baseUrl, const std::string& localAddress = {});
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;
    ~HttpClient();

    // An empty `contentType` sends the body without a Content-Type header.
    HttpReply send(const std::string& method, const std::string& path, const std::optional<std::string>& body = {},
                   const std::string& token = {}, const std::string& contentType = "application/json");
    HttpReply get(const std::string& path, const std::string& token = {}) { return send("GET", path, {}, token); }
    HttpReply post(const std::string& path, const nlohmann::json& body, const std::string& token = {}) {
        return send("POST", path, body.dump(), token);
    }

private:
    std::string baseUrl_;
    SoupSession* session_;
};

// Writes `request` as raw bytes and reads the reply until the server closes.
std::string rawExchange(int port, const std::string& request);

class RealtimeSocket {
public:
    // Connects to ws://127.0.0.1:port/?query; false when the handshake fails.
    bool connect(int port, const std::string& query);
    ~RealtimeSocket();
    void send(const nlohmann::json& message) { sendRaw(message.dump()); }
    void sendRaw(const std::string& text);
    // The next protocol message other than the server's periodic HEARTBEAT;
    // nullopt when none arrives within the bound.
    std::optional<nlohmann::json> next(int boundMs = 10000);
    bool waitClosed(int boundMs = 10000);

private:
    static void onMessage(SoupWebsocketConnection*, gint, GBytes* message, gpointer self);
    static void onClosed(SoupWebsocketConnection*, gpointer self);
    SoupSession* session_ = nullptr;
    SoupWebsocketConnection* socket_ = nullptr;
    std::deque<nlohmann::json> inbox_;
    bool closed_ = false;
};

// Runs the default main context until `done` holds or the bound passes.
template <typename Predicate>
bool iterateUntil(Predicate done, int boundMs) {
    const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(boundMs) * 1000;
    while (!done()) {
        if (g_get_monotonic_time() >= deadline) return false;
        GSource* wake = g_timeout_source_new(50);
        g_source_set_callback(wake, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
        g_source_attach(wake, nullptr);
        g_main_context_iteration(nullptr, TRUE);
        g_source_destroy(wake);
        g_source_unref(wake);
    }
    return true;
}

// A registered, confirmed account and its sign-in answer.
struct TestAccount {
    std::string email;
    std::string username;
    std::string password;
    std::string id;
    std::string token;
    std::string dbKey;
};

// Latest outbox message of a kind for an address (through the dev endpoint,
// which shows a message's code or password only the first time).
std::optional<nlohmann::json> latestMail(HttpClient& client, const std::string& email, const std::string& kind);
// Moves a --dev server's clock forward.
void advanceServerClock(HttpClient& client, std::int64_t ms);
// Registers through initiate → code from the outbox → confirm.
TestAccount registerAccount(HttpClient& client, const std::string& tag);
std::string uniqueTag();

} // namespace quavel::server::testing

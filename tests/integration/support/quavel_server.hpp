#pragma once
// The real quavel-server for the core's integration tests: started on a free
// loopback port with its development endpoints, in a private data folder,
// plus turning the GLib loop until an answer arrives and reading the e-mail
// outbox. Needs QUAVEL_SERVER_BINARY defined by the test target.
#include "platform/http_client.hpp"

#include <glib.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace quavel::integration {

// Turns GLib's default main context until `done` holds or `ms` pass.
inline bool runUntil(const std::function<bool()>& done, int ms = 10000) {
    const gint64 end = g_get_monotonic_time() + gint64(ms) * 1000;
    while (!done()) {
        if (g_get_monotonic_time() > end) return false;
        g_main_context_iteration(nullptr, FALSE);
        if (!done()) g_usleep(1000);
    }
    return true;
}

// One server process, stopped and its data folder removed on destruction.
class ServerProcess {
public:
    ServerProcess() {
        char pattern[] = "/tmp/quavel-it-server-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        dataDir_ = pattern;
        std::vector<std::string> args = {QUAVEL_SERVER_BINARY, "--port", "0", "--data-dir", dataDir_, "--dev"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        GError* error = nullptr;
        int out = -1;
        // A test binary that dies must not leave its server behind.
        const GSpawnChildSetupFunc dieWithParent = [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); };
        if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, dieWithParent, nullptr,
                                      &pid_, nullptr, &out, nullptr, &error)) {
            std::string message = error ? error->message : "spawn failed";
            if (error) g_error_free(error);
            throw std::runtime_error(message);
        }
        // The server announces "listening on http://127.0.0.1:PORT" once bound.
        std::string line;
        const std::regex announce(R"(listening on (http://[^\s]+))");
        std::smatch match;
        for (int waited = 0; waited < 100 && !std::regex_search(line, match, announce); ++waited) {
            pollfd fd{out, POLLIN, 0};
            if (poll(&fd, 1, 100) <= 0) continue;
            char buffer[256];
            const ssize_t n = read(out, buffer, sizeof buffer);
            if (n <= 0) break;
            line.append(buffer, static_cast<std::size_t>(n));
        }
        close(out);
        if (!std::regex_search(line, match, announce)) {
            stop();
            throw std::runtime_error("server did not start: " + line);
        }
        origin_ = match[1];
        host_ = origin_.substr(std::string("http://").size());
    }
    ~ServerProcess() { stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    const std::string& origin() const { return origin_; }
    const std::string& host() const { return host_; }

private:
    void stop() {
        if (pid_ != 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            g_spawn_close_pid(pid_);
            pid_ = 0;
        }
        std::error_code ignored;
        std::filesystem::remove_all(dataDir_, ignored);
    }

    GPid pid_ = 0;
    std::string dataDir_;
    std::string origin_;
    std::string host_;
};

// A request to the server's development endpoints; the answer as JSON (null
// when none came or it does not parse).
inline nlohmann::json devRequest(platform::HttpClient& http, const std::string& origin, const std::string& method,
                                 const std::string& path, std::optional<nlohmann::json> body = std::nullopt) {
    platform::HttpRequest request;
    request.method = method;
    request.url = origin + path;
    if (body) {
        request.headers = {{"Content-Type", "application/json"}};
        request.body = body->dump();
    }
    std::optional<platform::HttpResult> result;
    http.send(request, [&](platform::HttpResult r) { result = std::move(r); });
    if (!runUntil([&] { return result.has_value(); }) || !result->response) return nlohmann::json();
    auto json = nlohmann::json::parse(result->response->body, nullptr, false);
    return json.is_discarded() ? nlohmann::json() : json;
}

// The last e-mail of that kind the server wrote to `email` (null when none).
inline nlohmann::json lastMail(platform::HttpClient& http, const std::string& origin, const std::string& email,
                               const std::string& kind) {
    const auto answer = devRequest(http, origin, "GET", "/api/dev/outbox?to=" + email);
    nlohmann::json found;
    if (!answer.is_object()) return found;
    for (const auto& message : answer.value("messages", nlohmann::json::array()))
        if (message.value("kind", "") == kind) found = message;
    return found;
}

} // namespace quavel::integration

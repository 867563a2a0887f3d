/*
 * Starts the server binary as a child process for integration tests, learns its port from the
 * first line it prints, and talks to it over HTTP (libsoup), raw TCP and WebSocket. Asynchronous
 * GLib calls hand their results to small state structs through callbacks, and the caller polls
 * those structs with iterateUntil under a time bound in milliseconds. ServerProcess owns the
 * child, its stdout stream and, when it created it, a temporary data folder; its destructor stops
 * the child and deletes that folder. The free helpers build on HttpClient to read the dev outbox,
 * move the server clock and register accounts.
 */
#include "server_harness.hpp"

#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quavel::server::testing {

namespace {
// g_dir_make_tmp replaces the XXXXXX with a unique suffix; the GLib string is copied into a path
// before it is freed, and a failure is rethrown with GLib's message.
std::filesystem::path makeTemporaryFolder() {
    GError* error = nullptr;
    gchar* path = g_dir_make_tmp("quavel-server-test-XXXXXX", &error);
    if (!path) {
        std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error(message);
    }
    std::filesystem::path folder(path);
    g_free(path);
    return folder;
}

void setEnvironment(GSubprocessLauncher* launcher, const std::vector<std::pair<std::string, std::string>>& environment) {
    for (const auto& [name, value] : environment) {
        // An empty value removes the variable from the child's environment instead of setting it
        // to an empty string; TRUE overwrites any inherited value.
        if (value.empty()) g_subprocess_launcher_unsetenv(launcher, name.c_str());
        else g_subprocess_launcher_setenv(launcher, name.c_str(), value.c_str(), TRUE);
    }
}
} // namespace

// A supplied dataDir is used and left in place afterwards; otherwise a temporary folder is created
// and flagged for deletion. The server keeps its state in the "data" subfolder, so the password
// file and log can sit beside it. Throws if the child cannot be spawned or does not announce its
// address.
ServerProcess::ServerProcess(ServerRun run, std::optional<std::filesystem::path> dataDir) {
    if (dataDir) {
        dataDir_ = *dataDir;
    } else {
        dataDir_ = makeTemporaryFolder();
        ownsDataDir_ = true;
    }
    // Port 0 makes the server choose a free port, which is read back from its first printed line
    // below.
    std::vector<std::string> arguments = {QUAVEL_SERVER_BINARY, "--port", "0", "--data-dir", (dataDir_ / "data").string()};
    if (run.dev) arguments.push_back("--dev");
    if (run.administrator) {
        const auto passwordFile = dataDir_ / "admin-password";
        // The password goes through a file, not the command line; the stream closes at the end of
        // the statement, before the server is spawned.
        std::ofstream(passwordFile) << run.administrator->second << "\n";
        arguments.insert(arguments.end(), {"--admin-email", run.administrator->first, "--admin-password-file",
                                           passwordFile.string()});
    }
    arguments.insert(arguments.end(), run.extraArguments.begin(), run.extraArguments.end());
    std::vector<const gchar*> argv;
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    // argv must end in a null pointer; its pointers borrow from arguments, which outlives the
    // spawn.
    argv.push_back(nullptr);

    GError* error = nullptr;
    // Only stdout is piped; stderr is written to server.log when keepLog is set and is otherwise
    // inherited.
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE);
    if (run.keepLog) g_subprocess_launcher_set_stderr_file_path(launcher, (dataDir_ / "server.log").c_str());
    setEnvironment(launcher, run.environment);
    // A test binary that dies must not leave its server behind.
    g_subprocess_launcher_set_child_setup(
        launcher, [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); }, nullptr, nullptr);
    process_ = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    g_object_unref(launcher);
    if (!process_) {
        std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("cannot start quavel-server: " + message);
    }
    // Later nextPrintedLine calls read from this same buffered stream, so they see the lines
    // printed after the announcement.
    printed_ = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
    // A blocking read; a null result (the server exited before printing) becomes empty text and
    // fails the prefix check.
    gchar* line = g_data_input_stream_read_line_utf8(printed_, nullptr, nullptr, nullptr);
    const std::string text = line ? line : "";
    g_free(line);
    const std::string prefix = "listening on http://127.0.0.1:";
    if (text.rfind(prefix, 0) != 0) throw std::runtime_error("quavel-server did not start: \"" + text + "\"");
    port_ = std::stoi(text.substr(prefix.size()));
}

// The child is signalled only while running, so one already reaped by terminate is not signalled
// again; remove_all reports errors through the error_code, so the destructor does not throw.
ServerProcess::~ServerProcess() {
    if (printed_) g_object_unref(printed_);
    if (process_) {
        if (running()) terminate();
        g_object_unref(process_);
    }
    if (ownsDataDir_) {
        std::error_code ignored;
        std::filesystem::remove_all(dataDir_, ignored);
    }
}

// Without keepLog the file does not exist, the stream fails and the result is an empty string.
std::string ServerProcess::serverLog() const {
    std::ifstream in(dataDir_ / "server.log");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns the next stdout line, or nullopt on timeout or end of stream. The callback receives its
// own heap copy of the shared_ptr and deletes it, so Pending stays alive until the callback has
// run.
std::optional<std::string> ServerProcess::nextPrintedLine(int boundMs) {
    struct Pending {
        bool done = false;
        std::optional<std::string> line;
    };
    auto pending = std::make_shared<Pending>();
    GCancellable* cancel = g_cancellable_new();
    g_data_input_stream_read_line_async(
        printed_, G_PRIORITY_DEFAULT, cancel,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* state = static_cast<std::shared_ptr<Pending>*>(data);
            gchar* text =
                g_data_input_stream_read_line_finish_utf8(G_DATA_INPUT_STREAM(source), result, nullptr, nullptr);
            // End of stream, an error or a cancellation gives null text and leaves line empty.
            if (text) (*state)->line = text;
            g_free(text);
            (*state)->done = true;
            delete state;
        },
        new std::shared_ptr<Pending>(pending));
    // On timeout the read is cancelled and its callback awaited, because a GIO stream refuses a
    // new operation while one is pending.
    if (!iterateUntil([&] { return pending->done; }, boundMs)) {
        g_cancellable_cancel(cancel);
        iterateUntil([&] { return pending->done; }, 5000);
    }
    g_object_unref(cancel);
    return pending->line;
}

// Runs the binary to completion and collects both outputs. After 20 s the child is killed and up
// to 10 s more is allowed for the output callback. exitStatus is set only on a normal exit, not
// when a signal ended the child.
FinishedRun runServerToEnd(const std::vector<std::string>& arguments,
                           const std::vector<std::pair<std::string, std::string>>& environment) {
    std::vector<const gchar*> argv = {QUAVEL_SERVER_BINARY};
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    GError* error = nullptr;
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(
        static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE));
    setEnvironment(launcher, environment);
    GSubprocess* process = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    g_object_unref(launcher);
    if (!process) {
        std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error(message);
    }
    struct Outcome {
        bool done = false;
        gchar* out = nullptr;
        gchar* err = nullptr;
    } outcome;
    g_subprocess_communicate_utf8_async(
        process, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* state = static_cast<Outcome*>(data);
            g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &state->out, &state->err, nullptr);
            state->done = true;
        },
        &outcome);
    // A run that should have ended but did not is stopped, not waited for.
    if (!iterateUntil([&] { return outcome.done; }, 20000)) {
        g_subprocess_force_exit(process);
        iterateUntil([&] { return outcome.done; }, 10000);
    }
    // Waiting reaps the child, so the exit checks below see its final state.
    g_subprocess_wait(process, nullptr, nullptr);
    FinishedRun finished;
    finished.out = outcome.out ? outcome.out : "";
    finished.err = outcome.err ? outcome.err : "";
    g_free(outcome.out);
    g_free(outcome.err);
    if (g_subprocess_get_if_exited(process)) finished.exitStatus = g_subprocess_get_exit_status(process);
    g_object_unref(process);
    return finished;
}

// The identifier is cleared only once the child has been reaped.
bool ServerProcess::running() {
    // Without a wait, the identifier stays set until the process is reaped.
    return process_ && g_subprocess_get_identifier(process_) != nullptr;
}

// Blocks until the child exits; returns its exit status, or -1 if a signal ended it.
int ServerProcess::terminate() {
    g_subprocess_send_signal(process_, SIGTERM);
    g_subprocess_wait(process_, nullptr, nullptr);
    if (!g_subprocess_get_if_exited(process_)) return -1;
    return g_subprocess_get_exit_status(process_);
}

nlohmann::json HttpReply::json() const {
    // With exceptions disabled, invalid JSON yields a discarded value, which is returned as null
    // JSON.
    auto value = nlohmann::json::parse(body, nullptr, false);
    return value.is_discarded() ? nlohmann::json() : value;
}

std::string HttpReply::error() const {
    const auto value = json();
    // For the body {"error":"bad"} this returns "bad"; a missing, non-string or unparsable error
    // gives an empty string.
    return value.is_object() && value.contains("error") && value["error"].is_string() ? value["error"].get<std::string>()
                                                                                      : std::string();
}

namespace {
// An empty address uses default binding; otherwise outgoing connections are bound to that address
// with port 0, meaning any local port. Throws on text that does not parse as an address.
SoupSession* makeSession(const std::string& localAddress) {
    if (localAddress.empty()) return soup_session_new();
    GInetAddress* inet = g_inet_address_new_from_string(localAddress.c_str());
    if (!inet) throw std::runtime_error("not an address: " + localAddress);
    GSocketAddress* address = g_inet_socket_address_new(inet, 0);
    g_object_unref(inet);
    SoupSession* session = soup_session_new_with_options("local-address", address, nullptr);
    g_object_unref(address);
    return session;
}
} // namespace

HttpClient::HttpClient(std::string baseUrl, const std::string& localAddress)
    : baseUrl_(std::move(baseUrl)), session_(makeSession(localAddress)) {
    // The libsoup timeout is in seconds.
    soup_session_set_timeout(session_, 30);
}

HttpClient::~HttpClient() { g_object_unref(session_); }

// Transport failures throw, while HTTP error statuses are returned in the reply. A present body is
// sent even when empty; an empty token sends no Authorization header.
HttpReply HttpClient::send(const std::string& method, const std::string& path, const std::optional<std::string>& body,
                           const std::string& token, const std::string& contentType) {
    SoupMessage* message = soup_message_new(method.c_str(), (baseUrl_ + path).c_str());
    // soup_message_new returns null when the joined URL cannot be parsed.
    if (!message) throw std::runtime_error("bad address " + path);
    auto* headers = soup_message_get_request_headers(message);
    if (!token.empty()) soup_message_headers_replace(headers, "Authorization", ("Bearer " + token).c_str());
    if (body) {
        GBytes* bytes = g_bytes_new(body->data(), body->size());
        soup_message_set_request_body_from_bytes(message, contentType.empty() ? nullptr : contentType.c_str(), bytes);
        g_bytes_unref(bytes);
    }
    GError* error = nullptr;
    GBytes* answer = soup_session_send_and_read(session_, message, nullptr, &error);
    HttpReply reply;
    if (!answer) {
        std::string text = error ? error->message : "unknown";
        if (error) g_error_free(error);
        g_object_unref(message);
        throw std::runtime_error("request failed: " + text);
    }
    reply.status = static_cast<int>(soup_message_get_status(message));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(answer, &size));
    if (data) reply.body.assign(data, size);
    soup_message_headers_foreach(
        soup_message_get_response_headers(message),
        [](const char* name, const char* value, gpointer map) {
            std::string lower = name;
            for (auto& c : lower) c = static_cast<char>(g_ascii_tolower(c));
            // Names are lowercased so lookups ignore case; for a repeated header, insert_or_assign
            // keeps the last value seen.
            static_cast<std::map<std::string, std::string>*>(map)->insert_or_assign(lower, value);
        },
        &reply.headers);
    g_bytes_unref(answer);
    g_object_unref(message);
    return reply;
}

// Sends the bytes verbatim and returns everything received until the server closes the connection,
// so a reply is only complete once the server hangs up.
std::string rawExchange(int port, const std::string& request) {
    GSocketClient* client = g_socket_client_new();
    g_socket_client_set_timeout(client, 30);
    GError* error = nullptr;
    GSocketConnection* connection =
        g_socket_client_connect_to_host(client, "127.0.0.1", static_cast<guint16>(port), nullptr, &error);
    g_object_unref(client);
    if (!connection) {
        std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error(message);
    }
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
    // A server that answers early may close before everything is written.
    g_output_stream_write_all(out, request.data(), request.size(), nullptr, nullptr, nullptr);
    std::string reply;
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    char buffer[4096];
    for (;;) {
        const gssize got = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr);
        // Zero means end of stream and a negative value an error; both end the reply.
        if (got <= 0) break;
        reply.append(buffer, static_cast<std::size_t>(got));
    }
    g_object_unref(connection);
    return reply;
}

// Opens a WebSocket on the root path with the given query and waits up to 10 s for the handshake;
// returns false on timeout or refusal. The handlers get this as their data, which the destructor
// removes.
bool RealtimeSocket::connect(int port, const std::string& query) {
    session_ = soup_session_new();
    const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/?" + query;
    SoupMessage* message = soup_message_new("GET", url.c_str());
    struct Pending {
        SoupWebsocketConnection* socket = nullptr;
        bool done = false;
    } pending;
    soup_session_websocket_connect_async(
        session_, message, nullptr, nullptr, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* state = static_cast<Pending*>(data);
            state->socket = soup_session_websocket_connect_finish(SOUP_SESSION(source), result, nullptr);
            state->done = true;
        },
        &pending);
    const bool finished = iterateUntil([&] { return pending.done; }, 10000);
    g_object_unref(message);
    if (!finished || !pending.socket) return false;
    socket_ = pending.socket;
    g_signal_connect(socket_, "message", G_CALLBACK(&RealtimeSocket::onMessage), this);
    g_signal_connect(socket_, "closed", G_CALLBACK(&RealtimeSocket::onClosed), this);
    return true;
}

RealtimeSocket::~RealtimeSocket() {
    if (socket_) {
        // Handlers are disconnected first so closing cannot call back into an object being
        // destroyed.
        g_signal_handlers_disconnect_by_data(socket_, this);
        if (soup_websocket_connection_get_state(socket_) == SOUP_WEBSOCKET_STATE_OPEN)
            soup_websocket_connection_close(socket_, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
        g_object_unref(socket_);
    }
    if (session_) g_object_unref(session_);
}

void RealtimeSocket::sendRaw(const std::string& text) { soup_websocket_connection_send_text(socket_, text.c_str()); }

// The bound applies to each wait, so skipped heartbeats restart the clock. {"action":0} is
// dropped, while {"action":0,"id":5} is returned.
std::optional<nlohmann::json> RealtimeSocket::next(int boundMs) {
    for (;;) {
        if (!iterateUntil([&] { return !inbox_.empty(); }, boundMs)) return std::nullopt;
        auto message = std::move(inbox_.front());
        inbox_.pop_front();
        // The server's own periodic HEARTBEAT carries no id; echoes of ours do.
        const bool serverHeartbeat = message.is_object() && message.value("action", -1) == 0 && !message.contains("id");
        if (!serverHeartbeat) return message;
    }
}

bool RealtimeSocket::waitClosed(int boundMs) { return iterateUntil([&] { return closed_; }, boundMs); }

void RealtimeSocket::onMessage(SoupWebsocketConnection*, gint, GBytes* message, gpointer self) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(message, &size));
    // Frames that are not valid JSON are queued as discarded values instead of throwing inside the
    // signal handler.
    static_cast<RealtimeSocket*>(self)->inbox_.push_back(nlohmann::json::parse(data, data + size, nullptr, false));
}

void RealtimeSocket::onClosed(SoupWebsocketConnection*, gpointer self) { static_cast<RealtimeSocket*>(self)->closed_ = true; }

// Returns the last outbox message whose kind matches, in the order the server lists them, or
// nullopt when none matches or the reply is not an object.
std::optional<nlohmann::json> latestMail(HttpClient& client, const std::string& email, const std::string& kind) {
    const auto outbox = client.get("/api/dev/outbox?to=" + email).json();
    std::optional<nlohmann::json> latest;
    if (!outbox.is_object() || !outbox.contains("messages")) return latest;
    for (const auto& message : outbox["messages"])
        if (message["kind"] == kind) latest = message;
    return latest;
}

void advanceServerClock(HttpClient& client, std::int64_t ms) {
    const auto reply = client.post("/api/dev/clock", {{"advanceMs", ms}});
    // Any status other than 200 throws with the server's body.
    if (reply.status != 200) throw std::runtime_error("cannot move the server's clock: " + reply.body);
}

std::string uniqueTag() {
    static std::atomic<int> counter{0};
    // The time part (microseconds mod 1000000) varies across runs and the counter keeps tags
    // distinct within one process, for example "123456x0", then "123456x1".
    return std::to_string(g_get_real_time() % 1000000) + "x" + std::to_string(counter++);
}

// Runs the two-step sign-up: initiate, read the code from the dev outbox, then confirm. Failed
// EXPECTs are recorded but do not stop the function; if a response lacks user.id, token or dbKey,
// get throws.
TestAccount registerAccount(HttpClient& client, const std::string& tag) {
    TestAccount account{tag + "@example.com", "user" + tag, "correct horse battery", "", "", ""};
    const auto initiated = client.post("/api/auth/register/initiate", {{"name", "User " + tag},
                                                                       {"email", account.email},
                                                                       {"username", account.username},
                                                                       {"password", account.password},
                                                                       {"termsVersion", "2026-08-29"}});
    EXPECT_EQ(initiated.status, 200) << initiated.body;
    const auto mail = latestMail(client, account.email, "registration-code");
    if (!mail) throw std::runtime_error("no registration code in the outbox");
    const auto confirmed =
        client.post("/api/auth/register/confirm", {{"email", account.email}, {"code", (*mail)["code"]}});
    EXPECT_EQ(confirmed.status, 200) << confirmed.body;
    const auto answer = confirmed.json();
    account.id = answer["user"]["id"].get<std::string>();
    account.token = answer["token"].get<std::string>();
    account.dbKey = answer["dbKey"].get<std::string>();
    return account;
}

} // namespace quavel::server::testing

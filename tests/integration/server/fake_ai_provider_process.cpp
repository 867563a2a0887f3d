/*
 * Runs the fake_ai_provider program as a child process for one test. The constructor blocks until
 * the child prints its first line, then takes the port from it. baseUrl builds per-format URLs
 * from that port, and requests() reads the child's log over HTTP at /_requests. The destructor
 * stops the child with SIGTERM and waits for it.
 */
#include "fake_ai_provider_process.hpp"

#include <sys/prctl.h>

#include <csignal>
#include <stdexcept>
#include <vector>

namespace quavel::server::testing {

FakeAiProvider::FakeAiProvider(std::string key, int slowMs) {
    const std::string slow = std::to_string(slowMs);
    const std::vector<const gchar*> argv = {QUAVEL_FAKE_AI_PROVIDER, "--port", "0", "--key", key.c_str(),
                                            "--slow-ms", slow.c_str(), nullptr};
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE);
    // Runs in the child before exec: the kernel sends it SIGTERM if the test process dies.
    g_subprocess_launcher_set_child_setup(
        launcher, [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); }, nullptr, nullptr);
    GError* error = nullptr;
    process_ = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    g_object_unref(launcher);
    if (!process_) {
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("cannot start fake_ai_provider: " + message);
    }
    GDataInputStream* printed = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
    // The fake prints nothing more; its pipe stays open all the same.
    g_filter_input_stream_set_close_base_stream(G_FILTER_INPUT_STREAM(printed), FALSE);
    // A blocking read. If the child exits without printing, text is empty and the check below
    // throws.
    gchar* line = g_data_input_stream_read_line_utf8(printed, nullptr, nullptr, nullptr);
    const std::string text = line ? line : "";
    g_free(line);
    g_object_unref(printed);
    const std::string prefix = "listening on http://127.0.0.1:";
    if (text.rfind(prefix, 0) != 0) throw std::runtime_error("fake_ai_provider did not start: \"" + text + "\"");
    port_ = std::stoi(text.substr(prefix.size()));
}

FakeAiProvider::~FakeAiProvider() {
    // SIGTERM makes the child's main loop quit, and the wait reaps it before the object is
    // released.
    g_subprocess_send_signal(process_, SIGTERM);
    g_subprocess_wait(process_, nullptr, nullptr);
    g_object_unref(process_);
}

std::string FakeAiProvider::baseUrl(const std::string& format) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + format;
}

nlohmann::json FakeAiProvider::requests() const {
    HttpClient client("http://127.0.0.1:" + std::to_string(port_));
    return client.get("/_requests").json()["requests"];
}

} // namespace quavel::server::testing

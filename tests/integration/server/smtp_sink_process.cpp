#include "smtp_sink_process.hpp"

#include <sys/prctl.h>

#include <csignal>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace quavel::server::testing {

bool SmtpSink::available() {
    gchar* node = g_find_program_in_path("node");
    const bool found = node != nullptr;
    g_free(node);
    return found;
}

std::filesystem::path SmtpSink::certificate() {
    return std::filesystem::path(QUAVEL_SMTP_SINK).parent_path() / "certs" / "smtp-sink.crt";
}

SmtpSink::SmtpSink(SmtpSinkRun run) : run_(std::move(run)) {
    gchar* folder = g_dir_make_tmp("quavel-smtp-sink-XXXXXX", nullptr);
    if (!folder) throw std::runtime_error("cannot make a folder for the SMTP sink");
    folder_ = folder;
    g_free(folder);
    const std::string out = (folder_ / "mails.jsonl").string();
    const std::vector<const gchar*> argv = {"node",        QUAVEL_SMTP_SINK,       "--port",    "0",
                                            "--user",      run_.user.c_str(),      "--password", run_.password.c_str(),
                                            "--tls",       run_.tls.c_str(),       "--out",      out.c_str(),
                                            nullptr};
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE);
    g_subprocess_launcher_set_child_setup(
        launcher, [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); }, nullptr, nullptr);
    GError* error = nullptr;
    process_ = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    g_object_unref(launcher);
    if (!process_) {
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("cannot start the SMTP sink: " + message);
    }
    GDataInputStream* printed = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
    g_filter_input_stream_set_close_base_stream(G_FILTER_INPUT_STREAM(printed), FALSE);
    gchar* line = g_data_input_stream_read_line_utf8(printed, nullptr, nullptr, nullptr);
    const std::string text = line ? line : "";
    g_free(line);
    g_object_unref(printed);
    const std::string prefix = "listening on ";
    if (text.rfind(prefix, 0) != 0) throw std::runtime_error("the SMTP sink did not start: \"" + text + "\"");
    port_ = std::stoi(text.substr(prefix.size()));
}

SmtpSink::~SmtpSink() {
    g_subprocess_send_signal(process_, SIGTERM);
    g_subprocess_wait(process_, nullptr, nullptr);
    g_object_unref(process_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

nlohmann::json SmtpSink::mails() const {
    nlohmann::json list = nlohmann::json::array();
    std::ifstream in(folder_ / "mails.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        auto mail = nlohmann::json::parse(line, nullptr, false);
        // A line still being written is read on the next look.
        if (!mail.is_discarded()) list.push_back(std::move(mail));
    }
    return list;
}

nlohmann::json SmtpSink::waitForMails(std::size_t count, int boundMs) const {
    const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(boundMs) * 1000;
    for (;;) {
        auto list = mails();
        if (list.size() >= count || g_get_monotonic_time() >= deadline) return list;
        g_usleep(50'000);
    }
}

} // namespace quavel::server::testing

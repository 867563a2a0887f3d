/*
 * Starts a node script as a child process with the given arguments and waits for its first line of
 * output, "listening on PORT", to learn its port. If that line is wrong, the child is stopped and
 * the constructor throws. The destructor stops the child with SIGTERM and waits for it.
 * nodeAvailable reports whether node is on the PATH.
 */
#include "node_service_process.hpp"

#include <sys/prctl.h>

#include <csignal>
#include <stdexcept>

namespace quavel::server::testing {

bool NodeServiceProcess::nodeAvailable() {
    gchar* node = g_find_program_in_path("node");
    const bool found = node != nullptr;
    g_free(node);
    return found;
}

NodeServiceProcess::NodeServiceProcess(const std::string& script, const std::vector<std::string>& arguments) {
    // The pointers point into script and arguments, which outlive the spawn call.
    std::vector<const gchar*> argv = {"node", script.c_str()};
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE);
    g_subprocess_launcher_set_child_setup(
        launcher, [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); }, nullptr, nullptr);
    GError* error = nullptr;
    process_ = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    g_object_unref(launcher);
    if (!process_) {
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("cannot start " + script + ": " + message);
    }
    GDataInputStream* printed = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
    // Freeing the reader must not close the child's stdout pipe.
    g_filter_input_stream_set_close_base_stream(G_FILTER_INPUT_STREAM(printed), FALSE);
    gchar* line = g_data_input_stream_read_line_utf8(printed, nullptr, nullptr, nullptr);
    const std::string text = line ? line : "";
    g_free(line);
    g_object_unref(printed);
    const std::string prefix = "listening on ";
    // The child is stopped and reaped here because a constructor that throws never runs the
    // destructor.
    if (text.rfind(prefix, 0) != 0) {
        g_subprocess_send_signal(process_, SIGTERM);
        g_subprocess_wait(process_, nullptr, nullptr);
        g_object_unref(process_);
        throw std::runtime_error(script + " did not start: \"" + text + "\"");
    }
    // For "listening on 5001", the port is 5001; stoi stops at the first non-digit.
    port_ = std::stoi(text.substr(prefix.size()));
}

NodeServiceProcess::~NodeServiceProcess() {
    g_subprocess_send_signal(process_, SIGTERM);
    g_subprocess_wait(process_, nullptr, nullptr);
    g_object_unref(process_);
}

} // namespace quavel::server::testing

/*
 * Starts the node SMTP sink script over a private temporary folder and reads back the mails it
 * appends there as JSON lines. The constructor makes the folder first, then starts the process on
 * port 0 with the run's user, password and TLS mode, pointing it at mails.jsonl. The destructor
 * stops the process before deleting the folder. mails() rereads the whole file on each call, and
 * waitForMails polls it every 50 ms.
 */
#include "smtp_sink_process.hpp"

#include <glib.h>

#include <fstream>
#include <stdexcept>
#include <vector>

namespace quavel::server::testing {

bool SmtpSink::available() { return NodeServiceProcess::nodeAvailable(); }

std::filesystem::path SmtpSink::certificate() {
    // The certificate sits beside the script: a script at dir/smtp-sink.mjs gives
    // dir/certs/smtp-sink.crt.
    return std::filesystem::path(QUAVEL_SMTP_SINK).parent_path() / "certs" / "smtp-sink.crt";
}

SmtpSink::SmtpSink(SmtpSinkRun run) : run_(std::move(run)) {
    gchar* folder = g_dir_make_tmp("quavel-smtp-sink-XXXXXX", nullptr);
    if (!folder) throw std::runtime_error("cannot make a folder for the SMTP sink");
    folder_ = folder;
    g_free(folder);
    try {
        process_ = std::make_unique<NodeServiceProcess>(
            QUAVEL_SMTP_SINK, std::vector<std::string>{"--port", "0", "--user", run_.user, "--password",
                                                       run_.password, "--tls", run_.tls, "--out",
                                                       (folder_ / "mails.jsonl").string()});
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        throw;
    }
}

SmtpSink::~SmtpSink() {
    // The process stops first, so nothing is still writing into the folder being removed.
    process_.reset();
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

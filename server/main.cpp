// quavel-server: the local account server the program talks to.
#include "api/server_app.hpp"
#include "cloud/bucket_settings.hpp"
#include "core/options.hpp"
#include "core/secrets.hpp"
#include "mail/mail_sender.hpp"
#include "mail/outbox.hpp"

#include <glib-unix.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

using namespace quavel::server;

namespace {
std::string readPasswordFile(const std::string& path) {
    std::string text;
    if (path == "-") {
        std::getline(std::cin, text);
    } else {
        std::ifstream in(path);
        if (!in) throw std::invalid_argument("cannot read " + path);
        std::getline(in, text);
    }
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    return text;
}

int showOutbox(const Options& options, Logger& logger) {
    Database db(options.dataDir / "server.sqlite");
    SystemClock clock;
    Outbox outbox(db, clock, logger);
    // A code or password not yet delivered is shown here once, then dropped.
    for (const auto& message : outbox.takeMessages(options.showOutboxFor, "show-outbox"))
        writeMail(std::cout, message["to"].get<std::string>(), message["subject"].get<std::string>(),
                  message["text"].get<std::string>());
    return 0;
}

gboolean quitLoop(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_CONTINUE;
}
} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    // Everything the server writes (accounts, mail drop, cloud files) is private.
    umask(0077);
    Options options;
    try {
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& error) {
        std::cerr << "quavel-server: " << error.what() << "\n" << usageText();
        return 2;
    }
    if (options.help) {
        std::cout << usageText();
        return 0;
    }
    Logger logger(std::cerr, options.verbose ? LogLevel::Debug : LogLevel::Info);
    if (!secrets::initialise()) {
        logger.error("[server] libsodium could not start");
        return 1;
    }
    try {
        if (options.showOutbox) return showOutbox(options, logger);

        // E-mails go over SMTP once the console has a mail server set up;
        // until then they are printed for whoever started the server, or a
        // --dev server keeps them for the outbox endpoint (tests move its clock).
        TerminalMailSender terminal(std::cout);
        SystemClock systemClock;
        AdjustableClock devClock;
        ServerConfig config;
        config.dataDir = options.dataDir;
        config.api.devEndpoints = options.dev;
        config.api.cloudEnabled = options.cloudEnabled;
        config.api.cloudMaxBytes = static_cast<std::size_t>(options.cloudMaxMegabytes) * 1024 * 1024;
        config.api.realtimeTokenLifetimeMs = options.realtimeTokenTtlSeconds * 1000;
        config.aiAttemptTimeoutMs = options.aiAttemptTimeoutMs;
        // The command line wins over the environment; an unusable address stops the start.
        const char* s3Endpoint = std::getenv("QUAVEL_S3_ENDPOINT");
        if (!options.s3Endpoint.empty()) config.api.s3Endpoint = checkedS3Endpoint(options.s3Endpoint);
        else if (s3Endpoint && *s3Endpoint) config.api.s3Endpoint = checkedS3Endpoint(s3Endpoint);
        config.mailSender = options.dev ? nullptr : &terminal;
        config.smtpCaFile = options.smtpCaFile;
        config.devClock = options.dev ? &devClock : nullptr;
        // Set but empty counts as not set, for the key as for the secrets.
        if (const char* key = std::getenv("QUAVEL_SERVER_KEY"); key && *key) config.serverKeyHex = key;
        for (const auto& secret : ServerSettings::secretSettings())
            if (const char* value = std::getenv(secret.environmentVariable); value && *value)
                config.environmentSecrets[secret.name] = value;
        const Clock& clock = options.dev ? static_cast<const Clock&>(devClock) : systemClock;
        ServerApp app(config, clock, logger);
        if (options.adminEmail) app.setAdministrator(*options.adminEmail, readPasswordFile(*options.adminPasswordFile));

        const int port = app.listen(options.host, options.port);
        const bool ipv6 = options.host.find(':') != std::string::npos;
        const std::string origin =
            "http://" + (ipv6 ? "[" + options.host + "]" : options.host) + ":" + std::to_string(port);
        std::cout << "listening on " << origin << std::endl;
        // Also in the log, for a starter that shows standard output (the
        // printed e-mails) to the user and keeps only the log to itself.
        logger.info("[server] listening on", origin);
        logger.info("[server] data folder", options.dataDir.string());
        if (options.dev) logger.warning("[server] development endpoints are on (/api/dev/)");
        else logger.info("[mail] e-mails are printed on standard output until SMTP is set up in the console");

        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        const guint sigint = g_unix_signal_add(SIGINT, quitLoop, loop);
        const guint sigterm = g_unix_signal_add(SIGTERM, quitLoop, loop);
        g_main_loop_run(loop);
        g_source_remove(sigint);
        g_source_remove(sigterm);
        g_main_loop_unref(loop);
        app.shutdown();
        logger.info("[server] stopped");
        return 0;
    } catch (const std::exception& error) {
        logger.error("[server] could not run:", error.what());
        return 1;
    }
}

// The desktop program: builds its configuration on a thread with a large
// stack, opens the main window and runs until the window is closed.
#include "bridge/bridge.hpp"
#include "host/asset_table.hpp"
#include "host/command_line.hpp"
#include "host/desktop_services.hpp"
#include "host/desktop_window.hpp"
#include "host/host_commands.hpp"
#include "host/identity.hpp"
#include "platform/file_logger.hpp"
#include "platform/linux/gio_url_opener.hpp"
#include "platform/loop_heartbeat.hpp"
#include "platform/xdg_paths.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace quavel;

// What the configuration thread produces and runProgram consumes: the storage paths and the
// window's options.
struct Configuration {
    platform::AppPaths paths;
    host::WindowOptions window;
};

// Shared by main and the configuration thread: the thread reads commandLine and fills either
// result or error, and main reads them only after pthread_join.
struct ConfigurationJob {
    host::CommandLine commandLine;
    std::optional<Configuration> result;
    std::string error;
};

// Thread entry for configure: every exception is caught and stored in job->error, so a failure
// shows up as an empty result rather than escaping the thread.
void* buildConfiguration(void* data) {
    auto* job = static_cast<ConfigurationJob*>(data);
    try {
        Configuration config;
        config.paths = platform::appPathsFromEnvironment();
        config.window.webviewDataDir = config.paths.webviewDir();
        config.window.webviewCacheDir = config.paths.dataDir + "/webview-cache";
        config.window.automation = job->commandLine.automation;
        // The admin flag only changes the route the page opens at.
        if (job->commandLine.admin) config.window.startRoute = "/admin/login";
#ifdef QUAVEL_DEV_SERVER_URL
        config.window.devServerUrl = QUAVEL_DEV_SERVER_URL;
#endif
        const host::AssetTable table(host::compiledAssets());
        // Without a dev server the page can only come from the asset table, so a missing
        // index.html stops the start before any window is made.
        if (config.window.devServerUrl.empty() && !table.contains("index.html"))
            throw std::runtime_error("the page shell is missing from the asset table");
        job->result = std::move(config);
    } catch (const std::exception& e) {
        job->error = e.what();
    }
    return nullptr;
}

// Runs the configuration step on its own thread with an 8 MiB stack and
// waits for it. Returns false (after printing why) when the process must stop.
bool configure(ConfigurationJob& job) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_t thread;
    // The && skips pthread_create when the stack size is refused, and either failure leaves
    // started false.
    const bool started = pthread_attr_setstacksize(&attr, 8u * 1024u * 1024u) == 0 &&
                         pthread_create(&thread, &attr, buildConfiguration, &job) == 0;
    pthread_attr_destroy(&attr);
    if (!started) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
        return false;
    }
    // Blocks until buildConfiguration returns, so job is never read while the thread is still
    // writing it.
    pthread_join(thread, nullptr);
    if (!job.result) {
        std::fprintf(stderr, "the generated configuration failed during creation: %s\n", job.error.c_str());
        return false;
    }
    return true;
}

// Turns SIGTERM, SIGINT and SIGHUP into a close of the window for as long
// as it lives.
class TerminationWatch {
public:
    TerminationWatch(host::DesktopWindow& window, platform::Logger& log) : window_(window), log_(log) {
        // Each source id is kept so the destructor can remove it; this is the data of every
        // source, so removing them in the destructor keeps onSignal from seeing a destroyed watch.
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sources_.push_back(g_unix_signal_add(signal, &onSignal, this));
    }
    ~TerminationWatch() {
        for (const guint source : sources_) g_source_remove(source);
    }
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

private:
    static gboolean onSignal(gpointer data) {
        auto* self = static_cast<TerminationWatch*>(data);
        self->log_.warning("[host] asked to stop; closing after the last save");
        self->window_.requestClose();
        // Keeping the source means each later signal also reaches requestClose.
        return G_SOURCE_CONTINUE;
    }

    host::DesktopWindow& window_;
    platform::Logger& log_;
    std::vector<guint> sources_;
};

// Benchmarks read the interface thread's stalls from a file, one line per
// quarter second: "<wall-clock ms> <longest gap ms>".
class MainLoopRecorder {
public:
    // out_ is declared before heartbeat_, so the file is open before the heartbeat can call back
    // into it and still open while the heartbeat is destroyed.
    MainLoopRecorder(const std::string& file, host::DesktopServices& services)
        : out_(file, std::ios::app),
          heartbeat_(services.loop(), services.clock(), [this](const platform::LoopHeartbeat::Window& w) {
              // Flushing every line lets a benchmark read the file while the program is still
              // running.
              out_ << w.endedAtMs << ' ' << w.longestGapMs << '\n' << std::flush;
          }) {}

private:
    std::ofstream out_;
    platform::LoopHeartbeat heartbeat_;
};

int runProgram(const host::CommandLine& commandLine, const Configuration& config,
               std::chrono::steady_clock::time_point started) {
    platform::FileLogger log({config.paths.logFile(), 1024 * 1024, 3, commandLine.verbose});
    log.debug(std::string("[host] starting ") + host::kProductName + " " + host::kVersion);

    g_set_prgname(host::kIdentifier);
    g_set_application_name(host::kProductName);
    // gtk_init_check returns false instead of aborting when no display can be opened, and the
    // throw turns that into main's error exit.
    if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("cannot open a display");

    std::unique_ptr<platform::UrlOpener> opener;
    // A non-empty recordUrls path replaces the system opener with one that records to that file,
    // and host.openUrl uses whichever is chosen.
    if (commandLine.recordUrls.empty())
        opener = std::make_unique<platform::linux_impl::GioUrlOpener>();
    else
        opener = std::make_unique<platform::linux_impl::FileRecordingUrlOpener>(commandLine.recordUrls);

    if (!commandLine.fileDialogAnswers.empty())
        log.warning("[host] file dialogs are answered from a file (automation)", commandLine.fileDialogAnswers);
    host::DesktopServices services(config.paths, log, *opener, commandLine.fileDialogAnswers);
    log.debug("[host] services ready");
    bridge::CommandRegistry& registry = services.registry();
    // Null until the window exists; the start-moment callbacks test it, so a report that arrives
    // earlier is only logged.
    host::DesktopWindow* shownWindow = nullptr;
    // A moment of the start the page reports: logged, and with its measuring
    // option printed before the program quits.
    const auto startMoment = [&](const char* what, const char* printed, bool measured) {
        // what, printed and measured are captured by value and the rest by reference, which stays
        // valid because the reports arrive while window.run() keeps this frame alive.
        return [&, what, printed, measured] {
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
            log.debug(std::string("[host] ") + what + " after ms", std::to_string(ms.count()));
            // With the matching measuring option on, the elapsed time is printed, for example
            // "first-screen-ms 412", and the window closes at once, without asking the close
            // handler.
            if (measured && shownWindow) {
                std::printf("%s %lld\n", printed, static_cast<long long>(ms.count()));
                std::fflush(stdout);
                shownWindow->close();
            }
        };
    };
    host::registerHostCommands(registry, *opener, log,
                               startMoment("first screen drawn", "first-screen-ms", commandLine.measureStartup),
                               startMoment("dashboard drawn", "dashboard-ms", commandLine.measureDashboard));

    std::unique_ptr<MainLoopRecorder> loopRecorder;
    if (!commandLine.measureMainLoop.empty())
        loopRecorder = std::make_unique<MainLoopRecorder>(commandLine.measureMainLoop, services);

    // Declared before the window, which receives it by reference, so it is destroyed after the
    // window.
    const host::AssetTable assets(host::compiledAssets(), &log);
    host::DesktopWindow window(config.window, assets, registry, *opener, log);
    // Set before run(), so that measured reports can close this window.
    shownWindow = &window;
    services.attachWindow(window);
    // A session ending (log-out, shutdown, kill) asks the program to stop:
    // close the way the close button does, so the last edits are saved.
    const TerminationWatch termination(window, log);
    window.run();
    log.debug("[host] window closed");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Taken before parsing, so the printed start-up times include the configuration step.
    const auto started = std::chrono::steady_clock::now();
    ConfigurationJob job;
    job.commandLine = host::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    const auto& cl = job.commandLine;
    if (!cl.error.empty()) {
        std::cerr << "quavel: " << cl.error << "\n\n" << host::usageText();
        // A command-line mistake exits with 2, apart from the 1 used for failures after parsing.
        return 2;
    }
    if (cl.help) {
        std::cout << host::usageText();
        return 0;
    }
    if (cl.version) {
        std::cout << host::kProductName << " " << host::kVersion << "\n";
        return 0;
    }
    if (!configure(job)) return 1;
    try {
        // configure returned true, so job.result holds a value here.
        return runProgram(cl, *job.result, started);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error while running Quavel: %s\n", e.what());
        return 1;
    }
}

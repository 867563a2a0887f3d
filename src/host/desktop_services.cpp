/*
 * Builds the Linux implementations of the platform seams and the application core over them, then
 * connects them to the window once it exists. DesktopServices owns one Impl, whose members are
 * built in declaration order. The event loop, clock and stores come first, then one Soup session
 * shared by the HTTP and WebSocket clients, then the file dialogs, and last the core, which holds
 * references to all of them. attachWindow runs after the window is built: it points events,
 * uploads, dialogs and the window's handlers at that window, then creates the startup restore and
 * starts the core.
 */
#include "host/desktop_services.hpp"

#include "account/api_config.hpp"
#include "account/setup/startup_restore.hpp"
#include "app/core_services.hpp"
#include "host/desktop_window.hpp"
#include "host/identity.hpp"
#include "host/scripted_file_dialogs.hpp"
#include "platform/clock.hpp"
#include "platform/key_value_store.hpp"
#include "platform/linux/glib_event_loop.hpp"
#include "platform/linux/gtk_file_dialogs.hpp"
#include "platform/linux/libsecret_store.hpp"
#include "platform/linux/soup_http_client.hpp"
#include "platform/linux/soup_websocket_client.hpp"
#include "platform/logger.hpp"
#include "platform/secure_random.hpp"

namespace quavel::host {

namespace {

// Events go to the window once it exists; none are raised before that.
class WindowEvents : public bridge::EventSink {
public:
    // Events raised while window is still null are dropped, not queued.
    void emit(std::string_view event, const bridge::Json& payload) override {
        if (window) window->emit(event, payload);
    }
    // Not owned; set by attachWindow.
    DesktopWindow* window = nullptr;
};

std::string userAgentPlatform() { return "Linux"; }

// Starts from the Linux kinds for the "Linux" user-agent platform and stamps the program's version
// on them.
account::PlatformKinds desktopPlatformKinds() {
    auto kinds = account::linuxPlatformKinds(userAgentPlatform());
    kinds.appVersion = kVersion;
    return kinds;
}

} // namespace

// The Linux versions of the seams, then the core over them.
struct DesktopServices::Impl {
    // The logger and URL opener belong to the caller and must outlive the services.
    platform::Logger& log;
    platform::UrlOpener& opener;
    platform::AppPaths paths;

    // Declared before secrets and scriptedDialogs, which take it in their constructors, so it is
    // built before them and destroyed after them.
    platform::linux_impl::GlibEventLoop loop;
    platform::SystemClock clock;
    platform::OpenSslRandom random;
    platform::SqliteKeyValueStore localSettings;
    platform::linux_impl::LibsecretStore secrets;
    // Declared before http and sockets, which receive its raw pointer in the initializer list;
    // only this declaration order makes soup.get() valid there.
    platform::linux_impl::GObjectPtr<SoupSession> soup; // shared by HTTP and WebSocket
    platform::linux_impl::SoupHttpClient http;
    platform::linux_impl::SoupWebSocketClient sockets;
    platform::linux_impl::GtkFileDialogs dialogs;
    std::unique_ptr<ScriptedFileDialogs> scriptedDialogs; // automated runs only
    WindowEvents events;
    // Built after every seam it references, and after events, which it also takes.
    app::CoreServices core;
    // After the core, so it stops watching the session before the core goes.
    std::unique_ptr<account::setup::StartupRestore> startupRestore;

    // When answers names a file, a ScriptedFileDialogs takes the place of the GTK dialogs in the
    // core's seams; the GTK dialogs are still built, but the core does not get them. Example:
    // answers "dialogs.txt" gives the core scriptedDialogs.get(), while an empty answers gives it
    // &dialogs.
    Impl(const platform::AppPaths& p, platform::Logger& l, platform::UrlOpener& o, const std::string& answers)
        : log(l), opener(o), paths(p), localSettings(p.settingsFile()), secrets(loop, log),
          soup(platform::linux_impl::makeSoupSession()), http(soup.get()), sockets(soup.get()),
          scriptedDialogs(answers.empty() ? nullptr : std::make_unique<ScriptedFileDialogs>(answers, loop, log)),
          core(app::CoreSeams{loop, clock, random, log, localSettings, secrets, http, sockets,
                              scriptedDialogs ? static_cast<platform::FileDialogs*>(scriptedDialogs.get()) : &dialogs,
                              account::ApiConfig::fromBuild(), desktopPlatformKinds(), paths.dataDir,
                              paths.documentsDir},
               events) {}
};

DesktopServices::DesktopServices(const platform::AppPaths& paths, platform::Logger& log, platform::UrlOpener& opener,
                                 const std::string& fileDialogAnswers)
    : impl_(std::make_unique<Impl>(paths, log, opener, fileDialogAnswers)) {}

DesktopServices::~DesktopServices() = default;

// These accessors return references into Impl, which stay valid only while this DesktopServices
// lives.
bridge::CommandRegistry& DesktopServices::registry() { return impl_->core.registry(); }

platform::EventLoop& DesktopServices::loop() { return impl_->loop; }

const platform::Clock& DesktopServices::clock() { return impl_->clock; }

void DesktopServices::attachWindow(DesktopWindow& window) {
    Impl& s = *impl_;
    // The sink is pointed at the window before the core starts, so events raised during start
    // reach the page.
    s.events.window = &window;
    window.setUploads(&s.core.uploads());
    // The GTK dialogs are parented on the native window even when scripted dialogs answer instead.
    s.dialogs.setParent(window.nativeWindow());
    // Both handlers capture Impl by reference, so the window must not call them after the services
    // are gone.
    window.setVisibilityHandler([&s](bool visible) { s.core.windowVisibilityChanged(visible); });
    window.setCloseHandler([&s](std::function<void()> proceed) { s.core.windowClosing(std::move(proceed)); });
    // The saved ledger is opened as soon as the saved user is read, while the
    // page is still loading; the page's own restore request joins it.
    s.startupRestore =
        std::make_unique<account::setup::StartupRestore>(s.core.account().session, s.core.setup(), s.log);
    // Started last, after the restore watcher is in place, so the watcher sees the saved user that
    // the core reads while starting.
    s.core.start();
}

} // namespace quavel::host

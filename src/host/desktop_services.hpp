#pragma once
// The program's wiring: the Linux versions of the seams, the one open ledger,
// the storage layer, the account services, and every bridge command, built
// in start-up order. Owned by main() for the whole run.
#include "bridge/bridge.hpp"
#include "platform/xdg_paths.hpp"

#include <memory>
#include <string>

namespace quavel::platform {
class Clock;
class EventLoop;
class Logger;
class UrlOpener;
} // namespace quavel::platform

namespace quavel::host {

class DesktopWindow;

class DesktopServices {
public:
    // `fileDialogAnswers`, when not empty, names the file that answers the
    // file dialogs of an automated run instead of the native dialogs.
    DesktopServices(const platform::AppPaths& paths, platform::Logger& log, platform::UrlOpener& opener,
                    const std::string& fileDialogAnswers = {});
    ~DesktopServices();
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

    bridge::CommandRegistry& registry();
    platform::EventLoop& loop();
    const platform::Clock& clock();
    // Connects the window: events to the page, dialogs over it, a save when
    // it is hidden, and the last save before it closes. Then starts the
    // program-wide services (the Auth session restores the saved user).
    void attachWindow(DesktopWindow& window);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace quavel::host

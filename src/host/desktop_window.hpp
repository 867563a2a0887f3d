#pragma once
// The one main window: a GTK window holding the web view that shows the page
// from the compiled-in asset table, with the bridge between page and core.
#include "bridge/bridge.hpp"
#include "host/asset_table.hpp"
#include "platform/page_uploads.hpp"
#include "platform/logger.hpp"
#include "platform/url_opener.hpp"

#include <functional>
#include <memory>
#include <string>

typedef struct _GtkWindow GtkWindow;

namespace quavel::host {

struct WindowOptions {
    std::string webviewDataDir;  // persistent page storage
    std::string webviewCacheDir;
    bool automation = false;     // allow WebDriver to drive this window (and a fake camera)
    std::string devServerUrl;    // non-empty: load the page from there
    std::string startRoute;      // non-empty: the page opens at this route ("/admin/login")
};

class DesktopWindow : public bridge::EventSink {
public:
    // Called when the user closes the window: `proceed` closes it for good.
    using CloseHandler = std::function<void(std::function<void()> proceed)>;
    using VisibilityHandler = std::function<void(bool visible)>;

    DesktopWindow(WindowOptions options, const AssetTable& assets, bridge::CommandRegistry& registry,
                  platform::UrlOpener& opener, platform::Logger& log);
    ~DesktopWindow() override;
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Shows the window and loads the page; returns when the window is closed.
    void run();

    void emit(std::string_view event, const bridge::Json& payload) override;
    void setCloseHandler(CloseHandler handler);
    void setVisibilityHandler(VisibilityHandler handler);
    // Where files POSTed to the upload path are held; none: they are refused.
    void setUploads(platform::PageUploads* uploads);
    // Closes the window at once, without asking the close handler.
    void close();
    // Closes the window the way its close button does: the close handler's
    // last save first (bounded in time).
    void requestClose();
    GtkWindow* nativeWindow() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace quavel::host

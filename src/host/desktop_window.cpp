/*
 * Hosts the page in a WebKitGTK web view inside a GTK window and connects it to the rest of the
 * program. Page files and uploads arrive through one custom scheme, where the path chooses between
 * a decompressed asset from the AssetTable and a streamed upload handed to the page uploads.
 * Script messages are parsed as {name, args}, dispatched through the command registry, and
 * answered with an ok/value or ok/error envelope; events travel the other way by evaluating a
 * dispatch call in the page. Navigation to outside addresses is stopped in the view and handed to
 * the URL opener, and a close asks the close handler for a last save before the window is
 * destroyed. The constructor builds everything, and run() then loads the page and blocks in the
 * GTK main loop until the window is destroyed.
 */
#include "host/desktop_window.hpp"

#include "host/external_links.hpp"
#include "host/identity.hpp"
#include "host/upload_request.hpp"
#include "host/page_runtime_js.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string_view>

namespace quavel::host {

namespace {

// Every request under this scheme reaches serveRequest, and the allow-list for the injected
// runtime matches it.
constexpr const char* kScheme = "quavel";
// The page address used when no development server is set; run() may append a "#route" fragment.
constexpr const char* kPageAddress = "quavel://localhost/index.html";
constexpr int kInitialWidth = 1280;
constexpr int kInitialHeight = 840;
// Passed to GTK as minimum-size geometry hints, so the window cannot be shrunk below 420 by 640.
constexpr int kMinWidth = 420;
constexpr int kMinHeight = 640;
// How long a close waits for the last save before the window goes anyway.
constexpr guint kCloseWaitMs = 15000;
// An upload's body is read in pieces of this size, between which the
// interface thread goes on with its other work.
constexpr gsize kUploadChunkBytes = 1024 * 1024;

// Holds one GObject reference and drops it on destruction; copying is deleted, so each reference
// is released once. Anything assigned through p directly must already carry a reference of its
// own, as with the g_object_ref calls in receiveUpload.
template <typename T>
struct GObjectPtr {
    T* p = nullptr;
    GObjectPtr() = default;
    explicit GObjectPtr(T* adopt) : p(adopt) {}
    ~GObjectPtr() {
        if (p) g_object_unref(p);
    }
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    T* get() const { return p; }
};

// Tests and automated runs get WebKit's fake camera instead of a real one.
bool wantsMockCamera(const WindowOptions& options) {
    // Only the exact value "1" turns on the fake camera outside automation; "0", "true" or an
    // empty value do not.
    const char* mock = std::getenv("QUAVEL_MOCK_CAMERA");
    return options.automation || (mock && std::string_view(mock) == "1");
}

// Wraps the answer's JSON in a memory stream of known length; the stream takes its own reference
// to the bytes, so the local reference is dropped right away.
void finishWithJson(WebKitURISchemeRequest* request, const UploadAnswer& answer) {
    GBytes* bytes = g_bytes_new(answer.json.data(), answer.json.size());
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(answer.json.size())));
    // The UploadAnswer's status becomes the HTTP status the page sees, and no-store keeps the
    // answer out of any cache.
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), "application/json");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", "application/json");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers); // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

bool isOwnAddress(std::string_view uri, std::string_view devServerUrl) {
    if (uri.starts_with("quavel://localhost/") || uri == "about:blank") return true;
    return !devServerUrl.empty() && uri.starts_with(devServerUrl);
}

} // namespace

struct DesktopWindow::Impl {
    WindowOptions options;
    const AssetTable& assets;
    bridge::CommandRegistry& registry;
    platform::UrlOpener& opener;
    platform::Logger& log;

    // Lives as long as the window; the scheme handler and the automation signal are registered on
    // it with this Impl as their data.
    GObjectPtr<WebKitWebContext> context;
    GtkWidget* window = nullptr;   // owned by GTK once shown
    WebKitWebView* view = nullptr; // owned by the window
    CloseHandler closeHandler;
    VisibilityHandler visibilityHandler;
    // closing is set when a close starts and stops a second wait from starting; closeConfirmed is
    // set once destruction has begun and lets any later delete-event through.
    bool closing = false;
    bool closeConfirmed = false;
    // The last visibility reported, so repeated map, unmap and state events report each change
    // only once.
    bool visible = true;
    // The id of the pending close timeout, or 0 when none; it is zeroed both when the timeout
    // fires and when finishClose removes it.
    guint closeTimeout = 0;
    // Set by setUploads; while it is null, uploads are answered as unreadable.
    platform::PageUploads* uploads = nullptr;
    // Stops the upload reads still running when the window goes.
    GObjectPtr<GCancellable> uploadReads{g_cancellable_new()};

    Impl(WindowOptions o, const AssetTable& a, bridge::CommandRegistry& r, platform::UrlOpener& u,
         platform::Logger& l)
        : options(std::move(o)), assets(a), registry(r), opener(u), log(l) {}
    // Cancelling makes each pending read's callback end its request with a cancelled error,
    // without touching uploads or the logger.
    ~Impl() { g_cancellable_cancel(uploadReads.get()); }

    void build();
    void serveRequest(WebKitURISchemeRequest* request);
    void serveAsset(WebKitURISchemeRequest* request);
    void receiveUpload(WebKitURISchemeRequest* request);
    void answerMessage(JSCValue* message, WebKitScriptMessageReply* reply);
    void reportVisibility(bool nowVisible);
    // Asks the close handler for the last save, then closes (bounded).
    void requestClose();
    void finishClose();
    void openOutside(const std::string& uri);
};

void DesktopWindow::Impl::serveRequest(WebKitURISchemeRequest* request) {
    // Only the upload path goes to receiveUpload; every other path is served from the asset table.
    if (webkit_uri_scheme_request_get_path(request) == kUploadPath) return receiveUpload(request);
    serveAsset(request);
}

namespace {

// One upload being read: the body comes in pieces from an input stream
// without blocking the interface thread, then goes to the page uploads.
struct UploadRead {
    // Each of these holds its own reference, taken in receiveUpload, so the request and the stream
    // stay alive across the asynchronous reads.
    GObjectPtr<WebKitURISchemeRequest> request;
    GObjectPtr<GInputStream> body;
    GObjectPtr<GCancellable> cancellable; // cancelled when the window goes
    platform::PageUploads* uploads = nullptr;
    platform::Logger* log = nullptr;
    // Monotonic microseconds at arrival, logged as milliseconds when the upload is answered.
    gint64 startedUs = 0;
    std::string encodedName;
    // hasName and hasType tell a missing header apart from an empty one, because holdUpload
    // receives null for a header that is absent.
    bool hasName = false;
    std::string contentType;
    bool hasType = false;
    UploadBody gathered;

    // Takes itself over until the body is read.
    static void start(std::unique_ptr<UploadRead> read) {
        if (!read->body.get()) return read->finish(); // an empty POST: a file of no bytes
        // Ownership passes to the pending read: release hands over the raw pointer as callback
        // data, and pieceRead takes it back into a unique_ptr, so the read has one owner at a
        // time.
        read.release()->readNext();
    }

    void readNext() {
        // Asks for at most one chunk; the stream may return fewer bytes, and zero bytes marks the
        // end of the body.
        g_input_stream_read_bytes_async(body.get(), kUploadChunkBytes, G_PRIORITY_DEFAULT, cancellable.get(),
                                        &UploadRead::pieceRead, this);
    }

    // Runs once the body is complete or over the limit; holdUpload decides the status and the
    // JSON, and the caller's unique_ptr deletes the read afterwards.
    void finish() {
        const UploadAnswer answer = holdUpload(gathered, hasName ? encodedName.c_str() : nullptr,
                                               hasType ? contentType.c_str() : nullptr, *uploads);
        log->debug("[host] upload answered " + std::to_string(answer.status) + " after ms",
                   std::to_string((g_get_monotonic_time() - startedUs) / 1000));
        finishWithJson(request.get(), answer);
    }

    static void pieceRead(GObject* source, GAsyncResult* result, gpointer data) {
        // Takes ownership back at once, so every return below frees the read unless it is released
        // again for the next chunk.
        std::unique_ptr<UploadRead> read(static_cast<UploadRead*>(data));
        GError* error = nullptr;
        GBytes* piece = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
        // Checked before the result is used: once cancelled, the request ends with a cancelled
        // error and whatever was gathered is dropped without reaching uploads.
        if (g_cancellable_is_cancelled(read->cancellable.get())) {
            // The window and its uploads are gone: nothing is held.
            if (piece) g_bytes_unref(piece);
            if (error) g_error_free(error);
            error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "The window was closed.");
            webkit_uri_scheme_request_finish_error(read->request.get(), error);
            g_error_free(error);
            return;
        }
        // A read failure other than cancellation gets the unreadable-upload answer; the error is
        // freed here because nothing else receives it.
        if (!piece) {
            g_error_free(error);
            return finishWithJson(read->request.get(), uploadUnreadable());
        }
        gsize length = 0;
        const auto* bytes = static_cast<const char*>(g_bytes_get_data(piece, &length));
        // A zero-length piece is the end of the stream, and append returning false means the body
        // is past the limit. Example: a 2.5 MiB body can arrive as 1 MiB, 1 MiB, 0.5 MiB and then
        // 0 bytes, which takes four reads before finish.
        const bool more = length > 0 && read->gathered.append(std::string_view(bytes, length));
        g_bytes_unref(piece);
        // The end of the body, or past the limit: answer now.
        if (!more) return read->finish();
        read.release()->readNext();
    }
};

} // namespace

void DesktopWindow::Impl::receiveUpload(WebKitURISchemeRequest* request) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    // A missing method, or any method other than POST, gets the refusal answer without the body
    // being read.
    if (!method || std::string_view(method) != "POST") return finishWithJson(request, uploadMethodRefused());
    // With no uploads attached there is nowhere to hold the body, so the request is answered as
    // unreadable.
    if (!uploads) return finishWithJson(request, uploadUnreadable());

    auto read = std::make_unique<UploadRead>();
    read->startedUs = g_get_monotonic_time();
    read->log = &log;
    // The request and the window's cancellable get extra references because the read outlives this
    // call; GObjectPtr drops them when the read is deleted.
    read->request.p = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
    // A Blob body crashes WebKitGTK (2.50) right here; the page sends bytes.
    read->body.p = webkit_uri_scheme_request_get_http_body(request);
    log.debug("[host] upload body stream after ms", std::to_string((g_get_monotonic_time() - read->startedUs) / 1000));
    read->cancellable.p = G_CANCELLABLE(g_object_ref(uploadReads.get()));
    read->uploads = uploads;
    // Headers are optional; without them the upload goes on with no name and no type.
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        // The name is kept exactly as sent and reaches holdUpload still encoded.
        if (const char* name = soup_message_headers_get_one(headers, kUploadNameHeader)) {
            read->encodedName = name;
            read->hasName = true;
        }
        if (const char* type = soup_message_headers_get_one(headers, "Content-Type")) {
            read->contentType = type;
            read->hasType = true;
        }
    }
    // From here on the read lives only through its pending callback, or it has already been
    // answered.
    UploadRead::start(std::move(read));
}

void DesktopWindow::Impl::serveAsset(WebKitURISchemeRequest* request) {
    // Every path through this method finishes the request once, either with a response or, when
    // serve throws, with an error.
    try {
        Asset asset = assets.serve(webkit_uri_scheme_request_get_path(request));
        const gsize length = asset.bytes.size();
        GBytes* bytes = g_bytes_new(asset.bytes.data(), length);
        GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
        g_bytes_unref(bytes);
        GObjectPtr<WebKitURISchemeResponse> response(
            webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(length)));
        // Every served asset gets 200, including unknown paths that resolve to index.html, so page
        // routes load the page.
        webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
        webkit_uri_scheme_response_set_content_type(response.get(), asset.contentType.c_str());
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Type", asset.contentType.c_str());
        // no-cache makes WebKit revalidate instead of reusing a stored copy.
        soup_message_headers_append(headers, "Cache-Control", "no-cache");
        webkit_uri_scheme_response_set_http_headers(response.get(), headers); // takes ownership
        webkit_uri_scheme_request_finish_with_response(request, response.get());
    } catch (const std::exception& e) {
        log.error("[host] Could not serve a page file", e.what());
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, e.what());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
    }
}

void DesktopWindow::Impl::answerMessage(JSCValue* message, WebKitScriptMessageReply* reply) {
    // Replies are made in the page's script context, which outlives any call.
    JSCContext* jsContext = jsc_value_get_context(message);
    // These references are released inside send once the reply has been returned, so each call of
    // send balances them once.
    g_object_ref(jsContext);
    webkit_script_message_reply_ref(reply);
    auto send = [jsContext, reply](bool ok, const bridge::Json& value) {
        // Example: a result {"id":3} is sent as {"ok":true,"value":{"id":3}}, and a rejection as
        // {"ok":false,"error":...}.
        const bridge::Json envelope = ok ? bridge::Json{{"ok", true}, {"value", value}}
                                         : bridge::Json{{"ok", false}, {"error", value}};
        // replace puts a substitute character in place of invalid UTF-8 instead of throwing, so a
        // bad string in a result still produces a reply.
        const std::string text = envelope.dump(-1, ' ', false, bridge::Json::error_handler_t::replace);
        JSCValue* answer = jsc_value_new_string(jsContext, text.c_str());
        webkit_script_message_reply_return_value(reply, answer);
        g_object_unref(answer);
        webkit_script_message_reply_unref(reply);
        g_object_unref(jsContext);
    };
    bridge::Reply answer(send);

    std::string name;
    bridge::Json args;
    try {
        char* raw = jsc_value_to_string(message);
        // A null string becomes empty text, which the parse below rejects.
        const std::string text = raw ? raw : "";
        g_free(raw);
        const bridge::Json call = bridge::Json::parse(text);
        // A missing or non-string name throws and is answered as ArgumentError; missing args
        // become an empty object.
        name = call.at("name").get<std::string>();
        args = call.contains("args") ? call.at("args") : bridge::Json::object();
    } catch (const std::exception&) {
        answer.reject("ArgumentError", "The request could not be read");
        return;
    }
    // The reply moves into the registry, which answers through send when the command finishes.
    registry.dispatch(name, args, std::move(answer));
}

void DesktopWindow::Impl::openOutside(const std::string& uri) {
    // A refusal logs only the text before the first colon, the scheme, or the whole text when
    // there is no colon.
    if (!isAllowedExternalUrl(uri)) {
        log.warning("[host] Refused to open an address outside the program", uri.substr(0, uri.find(':')));
        return;
    }
    try {
        // Failures of the opener are logged and kept inside this method, so they do not escape
        // into the signal handler.
        opener.open(uri);
    } catch (const std::exception& e) {
        log.warning("[host] open_url failed", e.what());
    }
}

void DesktopWindow::Impl::reportVisibility(bool nowVisible) {
    if (nowVisible == visible) return;
    visible = nowVisible;
    if (visibilityHandler) visibilityHandler(nowVisible);
}

void DesktopWindow::Impl::requestClose() {
    // A second request during the wait, or one after confirmation, does nothing.
    if (closeConfirmed || closing) return;
    closing = true;
    log.debug("[host] closing after the last save");
    // With no close handler the window goes at once.
    if (!closeHandler) return finishClose();
    // Whichever comes first, the timeout or the handler's proceed callback, calls finishClose, and
    // its closeConfirmed check makes the later call do nothing. Example: a save that takes 20 s is
    // cut off at 15 s with a warning.
    closeTimeout = g_timeout_add(kCloseWaitMs, +[](gpointer d) -> gboolean {
        auto* impl = static_cast<Impl*>(d);
        impl->closeTimeout = 0;
        impl->log.warning("[host] Closing before the last save finished");
        impl->finishClose();
        return G_SOURCE_REMOVE;
    }, this);
    closeHandler([this] { finishClose(); });
}

void DesktopWindow::Impl::finishClose() {
    if (closeConfirmed) return;
    closeConfirmed = true;
    if (closeTimeout) {
        g_source_remove(closeTimeout);
        closeTimeout = 0;
    }
    // Destroying the window fires "destroy", which clears window and view and quits the main loop.
    gtk_widget_destroy(window);
}

void DesktopWindow::Impl::build() {
    // The view's storage and cache live in the directories given by the options.
    GObjectPtr<WebKitWebsiteDataManager> dataManager(webkit_website_data_manager_new(
        "base-data-directory", options.webviewDataDir.c_str(), "base-cache-directory",
        options.webviewCacheDir.c_str(), nullptr));
    context.p = webkit_web_context_new_with_website_data_manager(dataManager.get());
    // WebDriver can attach only when options.automation is set.
    if (options.automation) webkit_web_context_set_automation_allowed(context.get(), TRUE);

    // Registered with this Impl as data and no destroy notify.
    webkit_web_context_register_uri_scheme(
        context.get(), kScheme,
        [](WebKitURISchemeRequest* request, gpointer self) { static_cast<Impl*>(self)->serveRequest(request); }, this,
        nullptr);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    const gchar* allow[] = {"quavel://*/*", nullptr};
    const gchar* devAllow[] = {"http://localhost:3500/*", "http://127.0.0.1:3500/*", nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(kPageRuntimeJs, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                               options.devServerUrl.empty() ? allow : devAllow, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    if (options.automation) {
        // WebDriver's snapshots leave out content under a backdrop filter (and
        // drawing without compositing makes them hang), so under automation
        // the blur behind cards is left off.
        WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
            "*{-webkit-backdrop-filter:none!important;backdrop-filter:none!important}",
            WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
        webkit_user_content_manager_add_style_sheet(content, sheet);
        webkit_user_style_sheet_unref(sheet);
    }
    // Messages posted to the "quavel" handler arrive in answerMessage, and returning TRUE keeps
    // the reply open for answerMessage's later answer.
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "quavel", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::quavel",
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer self) -> gboolean {
                         static_cast<Impl*>(self)->answerMessage(message, reply);
                         return TRUE;
                     }),
                     this);

    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "user-content-manager",
                                        content, "is-controlled-by-automation", options.automation ? TRUE : FALSE,
                                        nullptr));
    // The view has taken the content manager, so the reference from its creation is dropped.
    g_object_unref(content);

    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_javascript(settings, TRUE);
    // Scripts cannot open windows by themselves, and swipe gestures cannot navigate away from the
    // page.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    // Media capture is enabled for the camera; permission-request below grants user media and
    // nothing else.
    webkit_settings_set_enable_media_stream(settings, TRUE);
    if (wantsMockCamera(options)) webkit_settings_set_enable_mock_capture_devices(settings, TRUE);

    // The page must never be replaced by an outside site (it would see the
    // bridge): outside addresses go to the system's handler instead.
    g_signal_connect(view, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer data) -> gboolean {
                         auto* self = static_cast<Impl*>(data);
                         // Only navigations and new-window requests are judged here; every other
                         // decision falls through to WebKit's default.
                         if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
                             type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
                             return FALSE;
                         auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
                         WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
                         WebKitURIRequest* request = webkit_navigation_action_get_request(action);
                         const std::string uri = webkit_uri_request_get_uri(request);
                         // An own address stays in the view only as a plain navigation; a
                         // new-window request, even for the program's own page, is ignored and may
                         // be opened outside.
                         if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
                             isOwnAddress(uri, self->options.devServerUrl))
                             return FALSE;
                         webkit_policy_decision_ignore(decision);
                         // Without a user gesture the navigation is just dropped, so page script
                         // alone cannot open outside addresses.
                         if (webkit_navigation_action_is_user_gesture(action)) self->openOutside(uri);
                         return TRUE;
                     }),
                     this);
    g_signal_connect(view, "permission-request",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPermissionRequest* request, gpointer) -> gboolean {
                         // The camera is used for receipt scanning; nothing else is granted.
                         if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request))
                             webkit_permission_request_allow(request);
                         else
                             webkit_permission_request_deny(request);
                         return TRUE;
                     }),
                     nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                         auto* impl = static_cast<Impl*>(self);
                         if (event == WEBKIT_LOAD_COMMITTED) {
                             impl->log.debug("[host] page load committed");
                             // Reported at commit, when the new document replaces the old one,
                             // before the load finishes.
                             impl->registry.pageReloaded();
                         } else if (event == WEBKIT_LOAD_FINISHED) {
                             impl->log.debug("[host] page load finished");
                         }
                     }),
                     this);

    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(window, "main");
    gtk_window_set_role(GTK_WINDOW(window), "main");
    gtk_window_set_title(GTK_WINDOW(window), kProductName);
    gtk_window_set_default_size(GTK_WINDOW(window), kInitialWidth, kInitialHeight);
    GdkGeometry hints{};
    hints.min_width = kMinWidth;
    hints.min_height = kMinHeight;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
    gtk_window_set_decorated(GTK_WINDOW(window), TRUE);
    // The icon is looked up in the icon theme under the program identifier.
    gtk_window_set_icon_name(GTK_WINDOW(window), kIdentifier);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

    // The first delete-event is stopped and starts requestClose; once closeConfirmed is set, any
    // further delete-event passes through.
    g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                         auto* self = static_cast<Impl*>(data);
                         if (self->closeConfirmed) return FALSE;
                         self->requestClose();
                         return TRUE;
                     }),
                     this);
    // Clearing window and view here makes emit, nativeWindow, close and requestClose do nothing
    // afterwards, and keeps the destructor from destroying the window a second time.
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         auto* self = static_cast<Impl*>(data);
                         self->window = nullptr;
                         self->view = nullptr;
                         gtk_main_quit();
                     }),
                     this);
    g_signal_connect(window, "window-state-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer self) -> gboolean {
                         // A minimised or withdrawn window counts as hidden; returning FALSE lets
                         // other handlers see the event too.
                         static_cast<Impl*>(self)->reportVisibility(
                             !(event->new_window_state & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)));
                         return FALSE;
                     }),
                     this);
    g_signal_connect(window, "unmap", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         static_cast<Impl*>(self)->reportVisibility(false);
                     }),
                     this);
    // Map and unmap report as well; reportVisibility drops any repeat of the state already
    // reported.
    g_signal_connect(window, "map", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         static_cast<Impl*>(self)->reportVisibility(true);
                     }),
                     this);

    if (options.automation) {
        g_signal_connect(context.get(), "automation-started",
                         G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
                             auto* info = webkit_application_info_new();
                             webkit_application_info_set_name(info, kProductName);
                             webkit_application_info_set_version(info, 1, 0, 4);
                             webkit_automation_session_set_application_info(session, info);
                             webkit_application_info_unref(info);
                             g_signal_connect(session, "create-web-view",
                                              G_CALLBACK(+[](WebKitAutomationSession*, gpointer d) -> WebKitWebView* {
                                                  // Every automation session drives this one view
                                                  // instead of getting a new one.
                                                  return static_cast<Impl*>(d)->view;
                                              }),
                                              data);
                         }),
                         this);
        // WebDriver ends a session by closing the view: the same way out as
        // the window's close button, so the last save still runs.
        g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                             static_cast<Impl*>(self)->requestClose();
                         }),
                         this);
    }
}

DesktopWindow::DesktopWindow(WindowOptions options, const AssetTable& assets, bridge::CommandRegistry& registry,
                             platform::UrlOpener& opener, platform::Logger& log)
    : impl_(std::make_unique<Impl>(std::move(options), assets, registry, opener, log)) {
    // Built in the constructor, so the view and window exist before run() is called or the
    // services attach.
    impl_->build();
}

DesktopWindow::~DesktopWindow() {
    // Only a window that is still alive is destroyed here; after "destroy" has run, window is
    // null.
    if (impl_->window) gtk_widget_destroy(impl_->window);
}

void DesktopWindow::run() {
    std::string address =
        impl_->options.devServerUrl.empty() ? kPageAddress : impl_->options.devServerUrl + "/index.html";
    // The page keeps its route in the fragment.
    if (!impl_->options.startRoute.empty()) address += "#" + impl_->options.startRoute;
    webkit_web_view_load_uri(impl_->view, address.c_str());
    gtk_widget_show_all(impl_->window);
    gtk_window_present(GTK_WINDOW(impl_->window));
    gtk_widget_grab_focus(GTK_WIDGET(impl_->view));
    // Blocks until the window's destroy handler calls gtk_main_quit.
    gtk_main();
}

void DesktopWindow::emit(std::string_view event, const bridge::Json& payload) {
    // Once the window is destroyed, events are dropped.
    if (!impl_->view) return;
    // Event name and payload travel as JSON string literals and are parsed in
    // the page; a large object literal would be slow to evaluate.
    const bridge::Json name = std::string(event);
    // The payload is dumped to text and then dumped again as a string literal. Example: the event
    // "x" with payload {"a":1} runs __quavelDispatch("x","{\"a\":1}").
    const bridge::Json text = payload.dump(-1, ' ', false, bridge::Json::error_handler_t::replace);
    const std::string script = "window.__quavelDispatch && window.__quavelDispatch(" + name.dump() + "," +
                               text.dump(-1, ' ', false, bridge::Json::error_handler_t::replace) + ")";
    // No callback is given, so the result and any script error are ignored.
    webkit_web_view_evaluate_javascript(impl_->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

void DesktopWindow::setCloseHandler(CloseHandler handler) { impl_->closeHandler = std::move(handler); }

// Null once the window has been destroyed.
GtkWindow* DesktopWindow::nativeWindow() const { return impl_->window ? GTK_WINDOW(impl_->window) : nullptr; }

// Closes at once, without asking for a last save.
void DesktopWindow::close() {
    if (impl_->window) impl_->finishClose();
}

// Goes through the same bounded wait for the last save as the close button.
void DesktopWindow::requestClose() {
    if (impl_->window) impl_->requestClose();
}

void DesktopWindow::setVisibilityHandler(VisibilityHandler handler) { impl_->visibilityHandler = std::move(handler); }

// Not owned; passing null makes later uploads answer as unreadable.
void DesktopWindow::setUploads(platform::PageUploads* uploads) { impl_->uploads = uploads; }

} // namespace quavel::host

/*
 * Sends HTTP requests through a shared libsoup session and reports each outcome once to its Done
 * callback on the GLib main loop. send builds a SoupMessage and a heap Pending, registers the
 * Pending in the client's list, arms a timeout that cancels it, and starts send_and_read. The
 * completion frees the Pending, unregisters it and turns the bytes or the error into an
 * HttpResult. The client and its Pendings share an alive flag, which stops callbacks after
 * destruction, and a registry, which lets the destructor cancel whatever is still running.
 */
#include "platform/linux/soup_http_client.hpp"

#include <glib-object.h>
#include <libsoup/soup.h>

#include <algorithm>

namespace quavel::platform::linux_impl {

// Accepts null so that an empty GObjectPtr can be reset or destroyed.
void GObjectUnref::operator()(void* object) const {
    if (object) g_object_unref(object);
}

GObjectPtr<SoupSession> makeSoupSession() {
    // No I/O timeout here: each request carries its own overall bound.
    return GObjectPtr<SoupSession>(soup_session_new_with_options("user-agent", "Quavel/1.0.4", nullptr));
}

// One request in flight. Owned by the completion callback; the client only
// keeps a pointer so it can cancel on destruction.
struct SoupHttpClient::Pending {
    GObjectPtr<SoupMessage> message;
    GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
    HttpClient::Done done;
    // Id of the bound timer; the timeout zeroes it when it fires, so the completion does not
    // remove a spent source.
    guint timeoutSource = 0;
    bool timedOut = false;
    // Weak, so a completion after the client's destruction finds no flag and skips done.
    std::weak_ptr<bool> alive;
    // Weak because the list dies with the client; the completion removes itself only while the
    // list exists.
    std::weak_ptr<std::vector<Pending*>> registry;
};

namespace {

// Called once per response header; repeated names are kept as separate pairs.
void collectHeader(const char* name, const char* value, gpointer data) {
    static_cast<HttpHeaders*>(data)->emplace_back(name, value);
}

} // namespace

// Takes its own reference to the session, released by GObjectPtr, so the caller may drop theirs.
SoupHttpClient::SoupHttpClient(SoupSession* session)
    : session_(SOUP_SESSION(g_object_ref(session))), alive_(std::make_shared<bool>(true)),
      pending_(std::make_shared<std::vector<Pending*>>()) {}

SoupHttpClient::~SoupHttpClient() {
    *alive_ = false;
    // Cancelling makes each callback run later with an error; it sees the
    // client gone and only frees its request.
    for (Pending* p : *pending_) g_cancellable_cancel(p->cancellable.get());
}

void SoupHttpClient::send(HttpRequest request, Done done) {
    // Reports an error from an idle source so that done never runs inside send. The pair lives on
    // the heap and is deleted by the destroy notify after the single call.
    auto reportLater = [](Done fn, std::string error) {
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* call = static_cast<std::pair<Done, std::string>*>(data);
                HttpResult result;
                result.networkError = call->second;
                call->first(std::move(result));
                return G_SOURCE_REMOVE;
            },
            new std::pair<Done, std::string>(std::move(fn), std::move(error)), // NOLINT: freed by the destroy notify
            [](gpointer data) { delete static_cast<std::pair<Done, std::string>*>(data); });
    };

    SoupMessage* raw = soup_message_new(request.method.c_str(), request.url.c_str());
    // soup_message_new returns null when the URL cannot be parsed; the caller still gets one
    // answer, later.
    if (!raw) {
        reportLater(std::move(done), "Invalid address");
        return;
    }
    auto pending = std::make_unique<Pending>();
    pending->message.reset(raw);
    pending->done = std::move(done);
    pending->alive = alive_;
    pending->registry = pending_;

    // A redirect would carry the bearer token to wherever it points; the
    // account server never redirects, so a 3xx goes back to the caller.
    soup_message_add_flags(raw, SOUP_MESSAGE_NO_REDIRECT);
    if (request.body) {
        // g_bytes_new copies the body; the message holds its own reference, so this one is dropped
        // at once.
        GBytes* bytes = g_bytes_new(request.body->data(), request.body->size());
        soup_message_set_request_body_from_bytes(raw, nullptr, bytes);
        g_bytes_unref(bytes);
    }
    SoupMessageHeaders* headers = soup_message_get_request_headers(raw);
    // Appended, not replaced, so repeated names in request.headers are all sent.
    for (const auto& [name, value] : request.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());

    Pending* p = pending.release(); // owned by the completion callback from here
    pending_->push_back(p);
    // The overall bound. A timeout of 0 or less is raised to 1 ms, so the source still fires. When
    // it fires it cancels the request, and the completion reports "Request timed out".
    p->timeoutSource = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(std::max<std::int64_t>(1, request.timeout.count())),
        [](gpointer data) -> gboolean {
            auto* self = static_cast<Pending*>(data);
            self->timeoutSource = 0;
            self->timedOut = true;
            g_cancellable_cancel(self->cancellable.get());
            return G_SOURCE_REMOVE;
        },
        p, nullptr);

    soup_session_send_and_read_async(
        session_.get(), raw, G_PRIORITY_DEFAULT, p->cancellable.get(),
        [](GObject* source, GAsyncResult* res, gpointer data) {
            // Freed on every return path; GIO calls this once, including after a cancel.
            std::unique_ptr<Pending> self(static_cast<Pending*>(data));
            if (self->timeoutSource) g_source_remove(self->timeoutSource);
            GError* error = nullptr;
            // A null body means a transport error or a cancellation. Any HTTP status, 3xx and 4xx
            // included, yields a body and a response.
            GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(source), res, &error);
            if (auto registry = self->registry.lock())
                registry->erase(std::remove(registry->begin(), registry->end(), self.get()), registry->end());
            // Locked once, so the flag cannot go away between the check and the call.
            auto alive = self->alive.lock();
            HttpResult result;
            if (body) {
                HttpResponse response;
                response.status = static_cast<int>(soup_message_get_status(self->message.get()));
                soup_message_headers_foreach(soup_message_get_response_headers(self->message.get()), collectHeader,
                                             &response.headers);
                gsize size = 0;
                const auto* bytes = static_cast<const char*>(g_bytes_get_data(body, &size));
                if (bytes) response.body.assign(bytes, size);
                g_bytes_unref(body);
                result.response = std::move(response);
            } else {
                result.networkError = self->timedOut ? std::string("Request timed out")
                                                     : std::string(error ? error->message : "Request failed");
            }
            if (error) g_error_free(error);
            // Both checks are needed: the pointer may have expired, or the destructor may have set
            // the flag to false.
            if (alive && *alive) self->done(std::move(result));
        },
        p);
}

} // namespace quavel::platform::linux_impl

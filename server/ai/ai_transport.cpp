/*
 * Sends each request through the one shared libsoup session and turns the outcome into a
 * TransportResult. Every request lives in a heap Call that is registered in calls_, raced by a
 * GLib timeout, and freed in onAnswer, which libsoup runs once per request even after
 * cancellation. The timeout only marks and cancels the Call; onAnswer then reports the failure, so
 * done is called from one place.
 */
#include "ai/ai_transport.hpp"

#include <cstdio>

namespace quavel::server::ai {

struct AiTransport::Call {
    AiTransport* owner = nullptr;
    GObjectPtr<SoupMessage> message;
    GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
    SourceId timeout;
    std::int64_t timeoutMs = 0;
    gint64 startedUs = g_get_monotonic_time();
    bool timedOut = false;
    Done done;
};

AiTransport::AiTransport()
    // Answers of slow models take a minute or more; many users may wait on
    // one provider at once.
    : session_(soup_session_new_with_options("max-conns", 64, "max-conns-per-host", 16, nullptr)) {}

// The Calls are not freed here: onAnswer still runs for each cancelled request, frees its Call,
// and returns before done because owner is now null.
AiTransport::~AiTransport() {
    for (Call* call : calls_) {
        call->owner = nullptr;
        call->timeout.reset();
        g_cancellable_cancel(call->cancellable.get());
    }
}

void AiTransport::send(const WireRequest& request, std::int64_t timeoutMs, Done done) {
    SoupMessage* message = soup_message_new(request.method.c_str(), request.url.c_str());
    // An address libsoup cannot parse fails at once, before send returns, with no Call or timeout
    // made.
    if (!message) {
        done(TransportResult{.failure = "the base URL is not a valid address"});
        return;
    }
    auto* call = new Call{};
    call->owner = this;
    call->message.reset(message);
    call->timeoutMs = timeoutMs;
    call->done = std::move(done);
    auto* headers = soup_message_get_request_headers(message);
    for (const auto& [name, value] : request.headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());
    // Set after the caller's headers, so it replaces any Accept among them.
    soup_message_headers_replace(headers, "Accept", "application/json");
    if (!request.body.empty()) {
        GBytesPtr body(g_bytes_new(request.body.data(), request.body.size()));
        soup_message_set_request_body_from_bytes(message, "application/json", body.get());
    }
    calls_.insert(call);
    call->timeout = SourceId(g_timeout_add(static_cast<guint>(timeoutMs), &AiTransport::onTimeout, call));
    soup_session_send_and_read_async(session_.get(), message, G_PRIORITY_DEFAULT, call->cancellable.get(),
                                     &AiTransport::onAnswer, call);
}

gboolean AiTransport::onTimeout(gpointer data) {
    auto* call = static_cast<Call*>(data);
    // Returning G_SOURCE_REMOVE ends the source, so its id is let go here rather than removed a
    // second time in onAnswer.
    call->timeout.release();
    call->timedOut = true;
    g_cancellable_cancel(call->cancellable.get());
    return G_SOURCE_REMOVE;
}

void AiTransport::onAnswer(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Call> call(static_cast<Call*>(data));
    GError* rawError = nullptr;
    GBytesPtr body(soup_session_send_and_read_finish(SOUP_SESSION(source), result, &rawError));
    GErrorPtr error(rawError);
    if (!call->owner) return;
    call->owner->calls_.erase(call.get());
    call->timeout.reset();

    TransportResult outcome;
    outcome.elapsedMs = (g_get_monotonic_time() - call->startedUs) / 1000;
    // A timed-out request also comes back without a body, carrying a cancellation error; checking
    // timedOut first reports it as the time bound instead.
    if (call->timedOut) {
        outcome.failure = "timed out after " + durationText(call->timeoutMs);
    } else if (!body) {
        outcome.failure = std::string("no answer: ") + (error ? error->message : "unknown failure");
    } else {
        outcome.status = static_cast<int>(soup_message_get_status(call->message.get()));
        gsize size = 0;
        const auto* bytes = static_cast<const char*>(g_bytes_get_data(body.get(), &size));
        if (bytes) outcome.body.assign(bytes, size);
    }
    call->done(std::move(outcome));
}

std::string durationText(std::int64_t ms) {
    // 300 gives "300 ms", 75000 gives "75 s" and 1500 gives "1.5 s".
    if (ms < 1000) return std::to_string(ms) + " ms";
    if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000.0);
    return text;
}

} // namespace quavel::server::ai

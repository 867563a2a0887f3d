#pragma once
// Sends the AI services' requests on the server's main loop: one libsoup
// session for the whole server, every request asynchronous and bounded in
// time, so a slow provider never holds up anything else. Requests and answers
// are never logged here (they carry keys and users' files).
#include "ai/ai_wire.hpp"
#include "core/gobject_ptr.hpp"

#include <libsoup/soup.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace quavel::server::ai {

struct TransportResult {
    int status = 0; // the HTTP status; 0 when no answer came
    std::string body;
    // Why no answer came ("timed out after 75 s", "no answer: …");
    // empty when one did.
    std::string failure;
    std::int64_t elapsedMs = 0;
};

class AiTransport {
public:
    using Done = std::function<void(TransportResult)>;

    AiTransport();
    AiTransport(const AiTransport&) = delete;
    AiTransport& operator=(const AiTransport&) = delete;
    // Cancels the requests still out; their `done` is never called.
    ~AiTransport();

    // Calls `done` on the loop once, with the answer or the failure; a request
    // not answered within `timeoutMs` is cancelled and fails.
    void send(const WireRequest& request, std::int64_t timeoutMs, Done done);

private:
    struct Call;
    static void onAnswer(GObject* source, GAsyncResult* result, gpointer data);
    static gboolean onTimeout(gpointer data);
    GObjectPtr<SoupSession> session_;
    std::set<Call*> calls_;
};

// "75 s", "1.5 s", "300 ms".
std::string durationText(std::int64_t ms);

} // namespace quavel::server::ai

#pragma once
// The HTTP client seam on libsoup 3, asynchronous on GLib's default main
// context. HTTPS is verified against the system's certificate store
// (libsoup's default TLS database).
#include "platform/http_client.hpp"

#include <memory>

typedef struct _SoupSession SoupSession;

namespace quavel::platform::linux_impl {

// Owns one reference to a GObject.
struct GObjectUnref {
    void operator()(void* object) const;
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// One libsoup session shared by the HTTP and WebSocket clients of a run.
GObjectPtr<SoupSession> makeSoupSession();

class SoupHttpClient : public HttpClient {
public:
    explicit SoupHttpClient(SoupSession* session);
    ~SoupHttpClient() override; // cancels requests still running; their callbacks never run
    SoupHttpClient(const SoupHttpClient&) = delete;
    SoupHttpClient& operator=(const SoupHttpClient&) = delete;

    void send(HttpRequest request, Done done) override;

private:
    struct Pending;
    GObjectPtr<SoupSession> session_;
    std::shared_ptr<bool> alive_;
    std::shared_ptr<std::vector<Pending*>> pending_;
};

} // namespace quavel::platform::linux_impl

/*
 * Test doubles that let unit tests drive the account area's asynchronous seams by hand.
 * FakeHttpClient records every request and holds its callback until the test, or a route set
 * beforehand, answers it. FakeWebSocketClient keeps each connection attempt until the test accepts
 * or refuses it, then plays messages and closes from the service's side. FakeLedgerHooks records
 * key changes, saves and closes, and RecordingEventSink keeps every emitted bridge event in order.
 * Both network fakes post each answer to the shared EventLoop instead of calling back directly, so
 * nothing reaches the code under test until the test runs the loop.
 */
#pragma once
// Test doubles of the account area's seams: an HTTP transport answered by the
// test, a WebSocket the test plays the service on, ledger hooks that record.
#include "account/ledger_hooks.hpp"
#include "bridge/bridge.hpp"
#include "platform/http_client.hpp"
#include "platform/virtual_event_loop.hpp"
#include "platform/websocket_client.hpp"

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quavel::account::testing {

using Json = nlohmann::json;

// Requests wait until the test answers them (or a route answers them at once).
class FakeHttpClient : public platform::HttpClient {
public:
    // One recorded request. Calls are held through shared_ptr so that an answer posted to the loop
    // keeps its call alive whatever happens to calls_ before delivery; `answered` is what
    // respond() and failNext() check to skip calls that already have an answer on its way.
    struct Call {
        platform::HttpRequest request;
        Done done;
        bool answered = false;
    };
    using Route = std::function<std::optional<platform::HttpResult>(const platform::HttpRequest&)>;

    explicit FakeHttpClient(platform::EventLoop& loop) : loop_(loop) {}

    // The request is recorded before the route is consulted, so count(), request(i) and
    // requestsTo() also see requests a route answered. A route returning nullopt leaves the call
    // pending for respond() or failNext().
    void send(platform::HttpRequest request, Done done) override {
        calls_.push_back(std::make_shared<Call>(Call{std::move(request), std::move(done)}));
        auto call = calls_.back();
        if (route_) {
            // Even a routed answer goes through answer() and the loop, so the caller's callback
            // never runs inside send() itself.
            if (auto result = route_(call->request)) answer(call, std::move(*result));
        }
    }

    // Answers every later request whose route returns a result.
    void setRoute(Route route) { route_ = std::move(route); }

    std::size_t count() const { return calls_.size(); }
    const platform::HttpRequest& request(std::size_t i) const { return calls_.at(i)->request; }
    const platform::HttpRequest& last() const { return calls_.back()->request; }
    // Matches `pathPart` anywhere in the full URL, query included, and keeps the requests in the
    // order they were sent.
    std::vector<platform::HttpRequest> requestsTo(const std::string& pathPart) const {
        std::vector<platform::HttpRequest> out;
        for (auto& c : calls_)
            if (c->request.url.find(pathPart) != std::string::npos) out.push_back(c->request);
        return out;
    }
    // A call counts as answered from the moment its answer is posted, even while that answer still
    // waits on the loop.
    std::size_t pending() const {
        std::size_t n = 0;
        for (auto& c : calls_) n += c->answered ? 0 : 1;
        return n;
    }

    // Answers the oldest unanswered request.
    void respond(int status, std::string body, platform::HttpHeaders headers = {}) {
        // Calls are scanned in arrival order, so with two requests pending the first respond()
        // answers the older one. When every call is answered it throws rather than queue a
        // response for a later request.
        for (auto& c : calls_)
            if (!c->answered) return answer(c, response(status, std::move(body), std::move(headers)));
        throw std::logic_error("no pending request");
    }
    // Answers the oldest pending call with a result that holds only networkError, so its response
    // stays empty; the same throw applies when nothing is pending.
    void failNext(std::string error) {
        for (auto& c : calls_)
            if (!c->answered) {
                platform::HttpResult r;
                r.networkError = std::move(error);
                return answer(c, std::move(r));
            }
        throw std::logic_error("no pending request");
    }

    // Builds a result with a received response, for routes and for respond().
    static platform::HttpResult response(int status, std::string body, platform::HttpHeaders headers = {}) {
        platform::HttpResult r;
        r.response = platform::HttpResponse{status, std::move(headers), std::move(body)};
        return r;
    }

private:
    // The call is marked answered at once, before delivery, so a second respond() before the loop
    // runs moves on to the next pending call instead of answering this one twice.
    void answer(const std::shared_ptr<Call>& call, platform::HttpResult result) {
        call->answered = true;
        loop_.post([call, result = std::move(result)]() mutable { call->done(std::move(result)); });
    }

    platform::EventLoop& loop_;
    std::vector<std::shared_ptr<Call>> calls_;
    Route route_;
};

// Plays the realtime service: each connect waits for accept()/refuse().
class FakeWebSocketClient : public platform::WebSocketClient {
public:
    // State shared by the test and the Connection handed to the client. It outlives the
    // connection, so tests can still read `sent`, `closedByClient` and `destroyed` after the
    // client has dropped it.
    struct Socket {
        std::string url;
        std::vector<std::string> sent;
        platform::WebSocketHandlers handlers;
        ConnectDone done;
        bool open = false;
        bool closedByClient = false;
        bool destroyed = false;
    };

    class Connection : public platform::WebSocketConnection {
    public:
        explicit Connection(std::shared_ptr<Socket> socket) : socket_(std::move(socket)) {}
        // Destruction marks the socket as destroyed, which stops later serverSend() and
        // serverClose() deliveries from reaching the handlers of a client that is gone.
        ~Connection() override {
            socket_->destroyed = true;
            socket_->open = false;
        }
        void send(const std::string& text) override { socket_->sent.push_back(text); }
        void close() override {
            socket_->closedByClient = true;
            socket_->open = false;
        }

    private:
        std::shared_ptr<Socket> socket_;
    };

    explicit FakeWebSocketClient(platform::EventLoop& loop) : loop_(loop) {}

    // Only records the attempt: the timeout is ignored, and `done` runs only once the test calls
    // accept() or refuse() and runs the loop.
    void connect(const std::string& url, std::chrono::milliseconds, platform::WebSocketHandlers handlers,
                 ConnectDone done) override {
        auto socket = std::make_shared<Socket>();
        socket->url = url;
        socket->handlers = std::move(handlers);
        socket->done = std::move(done);
        sockets_.push_back(socket);
    }

    std::size_t count() const { return sockets_.size(); }
    Socket& socket(std::size_t i) { return *sockets_.at(i); }
    Socket& last() { return *sockets_.back(); }

    // `open` is set right away, while the new Connection reaches `done` only when the loop runs.
    void accept(std::size_t i) {
        auto socket = sockets_.at(i);
        socket->open = true;
        loop_.post([socket] { socket->done(std::make_unique<Connection>(socket), {}); });
    }
    void refuse(std::size_t i, std::string error = "Connection refused") {
        auto socket = sockets_.at(i);
        loop_.post([socket, error] { socket->done(nullptr, error); });
    }
    // The message is serialised when posted, but the destroyed check runs at delivery time, so a
    // message queued before the client dropped its connection is discarded.
    void serverSend(std::size_t i, const Json& message) {
        auto socket = sockets_.at(i);
        loop_.post([socket, text = message.dump()] {
            if (!socket->destroyed && socket->handlers.onMessage) socket->handlers.onMessage(text);
        });
    }
    // `open` is cleared immediately; onClosed is delivered later and only if the connection still
    // exists then.
    void serverClose(std::size_t i) {
        auto socket = sockets_.at(i);
        socket->open = false;
        loop_.post([socket] {
            if (!socket->destroyed && socket->handlers.onClosed) socket->handlers.onClosed("closed by the server");
        });
    }

private:
    platform::EventLoop& loop_;
    std::vector<std::shared_ptr<Socket>> sockets_;
};

// Records what the account area asks of the ledger. saveAllChanges() keeps its callback in
// pendingFlush; with flushAtOnce it ends the save at once with saveFailure, otherwise the save
// stays under way until the test calls finishFlush().
class FakeLedgerHooks : public LedgerHooks {
public:
    void setLedgerKey(std::optional<std::string> key) override {
        keyInForce = key;
        keyHistory.push_back(std::move(key));
    }
    void saveAllChanges(std::function<void(std::optional<std::string>)> done) override {
        ++flushes;
        pendingFlush = std::move(done);
        if (flushAtOnce) finishFlush(saveFailure);
    }
    // Ends the save under way, with `failure` as its reason when it failed.
    void finishFlush(std::optional<std::string> failure = std::nullopt) {
        // A moved-from std::function has no guaranteed state, hence the explicit reset. Clearing
        // it before calling `done` makes a second finishFlush() a no-op and lets `done` start a
        // new save that stores its own callback.
        if (auto done = std::move(pendingFlush)) {
            pendingFlush = nullptr;
            done(std::move(failure));
        }
    }
    void closeDatabase() override {
        ++closes;
        databaseOpen = false;
    }
    bool isDatabaseOpen() const override { return databaseOpen; }

    std::optional<std::string> keyInForce;
    std::vector<std::optional<std::string>> keyHistory;
    int flushes = 0;
    int closes = 0;
    bool databaseOpen = false;
    bool flushAtOnce = true;
    std::optional<std::string> saveFailure; // how saves finished at once end
    std::function<void(std::optional<std::string>)> pendingFlush;
};

class RecordingEventSink : public bridge::EventSink {
public:
    void emit(std::string_view event, const Json& payload) override { events.emplace_back(std::string(event), payload); }
    // Events of one name, in the order they were emitted, so tests can count them or inspect the
    // latest one.
    std::vector<std::pair<std::string, Json>> named(const std::string& name) const {
        std::vector<std::pair<std::string, Json>> out;
        for (auto& e : events)
            if (e.first == name) out.push_back(e);
        return out;
    }
    std::vector<std::pair<std::string, Json>> events;
};

// The path and query of a request address, for comparisons.
inline std::string pathOf(const std::string& url) {
    auto scheme = url.find("://");
    auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return slash == std::string::npos ? "/" : url.substr(slash);
}

} // namespace quavel::account::testing

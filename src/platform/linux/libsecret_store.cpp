/*
 * Carries each secret lookup, store or remove to the desktop Secret Service asynchronously, and
 * falls back to the in-memory store for the rest of the run after the first call that fails or
 * outlasts the time bound. A public call builds a Pending through makeOp; start hands its
 * ownership to libsecret and arms a timer that cancels the call; the completion decodes the result
 * and passes it to finish. On success, finish posts the answer to the event loop rather than
 * calling it from the completion. The life token lets a completion that arrives after the store is
 * gone drop its answer.
 */
#include "platform/linux/libsecret_store.hpp"

#include <libsecret/secret.h>

namespace quavel::platform::linux_impl {

namespace {

// Every operation matches entries by one string attribute, "key", so a store, a lookup and a clear
// for the same key address the same item. The static gives one schema pointer that stays valid for
// every call.
const SecretSchema* quavelSchema() {
    static const SecretSchema schema = {
        "com.quavel.desktop.Credential",
        SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// Frees the GError that a libsecret finish call filled in when the completion returns, on every
// branch.
struct GErrorPtr {
    GError* e = nullptr;
    ~GErrorPtr() {
        if (e) g_error_free(e);
    }
};

} // namespace

// State for one service call, from makeOp through the completion. After start it is owned through
// libsecret's user data until the completion wraps it in a unique_ptr again.
struct LibsecretStore::Pending {
    LibsecretStore* self = nullptr;
    EventLoop* loop = nullptr;
    // Watch on the store's life token; expired means the store was destroyed while the call ran.
    std::weak_ptr<char> alive;
    OpKind kind = LibsecretStore::OpKind::Lookup;
    std::string key;
    std::string value; // wiped once sent
    LookupDone lookupDone;
    WriteDone writeDone;
    // One cancellable per op, so the timer cancels only this call; the destructor drops the
    // reference.
    GCancellable* cancellable = g_cancellable_new();
    // Id of the bound timer; it is zeroed when the timer fires, so the completion does not clear a
    // spent timer.
    EventLoop::TimerId timer = 0;
    bool timedOut = false;

    // Result, filled by the completion.
    std::optional<std::string> found;
    bool ok = false;

    Pending() = default;
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    // The value is wiped before its memory is freed, on whichever path ends the op.
    ~Pending() {
        wipe(value);
        g_object_unref(cancellable);
    }
};

LibsecretStore::LibsecretStore(EventLoop& loop, Logger& log, std::chrono::milliseconds bound)
    : loop_(loop), log_(log), bound_(bound), memory_(loop, MemorySecretStore::Lifetime::ThisRunOnly) {}

LibsecretStore::~LibsecretStore() = default;

std::unique_ptr<LibsecretStore::Pending> LibsecretStore::makeOp(OpKind kind, const std::string& key) {
    auto op = std::make_unique<Pending>();
    op->self = this;
    op->loop = &loop_;
    op->alive = life_.watch();
    op->kind = kind;
    op->key = key;
    return op;
}

// Only the first failure logs and sets the flag; later lookup, store and remove go straight to
// memory_, and isDurable reports false from then on.
void LibsecretStore::switchToFallback(const char* why, const char* detail) {
    if (fallback_) return;
    fallback_ = true;
    log_.warning(std::string("[storage] No secret service answered (") + why +
                     "); credentials are kept in memory for this run only",
                 detail ? detail : "");
}

void LibsecretStore::lookup(const std::string& key, LookupDone done) {
    // After the fallback the service is not asked again this run.
    if (fallback_) return memory_.lookup(key, std::move(done));
    auto op = makeOp(LibsecretStore::OpKind::Lookup, key);
    op->lookupDone = std::move(done);
    start(std::move(op));
}

void LibsecretStore::store(const std::string& key, const std::string& value, WriteDone done) {
    if (fallback_) return memory_.store(key, value, std::move(done));
    auto op = makeOp(LibsecretStore::OpKind::Store, key);
    // Kept in the op so that finish can replay it on the memory store if the service fails.
    op->value = value;
    op->writeDone = std::move(done);
    start(std::move(op));
}

void LibsecretStore::remove(const std::string& key, WriteDone done) {
    if (fallback_) return memory_.remove(key, std::move(done));
    auto op = makeOp(LibsecretStore::OpKind::Remove, key);
    op->writeDone = std::move(done);
    start(std::move(op));
}

void LibsecretStore::start(std::unique_ptr<Pending> owned) {
    // From here the op is freed only by the completion. The timer lambda and libsecret both use
    // the raw pointer, relying on GIO calling the completion once even after a cancel.
    Pending* op = owned.release(); // owned by the libsecret completion from here on
    GCancellable* cancellable = op->cancellable;
    // The bound, e.g. with the default 5 s, a keyring that never answers is cancelled at 5 s; the
    // completion then sees an error with timedOut set, and the log says "timed out".
    op->timer = loop_.setTimeout(bound_, [op] {
        op->timer = 0;
        op->timedOut = true;
        g_cancellable_cancel(op->cancellable);
    });

    // Captureless, so it converts to a plain GAsyncReadyCallback.
    auto completed = [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> op(static_cast<Pending*>(data));
        GErrorPtr error;
        switch (op->kind) {
        case LibsecretStore::OpKind::Lookup: {
            gchar* secret = secret_password_lookup_finish(result, &error.e);
            if (secret) {
                op->found = std::string(secret);
                secret_password_free(secret);
            }
            // A lookup with no match returns null without an error, so ok stays true and found
            // stays empty.
            op->ok = error.e == nullptr;
            break;
        }
        case LibsecretStore::OpKind::Store: op->ok = secret_password_store_finish(result, &error.e); break;
        case LibsecretStore::OpKind::Remove:
            secret_password_clear_finish(result, &error.e);
            op->ok = error.e == nullptr; // "nothing to remove" is not an error
            break;
        }
        // The timer is cleared first so it cannot fire on an op that is about to be freed.
        if (op->timer) op->loop->clearTimeout(op->timer);
        // The unique_ptr still frees the op; no fallback is set and no callback runs.
        if (op->alive.expired()) return; // the store went away; drop the answer
        LibsecretStore* self = op->self;
        if (!op->ok) {
            self->switchToFallback(op->timedOut ? "timed out" : "error", error.e ? error.e->message : nullptr);
        }
        // Runs even when ok is false, so the caller still gets an answer from memory_.
        self->finish(*op, !op->ok);
    };

    switch (op->kind) {
    case LibsecretStore::OpKind::Lookup:
        // Each call passes the same "key" attribute and ends the varargs list with nullptr.
        secret_password_lookup(quavelSchema(), cancellable, completed, op, "key", op->key.c_str(), nullptr);
        break;
    case LibsecretStore::OpKind::Store:
        // The item's label is built from the key; value and key point into the op, which lives
        // until the completion.
        secret_password_store(quavelSchema(), SECRET_COLLECTION_DEFAULT, ("Quavel " + op->key).c_str(),
                              op->value.c_str(), cancellable, completed, op, "key", op->key.c_str(), nullptr);
        break;
    case LibsecretStore::OpKind::Remove:
        secret_password_clear(quavelSchema(), cancellable, completed, op, "key", op->key.c_str(), nullptr);
        break;
    }
}

// Successful answers are posted rather than called directly, so the caller's callback runs on a
// later loop turn, outside the libsecret completion.
void LibsecretStore::finish(Pending& op, bool serviceFailed) {
    // A failed service call is replayed on the memory store, so the caller
    // still gets a working answer for this run.
    switch (op.kind) {
    case LibsecretStore::OpKind::Lookup:
        if (serviceFailed)
            memory_.lookup(op.key, std::move(op.lookupDone));
        else
            loop_.post([done = std::move(op.lookupDone), found = std::move(op.found)]() mutable {
                if (done) done(std::move(found));
            });
        break;
    case LibsecretStore::OpKind::Store:
        if (serviceFailed)
            memory_.store(op.key, op.value, std::move(op.writeDone));
        else
            loop_.post([done = std::move(op.writeDone)] {
                if (done) done(true);
            });
        break;
    case LibsecretStore::OpKind::Remove:
        // memory_ is cleared of the key on every outcome. On success it gets an empty callback,
        // and the service's answer is posted instead.
        memory_.remove(op.key, serviceFailed ? std::move(op.writeDone) : WriteDone{});
        if (!serviceFailed)
            loop_.post([done = std::move(op.writeDone)] {
                if (done) done(true);
            });
        break;
    }
}

} // namespace quavel::platform::linux_impl

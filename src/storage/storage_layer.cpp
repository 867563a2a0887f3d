/*
 * Keeps the one active storage provider, the key the ledger is sealed with, and a save chain
 * driven by the ledger's dirty notices. A dirty notice bumps changeCounter_ and restarts the
 * autosave timer. The timer, window events and explicit flushes each append a completion to
 * chain_. startNextSave runs these one at a time through runSaveStep, which exports the ledger,
 * seals it through imageForStorage and hands the bytes to the captured provider. Keys come from
 * asynchronous lookups in turn: the stored account key, the server, then a per-user local key.
 * Each callback checks a life_ watch and returns early once the layer is gone.
 */
#include "storage/storage_layer.hpp"

#include "platform/key_value_store.hpp"
#include "platform/logger.hpp"
#include "platform/secret_store.hpp"
#include "platform/secure_random.hpp"
#include "storage/cloud_provider.hpp"
#include "storage/local_file_provider.hpp"
#include "storage/sealed_file.hpp"
#include "storage/storage_error.hpp"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

namespace quavel::storage {

namespace {

// An absent or empty text gives no key, and an empty text is still wiped. Otherwise the text is
// moved into the KeyText, and wipe clears whatever the moved-from string still holds.
std::optional<KeyText> keyFrom(std::optional<std::string> value) {
    if (!value || value->empty()) {
        if (value) platform::wipe(*value);
        return std::nullopt;
    }
    KeyText key(std::move(*value));
    platform::wipe(*value);
    return key;
}

// The `dbKey` of a 2xx key answer, none for anything else.
std::optional<KeyText> dbKeyFrom(const platform::HttpResult& result) {
    // Unsent requests and non-2xx answers give no key, so the caller falls back to the next source
    // instead of failing.
    if (!result.sent() || !result.response->ok()) return std::nullopt;
    // With exceptions off, bad JSON comes back as a discarded value instead of throwing.
    auto json = nlohmann::json::parse(result.response->body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    auto it = json.find("dbKey");
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return keyFrom(it->get<std::string>());
}

} // namespace

// For example, user "42" gives the entry "quavel_local_key:42".
std::string localKeyEntry(const std::string& userId) { return "quavel_local_key:" + userId; }

// Each byte becomes two digits, high nibble first; for example, byte 0xa7 becomes "a7", so 32
// bytes give 64 characters.
KeyText newLocalKey(platform::SecureRandom& random) {
    auto raw = random.bytes(32);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(raw.size() * 2);
    for (auto b : raw) {
        text.push_back(kHex[b >> 4]);
        text.push_back(kHex[b & 0x0f]);
    }
    // The raw bytes are cleansed once converted, so only the KeyText still holds the key material.
    OPENSSL_cleanse(raw.data(), raw.size());
    KeyText key(std::move(text));
    platform::wipe(text);
    return key;
}

StorageLayer::StorageLayer(StorageLayerDeps deps)
    : deps_(std::move(deps)), locations_(deps_.settings), timer_(deps_.loop) {
    // Every dirty notice from the ledger reaches scheduleSave; the destructor unsubscribes, so the
    // ledger stops calling into this object once it is destroyed.
    unsubscribeDirty_ = deps_.ledger.onDirty([this] { scheduleSave(); });
}

StorageLayer::~StorageLayer() {
    if (unsubscribeDirty_) unsubscribeDirty_();
}

// --- Active place and key -----------------------------------------------------------

void StorageLayer::setActiveProvider(ProviderPtr provider) {
    provider_ = std::move(provider);
    if (!provider_) return;
    notifyDbInitialized();
    // scheduleSave starts no timer while provider_ is empty, so changes made before a provider was
    // installed are caught up here.
    if (deps_.ledger.isDatabaseOpen() && deps_.ledger.isDirty()) scheduleSave();
}

void StorageLayer::reconnectSavedProvider(Done done) {
    std::optional<StorageLocation> saved;
    try {
        // A settings store that throws is logged and treated like no saved location, so start-up
        // still completes.
        saved = locations_.getSavedLocation();
    } catch (const std::exception& e) {
        deps_.logger.warning("[storage] reconnect failed", e.what());
    }
    if (!saved) {
        done(succeeded());
        return;
    }
    // An unset factory and a null result for an unknown id both end with success and no provider.
    ProviderPtr provider = deps_.makeProvider ? deps_.makeProvider(saved->providerId) : nullptr;
    if (!provider) {
        deps_.logger.warning("[storage] provider '" + saved->providerId + "' is not implemented yet");
        done(succeeded());
        return;
    }
    // The callback holds its own copy of the provider pointer, which keeps the provider alive
    // until connect answers.
    provider->connect(ConnectMode::Restore,
                      [this, alive = life_.watch(), provider, done = std::move(done)](Result<Unit> connected) {
                          if (alive.expired()) return;
                          if (connected.ok()) {
                              setActiveProvider(provider);
                          } else {
                              const bool cloud = provider->id() == kCloudProviderId;
                              deps_.logger.error(cloud ? "[storage] reconnect to cloud failed"
                                                       : "[storage] reconnect failed",
                                                 errorMessage(connected.error()));
                          }
                          // done succeeds even when connect failed, so start-up never waits on an
                          // unreachable place.
                          done(succeeded());
                      });
}

void StorageLayer::setLedgerKey(std::optional<KeyText> key) {
    // The comparison includes presence. Going from none to a key counts as a change, and settling
    // the same key again does not, so repeated settling causes no extra save.
    const bool changed = key != keyInForce_;
    keyInForce_ = std::move(key);
    if (changed && deps_.ledger.isDatabaseOpen()) deps_.ledger.markDirty();
}

void StorageLayer::imageForStorage(Completion<std::shared_ptr<const Bytes>> done) {
    std::shared_ptr<const Bytes> image;
    try {
        // An export that throws becomes a failed result rather than an exception escaping into the
        // save chain.
        image = std::make_shared<const Bytes>(deps_.ledger.exportDatabase());
    } catch (...) {
        done(Result<std::shared_ptr<const Bytes>>::failure(std::current_exception()));
        return;
    }
    // The key in force wins. Otherwise the stored account key is looked up and used for this image
    // only, without becoming the key in force.
    if (keyInForce_) {
        sealWith(std::move(image), keyInForce_, std::move(done));
        return;
    }
    deps_.secrets.lookup(kAccountKeyEntry, [this, alive = life_.watch(), image = std::move(image),
                                            done = std::move(done)](std::optional<std::string> stored) mutable {
        if (alive.expired()) return;
        sealWith(std::move(image), keyFrom(std::move(stored)), std::move(done));
    });
}

void StorageLayer::sealWith(std::shared_ptr<const Bytes> image, std::optional<KeyText> key,
                            Completion<std::shared_ptr<const Bytes>> done) {
    if (!key) {
        // No key anywhere: the ledger is stored plain, as the open ledger is.
        done(Result<std::shared_ptr<const Bytes>>::success(std::move(image)));
        return;
    }
    // The result is moved into a shared const buffer, so providers receive the same immutable
    // bytes type in both the plain and the sealed path.
    encryptLedgerImage(deps_.loop, deps_.random, std::move(image), std::move(*key),
                       [done = std::move(done)](Result<Bytes> sealed) {
                           if (!sealed.ok()) {
                               done(Result<std::shared_ptr<const Bytes>>::failure(sealed.error()));
                               return;
                           }
                           done(Result<std::shared_ptr<const Bytes>>::success(
                               std::make_shared<const Bytes>(std::move(sealed.value()))));
                       });
}

// A stored key becomes the key in force without being stored again; without one, the server is
// asked, then the local key.
void StorageLayer::getDbKey(std::function<void(std::optional<KeyText>)> done) {
    deps_.secrets.lookup(kAccountKeyEntry, [this, alive = life_.watch(),
                                            done = std::move(done)](std::optional<std::string> stored) mutable {
        if (alive.expired()) return;
        if (auto key = keyFrom(std::move(stored))) {
            setLedgerKey(key);
            done(std::move(key));
            return;
        }
        fetchServerKey(std::move(done));
    });
}

void StorageLayer::fetchServerKey(std::function<void(std::optional<KeyText>)> done) {
    deps_.server.getToken([this, alive = life_.watch(), done = std::move(done)](std::string token) mutable {
        if (alive.expired()) return;
        // An empty token skips the server entirely and goes straight to the local key.
        if (token.empty()) {
            useLocalKey(std::move(done));
            return;
        }
        auto request = bearerRequest(deps_.server, "GET", "/api/storage/key", token);
        // The token is wiped as soon as it is inside the request.
        platform::wipe(token);
        deps_.server.http.send(std::move(request), [this, alive, done = std::move(done)](
                                                       platform::HttpResult result) mutable {
            if (alive.expired()) return;
            auto key = dbKeyFrom(result);
            // The response body is wiped after the key is taken from it, whether or not it held
            // one.
            if (result.sent()) platform::wipe(result.response->body);
            // A failed request is silent: the next source is tried.
            if (key)
                settleKey(std::move(*key), std::move(done));
            else
                useLocalKey(std::move(done));
        });
    });
}

namespace {

constexpr const char* kKeyForThisRunOnly = "[storage] no keyring keeps a local key; the ledger stays unsealed";

std::string signedInUserId(const platform::KeyValueStore& settings) {
    try {
        return savedUserId(settings);
    } catch (...) {
        // Treated as nobody signed in: no key rather than a failure.
        return {};
    }
}

} // namespace

// Only reads, never creates a key; with no signed-in user it answers none without touching the
// secret store.
void StorageLayer::lookupLocalKey(std::function<void(std::optional<KeyText>)> done) {
    const std::string userId = signedInUserId(deps_.settings);
    if (userId.empty()) {
        done(std::nullopt);
        return;
    }
    deps_.secrets.lookup(localKeyEntry(userId),
                         [alive = life_.watch(), done = std::move(done)](std::optional<std::string> stored) mutable {
                             if (!alive.expired()) done(keyFrom(std::move(stored)));
                         });
}

void StorageLayer::useLocalKey(std::function<void(std::optional<KeyText>)> done) {
    // A key that is not kept across runs would seal the ledger for this run
    // only; storing it plain is the lesser harm.
    auto notKept = [this, done](const char* why) {
        deps_.logger.warning(why);
        done(std::nullopt);
    };
    const std::string userId = signedInUserId(deps_.settings);
    if (userId.empty()) {
        done(std::nullopt);
        return;
    }
    const std::string entry = localKeyEntry(userId);
    lookupLocalKey([this, alive = life_.watch(), entry, done, notKept](std::optional<KeyText> stored) mutable {
        if (alive.expired()) return;
        // Durability is checked after the lookup, so even an existing local key is not used while
        // the store cannot keep it across runs.
        if (!deps_.secrets.isDurable()) return notKept(kKeyForThisRunOnly);
        if (stored) {
            settleKey(std::move(*stored), std::move(done));
            return;
        }
        // A fresh key is made only when the user has none stored.
        KeyText fresh = newLocalKey(deps_.random);
        deps_.secrets.store(entry, fresh.text(),
                            [this, alive, entry, fresh, done = std::move(done), notKept](bool kept) mutable {
                                if (alive.expired()) return;
                                if (!kept) return notKept("[storage] could not keep the local key");
                                // The keyring may have stopped answering during the write and the
                                // key gone to memory only.
                                if (!deps_.secrets.isDurable()) {
                                    // The entry that went to memory only is dropped, with no
                                    // completion awaited.
                                    deps_.secrets.remove(entry, {});
                                    return notKept(kKeyForThisRunOnly);
                                }
                                settleKey(std::move(fresh), std::move(done));
                            });
    });
}

// getDbKey may itself return the local key, so the local key is added only when it differs. For
// example, with account key A and local key L the list is [A, L]. With no account key and no
// server answer, getDbKey already returns L, so the list is just [L].
void StorageLayer::keysToTry(std::function<void(std::vector<KeyText>)> done) {
    getDbKey([this, alive = life_.watch(), done = std::move(done)](std::optional<KeyText> first) mutable {
        if (alive.expired()) return;
        lookupLocalKey([first = std::move(first), done = std::move(done)](std::optional<KeyText> local) mutable {
            std::vector<KeyText> keys;
            if (first) keys.push_back(std::move(*first));
            if (local && (keys.empty() || !(keys.front() == *local))) keys.push_back(std::move(*local));
            done(std::move(keys));
        });
    });
}

// Failing to store the key only logs a warning; the key is still put in force for this run.
void StorageLayer::settleKey(KeyText key, std::function<void(std::optional<KeyText>)> done) {
    deps_.secrets.store(kAccountKeyEntry, key.text(),
                        [this, alive = life_.watch(), key, done = std::move(done)](bool kept) mutable {
                            if (alive.expired()) return;
                            if (!kept) deps_.logger.warning("[storage] could not store the account key");
                            setLedgerKey(key);
                            done(std::move(key));
                        });
}

// The notice is sent at most until the server accepts it once per user. The flag is set only after
// a 2xx answer, so a failed or unsent request is retried at the next setActiveProvider.
void StorageLayer::notifyDbInitialized(std::function<void()> done) {
    auto finish = [done = std::move(done)] {
        if (done) done();
    };
    std::string userId;
    bool sent = false;
    try {
        userId = savedUserId(deps_.settings);
        sent = !userId.empty() && deps_.settings.get(kDbInitializedPrefix + userId) == "1";
    } catch (...) {
        // An unreadable settings store: try again at the next install.
    }
    // With no signed-in user, or a flag already set, nothing is sent and done still runs.
    if (userId.empty() || sent) {
        finish();
        return;
    }
    deps_.server.getToken([this, alive = life_.watch(), userId, finish](std::string token) mutable {
        if (alive.expired()) return;
        if (token.empty()) {
            finish();
            return;
        }
        auto request = bearerRequest(deps_.server, "POST", "/api/account/db-initialized", token);
        platform::wipe(token);
        deps_.server.http.send(std::move(request), [this, alive, userId, finish](platform::HttpResult result) {
            if (alive.expired()) return;
            // Any failure is ignored: the next installed provider tries again.
            if (result.sent() && result.response->ok()) {
                try {
                    deps_.settings.set(kDbInitializedPrefix + userId, "1");
                } catch (...) {
                }
            }
            finish();
        });
    });
}

// --- Switching and leaving places ---------------------------------------------------

void StorageLayer::switchToProvider(ProviderPtr provider, Done done) {
    if (!provider) {
        done(failedWith(std::make_exception_ptr(StorageError("No storage place was chosen"))));
        return;
    }
    // The provider is installed before its location is recorded; a throw while recording fails
    // done with that error.
    setActiveProvider(provider);
    try {
        locations_.saveLocation(provider->getLocation());
    } catch (...) {
        done(failedWith(std::current_exception()));
        return;
    }
    // Marking the ledger dirty keeps runSaveStep from skipping, so an unchanged ledger is still
    // written to the new place.
    if (deps_.ledger.isDatabaseOpen()) deps_.ledger.markDirty();
    // The switch is only done once the new place holds the ledger.
    flushSaveReporting([done = std::move(done)](std::exception_ptr failure) {
        done(failure ? failedWith(failure) : succeeded());
    });
}

// The flush's outcome and the disconnect's result are both ignored; only forgetting the location
// can fail this call.
void StorageLayer::disconnectStorage(Done done) {
    flushSave([this, alive = life_.watch(), done = std::move(done)]() mutable {
        if (alive.expired()) return;
        auto finish = [this, alive, done = std::move(done)](Result<Unit>) mutable {
            if (alive.expired()) return;
            setActiveProvider(nullptr);
            try {
                locations_.forgetSavedLocation();
            } catch (...) {
                done(failedWith(std::current_exception()));
                return;
            }
            // The ledger is closed only after the location is forgotten, so a throw from
            // forgetting leaves the ledger open.
            deps_.ledger.closeDatabase();
            done(succeeded());
        };
        if (provider_)
            provider_->disconnect(std::move(finish));
        else
            finish(succeeded());
    });
}

// --- Saving ---------------------------------------------------------------------------

void StorageLayer::scheduleSave() {
    // The counter rises even without a provider, which lets flushAllChanges and runSaveStep tell
    // later edits apart.
    ++changeCounter_;
    // Restarting the timer on each change means a burst of edits leads to one save, kAutosaveDelay
    // after the last edit.
    if (provider_ && deps_.ledger.isDatabaseOpen()) timer_.start(kAutosaveDelay, [this] { flushSave(); });
}

void StorageLayer::flushSave(std::function<void()> done) {
    flushSaveReporting([done = std::move(done)](std::exception_ptr) {
        if (done) done();
    });
}

void StorageLayer::flushSaveReporting(std::function<void(std::exception_ptr)> done) {
    // The timer is stopped because the queued save covers whatever it would have saved.
    timer_.stop();
    chain_.push_back(std::move(done));
    startNextSave();
}

void StorageLayer::flushAllChanges(std::function<void(std::exception_ptr)> done) {
    // Example: noted is 5. An edit during the save makes the counter 6 and keeps the ledger dirty,
    // so the callback recurses with noted 6. Still dirty with the counter unchanged means the
    // changes had nowhere to go.
    const std::uint64_t noted = changeCounter_;
    flushSaveReporting(
        [this, alive = life_.watch(), noted, done = std::move(done)](std::exception_ptr failure) mutable {
            if (alive.expired()) return;
            if (failure || !hasUnsavedChanges()) {
                done(failure);
                return;
            }
            // Still dirty after a save that went through: either an edit came in
            // meanwhile (save again) or there is no place that took the changes.
            if (!provider_ || changeCounter_ == noted) {
                done(std::make_exception_ptr(StorageError(texts::kNoPlaceForChanges)));
                return;
            }
            flushAllChanges(std::move(done));
        });
}

void StorageLayer::startNextSave() {
    // Only one save runs at a time; each finished save calls this again, so the queue drains in
    // order.
    if (saveRunning_ || chain_.empty()) return;
    auto done = std::move(chain_.front());
    chain_.pop_front();
    saveRunning_ = true;
    runSaveStep([this, alive = life_.watch(), done = std::move(done)](std::exception_ptr failure) {
        if (alive.expired()) return;
        saveRunning_ = false;
        // The caller's completion runs before the next save starts, so it sees saveRunning_
        // already false.
        if (done) done(failure);
        startNextSave();
    });
}

void StorageLayer::runSaveStep(std::function<void(std::exception_ptr)> finished) {
    // Having nothing to save counts as success, so waiting flushes complete with null.
    if (!provider_ || !deps_.ledger.isDatabaseOpen() || !deps_.ledger.isDirty()) {
        finished(nullptr);
        return;
    }
    const std::uint64_t noted = changeCounter_;
    // The provider is copied, so a switch during the save still finishes against the provider the
    // save started with.
    auto provider = provider_;
    auto fail = [this, finished](std::exception_ptr error) {
        deps_.logger.error("[storage] save failed", errorMessage(error));
        finished(error);
    };
    imageForStorage([this, alive = life_.watch(), noted, provider, finished,
                     fail](Result<std::shared_ptr<const Bytes>> stored) mutable {
        if (alive.expired()) return;
        if (!stored.ok()) {
            fail(stored.error());
            return;
        }
        provider->save(std::move(stored.value()), [this, alive, noted, finished, fail](Result<Unit> saved) {
            if (alive.expired()) return;
            if (!saved.ok()) {
                fail(saved.error());
                return;
            }
            // A change made while this save ran keeps the ledger dirty; its
            // own timer saves again.
            if (changeCounter_ == noted) deps_.ledger.clearDirty();
            // Success is reported even when a newer change kept the ledger dirty.
            finished(nullptr);
        });
    });
}

// The save is queued behind any save already running.
void StorageLayer::windowHidden() { flushSave(); }

// done runs exactly once, from whichever comes first: the flush completing or the bound timer. The
// shared Once lets the second caller find done empty and return.
void StorageLayer::windowClosing(std::function<void()> done, std::chrono::milliseconds bound) {
    struct Once {
        std::function<void()> done;
        platform::EventLoop::TimerId timer = 0;
    };
    auto once = std::make_shared<Once>();
    once->done = std::move(done);
    auto fire = [&loop = deps_.loop, once] {
        if (!once->done) return;
        loop.clearTimeout(once->timer);
        auto callback = std::move(once->done);
        once->done = nullptr;
        callback();
    };
    once->timer = deps_.loop.setTimeout(bound, [once, fire] {
        // The timer has already fired, so its id is reset before fire clears it.
        once->timer = 0;
        fire();
    });
    // The flush joins the chain behind any running save, so the bound also covers the time spent
    // waiting in the queue.
    flushSave(fire);
}

} // namespace quavel::storage

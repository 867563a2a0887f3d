/*
 * Restores a ledger at start-up from the saved place or from the cloud copy, one restore at a
 * time. request adds callers from the same signed-in period to the running flight, queues callers
 * from another period, and answers at once with no result when a ledger is open or a sign-out is
 * saving. runSaved tries the saved place and falls back to runCloud on most failures. runCloud
 * checks the cloud status, then loads, decrypts and opens the copy. Each run ends in the Finish
 * callback, and land uses it to answer all waiters and start queued requests.
 */
#include "account/setup/restore_flows.hpp"

#include "account/auth_session.hpp"
#include "account/setup/ledger_finisher.hpp"
#include "account/setup/setup_texts.hpp"
#include "ledger/db/database.hpp"
#include "platform/logger.hpp"
#include "storage/cloud_provider.hpp"
#include "storage/sealed_file.hpp"
#include "storage/storage_layer.hpp"
#include "storage/storage_module.hpp"

namespace quavel::account::setup {

namespace {

using Outcome = storage::Result<std::optional<RestoreResult>>;

// Success with no ledger: the restore found nothing to open, or gave up quietly.
Outcome none() { return Outcome::success(std::nullopt); }

} // namespace

void RestoreFlows::restoreSavedDatabase(KeySource key, RestoreDone done) {
    request(Kind::Saved, std::move(key), std::move(done));
}

void RestoreFlows::autoRestoreCloudDatabase(KeySource key, RestoreDone done) {
    request(Kind::Cloud, std::move(key), std::move(done));
}

void RestoreFlows::request(Kind kind, KeySource key, RestoreDone done) {
    const SessionMark mark = markSession(deps_.session);
    if (flight_) {
        // Same generation and same user, so the caller waits for the running restore and receives
        // its result.
        if (flight_->mark.generation == mark.generation && flight_->mark.userId == mark.userId) {
            flight_->waiters.push_back(std::move(done));
        } else {
            // Another signed-in period's restore is still running: this one
            // starts after it, and sees whatever it left open.
            queued_.push_back([this, kind, key = std::move(key), done = std::move(done)]() mutable {
                request(kind, std::move(key), std::move(done));
            });
        }
        return;
    }
    // An open ledger, or one still being saved for a sign-out, is never
    // replaced by a restore.
    if (deps_.db.isDatabaseOpen() || deps_.session.state().signingOut) {
        done(none());
        return;
    }
    // The first caller becomes the flight's first waiter; later callers from the same period are
    // appended.
    flight_.emplace(Flight{mark, {std::move(done)}});
    // Finish goes through the lifetime watch, so nothing is answered once this object is gone.
    Finish finish = [this, alive = life_.watch()](Outcome result) {
        if (!alive.expired()) land(std::move(result));
    };
    try {
        if (kind == Kind::Saved)
            runSaved(std::move(key), mark, finish);
        else
            runCloud(std::move(key), mark, finish);
    } catch (...) {
        // A synchronous throw while starting the run still lands the flight, so its waiters get an
        // answer.
        finish(Outcome::failure(std::current_exception()));
    }
}

void RestoreFlows::land(Outcome result) {
    if (!flight_) return;
    // The flight is cleared before the waiters run, so a waiter that asks again starts a new
    // restore instead of joining the finished one.
    auto waiters = std::move(flight_->waiters);
    flight_.reset();
    for (auto& waiter : waiters)
        waiter(result);
    // Queued requests run in order until one of them starts a new flight; the rest wait for that
    // flight to land. A queued request that answers at once, such as one that finds a ledger open,
    // lets the loop continue.
    while (!flight_ && !queued_.empty()) {
        auto next = std::move(queued_.front());
        queued_.pop_front();
        next();
    }
}

std::optional<RestoreResult> RestoreFlows::finishRestore(const storage::Bytes& image,
                                                         const storage::ProviderPtr& provider,
                                                         std::optional<storage::KeyText> key, const SessionMark& mark) {
    // A ledger found for a user who has signed out meanwhile is not opened:
    // it would be recorded as the next user's place.
    if (!isSameSession(deps_.session, mark)) {
        deps_.logger.debug("[DatabaseBoot] Signed-in user changed during the restore; result dropped");
        return std::nullopt;
    }
    // The image is finished with the session's user id and the plain defaults; the name, email and
    // key it returns become the result.
    auto finished =
        finishLedger(deps_.db, deps_.storage.layer(), image, provider, std::move(key), mark.userId, plainDefaults());
    return RestoreResult{std::move(finished.name), std::move(finished.email), std::move(finished.key)};
}

// ---- From the saved place ------------------------------------------------------------

void RestoreFlows::runSaved(KeySource key, SessionMark mark, Finish finish) {
    auto& layer = deps_.storage.layer();
    std::optional<storage::StorageLocation> saved;
    try {
        // A failure to read the saved location is logged and treated as having no saved place,
        // which leads to the cloud.
        saved = layer.locations().getSavedLocation();
    } catch (const std::exception& e) {
        deps_.logger.warning(texts::kLogSavedFallback, e.what());
    }
    if (!saved) {
        runCloud(std::move(key), std::move(mark), std::move(finish));
        return;
    }
    // Kept so that a freshly installed provider can be told apart from one left over after a
    // failed reconnect.
    auto before = layer.getActiveProvider();
    layer.reconnectSavedProvider([this, alive = life_.watch(), before, key = std::move(key), mark = std::move(mark),
                                  finish = std::move(finish)](storage::Result<storage::Unit>) mutable {
        if (alive.expired()) return;
        auto provider = deps_.storage.layer().getActiveProvider();
        // A reconnect that failed leaves the previous place installed, which
        // may be another ledger's: only a freshly installed place counts.
        if (!provider || provider == before) {
            runCloud(std::move(key), std::move(mark), std::move(finish));
            return;
        }
        loadSaved(std::move(provider), std::move(key), std::move(mark), std::move(finish));
    });
}

void RestoreFlows::loadSaved(storage::ProviderPtr provider, KeySource key, SessionMark mark, Finish finish) {
    provider->load([this, alive = life_.watch(), provider, key = std::move(key), mark = std::move(mark),
                    finish = std::move(finish)](storage::Result<std::optional<storage::Bytes>> loaded) mutable {
        if (alive.expired()) return;
        if (!loaded.ok()) {
            fallBackToCloud(loaded.error(), std::move(key), std::move(mark), std::move(finish));
            return;
        }
        // A missing or empty saved file is not an error: the cloud copy is tried without a
        // warning.
        if (!loaded.value() || loaded.value()->empty()) {
            runCloud(std::move(key), std::move(mark), std::move(finish));
            return;
        }
        auto bytes = std::make_shared<const storage::Bytes>(std::move(*loaded.value()));
        if (!storage::isEncryptedLedgerFile(*bytes)) {
            openSaved(std::move(bytes), std::move(provider), std::nullopt, std::move(key), std::move(mark),
                      std::move(finish));
            return;
        }
        // Copied because the callback below moves `key` into its capture; calling `key` itself
        // would depend on an object that has been moved from.
        auto source = key;
        source([this, alive, bytes, provider, key = std::move(key), mark = std::move(mark),
                finish = std::move(finish)](std::vector<storage::KeyText> found) mutable {
            if (alive.expired()) return;
            if (found.empty()) {
                // Still sealed: opening fails its header check and the cloud
                // copy is tried.
                openSaved(bytes, std::move(provider), std::nullopt, std::move(key), std::move(mark), std::move(finish));
                return;
            }
            storage::decryptWithFirstKey(
                deps_.loop, bytes, std::move(found),
                [this, alive, provider, key = std::move(key), mark = std::move(mark),
                 finish = std::move(finish)](storage::Result<storage::OpenedLedgerFile> opened) mutable {
                    if (alive.expired()) return;
                    if (!opened.ok()) {
                        // The saved file is this account's and no key of its
                        // user opens it: the cloud copy is not tried in its place.
                        deps_.logger.warning("[restoreSavedDatabase] The saved file did not open with the account key",
                                             storage::errorMessage(opened.error()));
                        finish(none());
                        return;
                    }
                    auto& file = opened.value();
                    openSaved(std::make_shared<const storage::Bytes>(std::move(file.image)), std::move(provider),
                              std::move(file.key), std::move(key), std::move(mark), std::move(finish));
                });
        });
    });
}

// An owner mismatch ends with no result and no cloud attempt, since the saved ledger belongs to
// another account. Any other failure falls back to the cloud.
void RestoreFlows::openSaved(std::shared_ptr<const storage::Bytes> image, storage::ProviderPtr provider,
                             std::optional<storage::KeyText> key, KeySource source, SessionMark mark, Finish finish) {
    std::optional<RestoreResult> result;
    try {
        result = finishRestore(*image, provider, std::move(key), mark);
    } catch (const ledger::DatabaseOwnerError&) {
        deps_.logger.warning("[restoreSavedDatabase] The saved ledger belongs to another account");
        finish(none());
        return;
    } catch (...) {
        fallBackToCloud(std::current_exception(), std::move(source), std::move(mark), std::move(finish));
        return;
    }
    finish(Outcome::success(std::move(result)));
}

void RestoreFlows::fallBackToCloud(const std::exception_ptr& error, KeySource key, SessionMark mark, Finish finish) {
    deps_.logger.warning(texts::kLogSavedFallback, storage::errorMessage(error));
    runCloud(std::move(key), std::move(mark), std::move(finish));
}

// ---- From the cloud copy -------------------------------------------------------------

void RestoreFlows::runCloud(KeySource key, SessionMark mark, Finish finish) {
    // A status request that fails, or that reports no cloud database, ends with no result; only a
    // copy that is present gets loaded.
    storage::getCloudStatus(
        deps_.server, [this, alive = life_.watch(), key = std::move(key), mark = std::move(mark),
                       finish = std::move(finish)](storage::Result<storage::CloudStatus> status) mutable {
            if (alive.expired()) return;
            if (!status.ok()) {
                deps_.logger.warning(texts::kLogSilentRestore, storage::errorMessage(status.error()));
                finish(none());
                return;
            }
            if (!status.value().hasCloudDatabase) {
                finish(none());
                return;
            }
            loadCloud(std::move(key), std::move(mark), std::move(finish));
        });
}

void RestoreFlows::loadCloud(KeySource key, SessionMark mark, Finish finish) {
    // Every cloud failure is logged and ends as success with no result, so a failed cloud load,
    // decrypt or open reaches the waiters only as an empty result.
    auto fail = [this, finish](const std::exception_ptr& error) {
        deps_.logger.warning(texts::kLogSilentRestore, storage::errorMessage(error));
        finish(none());
    };
    storage::ProviderPtr provider = deps_.storage.newCloudProvider();
    provider->connect(storage::ConnectMode::Open, [this, alive = life_.watch(), provider, key = std::move(key),
                                                   mark = std::move(mark), finish,
                                                   fail](storage::Result<storage::Unit> connected) mutable {
        if (alive.expired()) return;
        if (!connected.ok()) return fail(connected.error());
        provider->load([this, alive, provider, key = std::move(key), mark = std::move(mark), finish,
                        fail](storage::Result<std::optional<storage::Bytes>> loaded) mutable {
            if (alive.expired()) return;
            if (!loaded.ok()) return fail(loaded.error());
            // No cloud bytes, or no key for sealed bytes, ends quietly with no result.
            if (!loaded.value() || loaded.value()->empty()) return finish(none());
            auto bytes = std::make_shared<const storage::Bytes>(std::move(*loaded.value()));
            if (!storage::isEncryptedLedgerFile(*bytes)) {
                openCloud(std::move(bytes), std::move(provider), std::nullopt, std::move(mark), std::move(finish));
                return;
            }
            key([this, alive, bytes, provider, mark = std::move(mark), finish,
                 fail](std::vector<storage::KeyText> found) mutable {
                if (alive.expired()) return;
                if (found.empty()) return finish(none());
                storage::decryptWithFirstKey(
                    deps_.loop, bytes, std::move(found),
                    [this, alive, provider, mark = std::move(mark), finish,
                     fail](storage::Result<storage::OpenedLedgerFile> opened) mutable {
                        if (alive.expired()) return;
                        if (!opened.ok()) return fail(opened.error());
                        auto& file = opened.value();
                        openCloud(std::make_shared<const storage::Bytes>(std::move(file.image)), std::move(provider),
                                  std::move(file.key), std::move(mark), std::move(finish));
                    });
            });
        });
    });
}

// Unlike openSaved, every failure here, an owner mismatch included, ends with no result, since
// there is nothing further to fall back to.
void RestoreFlows::openCloud(std::shared_ptr<const storage::Bytes> image, storage::ProviderPtr provider,
                             std::optional<storage::KeyText> key, SessionMark mark, Finish finish) {
    std::optional<RestoreResult> result;
    try {
        result = finishRestore(*image, provider, std::move(key), mark);
    } catch (...) {
        deps_.logger.warning(texts::kLogSilentRestore, storage::errorMessage(std::current_exception()));
        finish(none());
        return;
    }
    finish(Outcome::success(std::move(result)));
}

} // namespace quavel::account::setup

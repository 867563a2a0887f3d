/*
 * Starts the ledger restore once, as soon as the session has finished loading. It listens to
 * session changes until the first check that is not still loading, then asks `LedgerSetup` to
 * restore and logs how long that took.
 */
#include "account/setup/startup_restore.hpp"

#include "account/auth_session.hpp"
#include "account/setup/ledger_setup.hpp"
#include "platform/logger.hpp"

#include <chrono>
#include <string>

namespace quavel::account::setup {

StartupRestore::StartupRestore(AuthSession& session, LedgerSetup& setup, platform::Logger& logger)
    : session_(session), setup_(setup), logger_(logger) {
    // Connecting before the first check means that a session still loading at construction is
    // tried again when it changes.
    watch_ = session_.changed().connect([this] { beginWhenDue(); });
    beginWhenDue();
}

StartupRestore::~StartupRestore() { session_.changed().disconnect(watch_); }

void StartupRestore::beginWhenDue() {
    const auto& state = session_.state();
    if (settled_ || state.isLoading) return;
    // This is set before the sign-in checks, so a user signed out at start who signs in later gets
    // no restore from this object.
    settled_ = true;
    // The page waits with a demanded new password too; a user signed out at
    // start has no ledger to restore.
    if (!state.isAuthenticated() || state.mustChangePassword || state.signingOut) return;
    const auto begun = std::chrono::steady_clock::now();
    // The watch keeps a late answer from using `logger_` after this object is gone.
    setup_.bootRestore([this, alive = life_.watch(), begun](bool restored) {
        if (alive.expired()) return;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun);
        logger_.debug(restored ? "[DatabaseBoot] start-up restore opened the ledger after ms"
                               : "[DatabaseBoot] start-up restore found no ledger after ms",
                      std::to_string(ms.count()));
    });
}

} // namespace quavel::account::setup

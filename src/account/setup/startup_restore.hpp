#pragma once
// The start-up restore, begun by the core as soon as the saved user has been
// read rather than when the page asks for it. The page's own request then
// joins the restore under way (or finds the ledger open already), so reading,
// unsealing and opening the file, and the first whole read of its records,
// run while the window and its page are still starting.
#include "account/account_events.hpp"
#include "platform/event_loop.hpp"

namespace quavel::platform {
class Logger;
}

namespace quavel::account {
class AuthSession;
}

namespace quavel::account::setup {

class LedgerSetup;

class StartupRestore {
public:
    StartupRestore(AuthSession& session, LedgerSetup& setup, platform::Logger& logger);
    ~StartupRestore();
    StartupRestore(const StartupRestore&) = delete;
    StartupRestore& operator=(const StartupRestore&) = delete;

    // True once the restore was begun (or found not due): it is tried once.
    bool settled() const { return settled_; }

private:
    void beginWhenDue();

    AuthSession& session_;
    LedgerSetup& setup_;
    platform::Logger& logger_;
    Signal::Id watch_ = 0;
    bool settled_ = false;
    platform::LifeToken life_;
};

} // namespace quavel::account::setup

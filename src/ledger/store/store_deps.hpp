#pragma once
// What a store view and the snapshots it loads work with: the one ledger and
// the program-wide services around it.
namespace quavel::platform {
class Clock;
class Logger;
class SecureRandom;
} // namespace quavel::platform

namespace quavel::ledger {

class LedgerDatabase;

// Asks the storage layer to save now, without waiting for the save.
class SaveRequester {
public:
    virtual ~SaveRequester() = default;
    virtual void flushSave() = 0;
};

struct StoreDeps {
    LedgerDatabase& db;
    const platform::Clock& clock;
    platform::SecureRandom& random;
    platform::Logger& logger;
    SaveRequester& saver;
};

} // namespace quavel::ledger

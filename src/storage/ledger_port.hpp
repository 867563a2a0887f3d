#pragma once
// What the storage layer needs of the open ledger: its image, its dirty flag
// and the dirty notification. LedgerDatabasePort adapts the ledger database.
#include "storage/bytes.hpp"

#include <functional>

namespace quavel::storage {

class LedgerPort {
public:
    using Unsubscribe = std::function<void()>;
    virtual ~LedgerPort() = default;

    virtual bool isDatabaseOpen() const = 0;
    virtual bool isDirty() const = 0;
    virtual void markDirty() = 0;
    virtual void clearDirty() = 0;
    virtual Bytes exportDatabase() const = 0;
    virtual void closeDatabase() = 0;
    virtual Unsubscribe onDirty(std::function<void()> listener) = 0;
};

} // namespace quavel::storage

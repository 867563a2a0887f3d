/*
 * Forwards each LedgerPort call unchanged to the ledger database it was built with, so the storage
 * layer depends only on the port and never on the database type.
 */
#pragma once
// The storage layer's view of the one open ledger.
#include "ledger/db/database.hpp"
#include "storage/ledger_port.hpp"

namespace quavel::storage {

class LedgerDatabasePort : public LedgerPort {
public:
    explicit LedgerDatabasePort(ledger::LedgerDatabase& db) : db_(db) {}

    bool isDatabaseOpen() const override { return db_.isDatabaseOpen(); }
    bool isDirty() const override { return db_.isDirty(); }
    void markDirty() override { db_.markDirty(); }
    void clearDirty() override { db_.clearDirty(); }
    Bytes exportDatabase() const override { return db_.exportDatabase(); }
    void closeDatabase() override { db_.closeDatabase(); }
    Unsubscribe onDirty(std::function<void()> listener) override { return db_.onDirty(std::move(listener)); }

private:
    // Held by reference: the database must outlive this port.
    ledger::LedgerDatabase& db_;
};

} // namespace quavel::storage

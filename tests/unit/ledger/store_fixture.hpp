/*
 * Builds the shared setup for ledger store tests: a memory logger, a database, a manual clock, a
 * random source and a save counter, bundled into one StoreDeps that the snapshot source and every
 * view made from it share. UtcZone is a base class, so it is built before any member, and the UTC
 * zone is already set when the clock's start time is computed.
 */
#pragma once
#include "ledger/db/database.hpp"
#include "ledger/store/store_view.hpp"
#include "ledger_test_support.hpp"
#include "platform/clock.hpp"
#include "platform/logger.hpp"
#include "platform/secure_random.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace quavel::ledger::testing {

// The storage layer's side of the save seam: counts the requests.
struct CountingSaver : SaveRequester {
    // Raised once per flushSave call, so tests can check how many writes asked for a save.
    int flushes = 0;
    void flushSave() override { ++flushes; }
};

struct UtcZone {
    UtcZone() { useTimeZone("UTC"); }
};

struct StoreFixture : ::testing::Test, UtcZone {
    platform::MemoryLogger log;
    LedgerDatabase db{log};
    platform::ManualClock clock{localMs(2024, 3, 5, 10, 0)};
    platform::OpenSslRandom random;
    CountingSaver saver;
    // Members are built in declaration order, so everything deps refers to exists before it.
    StoreDeps deps{db, clock, random, log, saver};
    // Reads on the calling thread: a view's load is done when it returns.
    SnapshotSource source{deps};

    std::unique_ptr<StoreView> makeView() { return std::make_unique<StoreView>(source); }

    std::size_t count(const char* table) { return db.queryAll(std::string("SELECT * FROM ") + table).size(); }

    // Every record gets the same date and time, and wallet "0" unless one is given, so only the
    // arguments passed differ between records.
    static Transaction tx(std::string title, double amount, EntryType type = EntryType::Expense,
                          std::string categoryId = "", std::string walletId = "0") {
        Transaction t;
        t.title = std::move(title);
        t.amount = amount;
        t.type = type;
        t.categoryId = std::move(categoryId);
        t.walletId = std::move(walletId);
        t.date = "2024-03-05";
        t.time = "10:00";
        return t;
    }
};

} // namespace quavel::ledger::testing

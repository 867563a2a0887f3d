#pragma once
// A read-only copy of the ledger for a worker thread: an exported image
// (LedgerDatabase::exportDatabase) opened in a connection of its own, so
// long reads never hold up the interface thread or see its later writes.
// The image was made by this program moments ago, so it is read as it is,
// without the checks a user's file gets. One thread at a time.
#include "ledger/db/sql_value.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

struct sqlite3;

namespace quavel::ledger {

class LedgerCopy {
public:
    // Takes the image; throws SqliteError when it cannot be opened.
    explicit LedgerCopy(std::vector<std::uint8_t> image);
    // Another connection over the same image, for reading on another thread.
    LedgerCopy another() const { return LedgerCopy(image_); }
    LedgerCopy(LedgerCopy&& other) noexcept : image_(std::move(other.image_)), db_(other.db_) { other.db_ = nullptr; }
    ~LedgerCopy();
    LedgerCopy(const LedgerCopy&) = delete;
    LedgerCopy& operator=(const LedgerCopy&) = delete;

    Rows queryAll(std::string_view sql) const;
    // Hands each row to `visit` as it is read; the row is reused.
    void forEachRow(std::string_view sql, const std::function<void(const Row&)>& visit) const;

private:
    explicit LedgerCopy(std::shared_ptr<const std::vector<std::uint8_t>> image);
    std::shared_ptr<const std::vector<std::uint8_t>> image_;
    sqlite3* db_ = nullptr;
};

} // namespace quavel::ledger

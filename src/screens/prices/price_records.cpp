#include "screens/prices/price_records.hpp"

#include "ledger/db/database.hpp"
#include "ledger/store/store_deps.hpp"
#include "ledger/store/text.hpp"
#include "platform/logger.hpp"
#include "screens/common/date_reading.hpp"
#include "screens/common/receipt_items.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quavel::screens::prices {

namespace {

constexpr const char* kSelectItems = "SELECT * FROM receipt_items ORDER BY id ASC";
constexpr const char* kUpdatePrice = "UPDATE receipt_items SET unit_price = ?, total_price = ? WHERE id = ?";
constexpr const char* kDeleteItem = "DELETE FROM receipt_items WHERE id = ?";
// Where a record without a date sorts: below every date.
constexpr auto kNoDate = std::numeric_limits<std::int64_t>::min();

// A column as a number; none when it is NULL or holds no finite number.
std::optional<double> numberOf(const ledger::SqlValue& v) {
    if (v.isNull()) return std::nullopt;
    const double n = v.toNumber();
    return std::isfinite(n) ? std::optional<double>(n) : std::nullopt;
}

PriceRecord recordOf(const ledger::Row& row) {
    PriceRecord r;
    r.id = static_cast<std::int64_t>(row["id"].toNumber());
    r.name = std::string(ledger::trimWhitespace(row["item_name"].toText()));
    const std::string store(ledger::trimWhitespace(row["store_name"].toText()));
    r.store = store.empty() ? "Store" : store;
    r.unitPrice = numberOf(row["unit_price"]).value_or(0);
    r.quantity = numberOf(row["quantity"]).value_or(1);
    const auto total = numberOf(row["total_price"]);
    r.total = total ? *total : r.unitPrice * r.quantity;
    r.scanDate = row["scan_date"].toText();
    if (const auto date = readTransactionDate(r.scanDate)) r.day = ledger::dateToDay(*date);
    return r;
}

CleanReceiptItem itemOf(const PriceRecord& r) { return {r.name, r.unitPrice, r.quantity, r.total}; }

// Writes one fold: the record's new prices and the discount's row gone, both
// or neither. With the delete failing alone, the next load would lower the
// record by the same discount again. A failure leaves the ledger as it was
// (the next load folds the same way again); the fold still applies to what
// is shown.
void writeFold(ledger::LedgerDatabase& db, platform::Logger& logger, const PriceRecord& article,
               std::int64_t discountId) {
    try {
        db.runStatement("SAVEPOINT price_fold");
    } catch (const std::exception& e) {
        logger.warning("Failed to fold a discount into its price record", e.what());
        return;
    }
    try {
        db.runStatement(kUpdatePrice, {article.unitPrice, article.total, article.id});
        db.runStatement(kDeleteItem, {discountId});
        db.runStatement("RELEASE price_fold");
    } catch (const std::exception& e) {
        logger.warning("Failed to fold a discount into its price record", e.what());
        try {
            db.runStatement("ROLLBACK TO price_fold");
            db.runStatement("RELEASE price_fold");
        } catch (...) {
            // The ledger closed underneath: nothing is left to undo.
        }
    }
}

} // namespace

void sortNewestFirst(std::vector<PriceRecord>& records) {
    std::stable_sort(records.begin(), records.end(), [](const PriceRecord& a, const PriceRecord& b) {
        return a.day.value_or(kNoDate) > b.day.value_or(kNoDate);
    });
}

std::vector<PriceRecord> loadPriceRecords(ledger::LedgerDatabase& db, ledger::SaveRequester& saver,
                                          platform::Logger& logger) {
    std::vector<PriceRecord> rows;
    try {
        db.forEachRow(kSelectItems, {}, [&](const ledger::Row& row) { rows.push_back(recordOf(row)); });
    } catch (const std::exception& e) {
        logger.error("Failed to read price records", e.what());
        return {};
    }

    std::vector<PriceRecord> kept;
    kept.reserve(rows.size());
    bool folded = false;
    for (PriceRecord& row : rows) {
        if (isStoredDiscountToDelete(row.name, row.unitPrice, row.total) && !kept.empty() &&
            kept.back().unitPrice > 0) {
            PriceRecord& article = kept.back();
            CleanReceiptItem item = itemOf(article);
            foldStoredDiscount(item, itemOf(row));
            article.unitPrice = item.unitPrice;
            article.total = item.total;
            writeFold(db, logger, article, row.id);
            folded = true;
            // Lowered to nothing, it is what the next load hides; hidden now,
            // a later discount folds where the next load would fold it.
            if (article.unitPrice <= 0 && article.total <= 0) kept.pop_back();
            continue;
        }
        if (row.unitPrice <= 0 && row.total <= 0) continue; // stays in the ledger, not shown
        kept.push_back(std::move(row));
    }
    if (folded) saver.flushSave();
    sortNewestFirst(kept);
    return kept;
}

} // namespace quavel::screens::prices

#pragma once
// Saving the add-transaction form: one operation that books, in order,
//   1. the recurring rule (when recurring is on with a schedule),
//   2. the paid transaction, dated the form's date as normalised,
//   3. its receipt items, with receipt discounts folded in,
//   4. the rule's first pending occurrence, at the schedule's next date 09:00,
// and answers the address of the saved transaction's month.
//
// Nothing is rolled back: a failure part-way keeps what was written and says
// so. Each save carries the key its form was opened with; the saver remembers
// how far every recent key got, so
//   - saving again with the key of a save that finished books nothing more
//     and answers the same (a double click books one transaction);
//   - saving again after a failure, the form unchanged, finishes the steps
//     that are missing instead of booking the finished ones twice;
//   - a form changed after a failure is a new save.
// An item that fails to insert is tried again on the next save rather than
// dropped, and the save reports it instead of moving on as if it were kept.
#include "ledger/store/store_view.hpp"
#include "screens/entry/entry_form.hpp"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace quavel::platform {
class SecureRandom;
}

namespace quavel::screens::entry {

inline constexpr const char* kInsertReceiptItem =
    "INSERT INTO receipt_items (item_name, store_name, unit_price, quantity, total_price, scan_date, "
    "transaction_fk) VALUES (?, ?, ?, ?, ?, ?, ?)";

struct EntrySaveOutcome {
    bool saved = false;
    // A check failed; nothing was written.
    std::optional<std::string> problem;
    // A step failed: the failure's own message, and what stays written.
    std::optional<std::string> error;
    std::optional<std::string> kept;
    std::optional<std::string> transactionId;
    // "/transactions?year=2025&month=11" once saved.
    std::optional<std::string> route;
};
void to_json(nlohmann::json& j, const EntrySaveOutcome& o);

// The address of the transactions list at the month of `isoDate`.
std::string monthListRoute(std::string_view isoDate);

class EntrySaver {
public:
    // How many recent saves are remembered by key.
    static constexpr std::size_t kRemembered = 32;

    // A new key for a form just opened.
    static std::string newSaveToken(platform::SecureRandom& random);

    // Runs or resumes the save of `form` under `token` on `view`; `today` is
    // the local date at the time of the save.
    EntrySaveOutcome save(ledger::StoreView& view, ledger::LedgerDatabase& db, platform::Logger& logger,
                          const std::string& token, const EntryForm& form, const ledger::CalendarDate& today);

private:
    // How far one key's save got.
    struct Progress {
        std::string token;
        EntryForm form;
        std::optional<std::string> ruleId;
        std::optional<std::string> transactionId;
        std::string date;                // as normalised
        std::vector<ItemLine> items;     // merged; those still to insert
        std::size_t itemsWritten = 0;
        bool pendingWritten = false;
        std::optional<EntrySaveOutcome> finished;
    };
    Progress& progressFor(const std::string& token, const EntryForm& form);
    EntrySaveOutcome failed(platform::Logger& logger, const Progress& p, const std::string& message) const;

    std::deque<Progress> recent_;
};

} // namespace quavel::screens::entry

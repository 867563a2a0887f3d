/*
 * Runs the add-transaction save in steps and records each step's result in a Progress entry kept
 * per save token, so a repeated call skips the steps already written. save checks the form, gets
 * the token's Progress from progressFor, then writes the recurring rule, the paid transaction, its
 * receipt items through direct SQL on db, and the rule's pending occurrence. Each step is skipped
 * when Progress already holds its id or flag. A failed step returns through failed, which logs the
 * message and lists what Progress says is already written. The helpers in the unnamed namespace
 * build the ledger records and SQL parameters from the form and the checked entry.
 */
#include "screens/entry/entry_save.hpp"

#include "platform/logger.hpp"
#include "platform/secure_random.hpp"
#include "screens/common/date_normaliser.hpp"

#include <algorithm>
#include <cstdio>

namespace quavel::screens::entry {

namespace {

using ledger::EntryType;

constexpr const char* kSaveFailed = "Failed to save transaction";
constexpr const char* kSaveFailedMessage = "Failed to save transaction. Please try again.";

// Receipt extras count only on expenses; any other type books 0 whatever was typed.
double extraFor(const EntryForm& form, const std::string& typed) {
    return isExpense(form) ? extraAmount(typed) : 0;
}

// Dereferences form.recurring, so the caller must already know a schedule is present.
ledger::RecurringRule ruleOf(const EntryForm& form, const CheckedEntry& entry, const std::string& walletId) {
    const Schedule& s = *form.recurring;
    ledger::RecurringRule rule;
    rule.title = entry.title;
    rule.amount = entry.amount;
    rule.type = ledger::entryTypeFromName(form.type);
    rule.categoryId = entry.categoryId;
    rule.walletId = walletId;
    rule.notes = form.notes;
    rule.frequency = s.frequency;
    rule.interval = s.interval;
    rule.dayOfMonth = s.dayOfMonth;
    rule.startDate = form.date; // as typed: the schedule was made from it
    rule.nextDate = s.nextDate;
    rule.endType = s.endType;
    rule.endCount = s.endCount;
    rule.endDate = s.endDate;
    return rule;
}

// Fields shared by the booked transaction and the pending occurrence; date, time and paid are left
// for the caller to set.
ledger::Transaction transactionOf(const EntryForm& form, const CheckedEntry& entry, const std::string& walletId) {
    ledger::Transaction t;
    t.title = entry.title;
    t.amount = entry.amount;
    t.type = ledger::entryTypeFromName(form.type);
    t.categoryId = entry.categoryId;
    t.walletId = walletId;
    t.notes = form.notes;
    t.shipping = extraFor(form, form.shipping);
    t.tax = extraFor(form, form.tax);
    t.discount = extraFor(form, form.discount);
    return t;
}

// Missing values fall back in turn: quantity to 1, unit price to the total, total to unit price ×
// quantity. For unit 2.50 and quantity 3 with no total, the row carries 2.50, 3 and 7.50.
ledger::SqlParams receiptItemRow(const ItemLine& item, const std::string& store, const std::string& date,
                                 const std::string& transactionId) {
    const double quantity = item.quantity.value_or(1);
    const double unit = item.unitPrice ? *item.unitPrice : item.total.value_or(0);
    const double total = item.total ? *item.total : item.unitPrice.value_or(0) * quantity;
    return {item.name, store, unit, quantity, total, date, transactionId};
}

// True when any unpaid transaction already points at the rule.
bool hasPendingOccurrence(const ledger::LedgerDatabase& db, const std::string& ruleId) {
    return db.queryOne("SELECT 1 FROM transactions WHERE recurring_fk = ? AND paid = 0 LIMIT 1", {ruleId})
        .has_value();
}

// "the recurring rule, the transaction and 2 of 3 items"
std::string joined(const std::vector<std::string>& parts) {
    // For three parts, i=1 adds ", " and i=2, the last, adds " and ", giving "a, b and c".
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += i + 1 == parts.size() ? " and " : ", ";
        out += parts[i];
    }
    return out;
}

} // namespace

void to_json(nlohmann::json& j, const EntrySaveOutcome& o) {
    // Absent optionals are written as JSON null rather than left out.
    auto optional = [](const std::optional<std::string>& v) { return v ? nlohmann::json(*v) : nlohmann::json(nullptr); };
    j = {{"saved", o.saved},
         {"problem", optional(o.problem)},
         {"error", optional(o.error)},
         {"kept", optional(o.kept)},
         {"transactionId", optional(o.transactionId)},
         {"route", optional(o.route)}};
}

std::string monthListRoute(std::string_view isoDate) {
    // The normalised date always begins "yyyy-MM"; the month loses its zero.
    const std::string year(isoDate.substr(0, 4));
    // "2025-03-14" gives year "2025" and month "03", which becomes "3":
    // "/transactions?year=2025&month=3".
    std::string month(isoDate.substr(5, 2));
    if (month.size() == 2 && month[0] == '0') month.erase(0, 1);
    return "/transactions?year=" + year + "&month=" + month;
}

// Sixteen random bytes, each written as two lowercase hex digits, make a 32-character key; the
// 3-byte buffer holds the two digits and the terminator.
std::string EntrySaver::newSaveToken(platform::SecureRandom& random) {
    std::string token;
    for (const auto byte : random.bytes(16)) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        token += hex;
    }
    return token;
}

EntrySaver::Progress& EntrySaver::progressFor(const std::string& token, const EntryForm& form) {
    const auto it = std::find_if(recent_.begin(), recent_.end(), [&](const Progress& p) { return p.token == token; });
    // A finished save answers again whatever the form; an unfinished one
    // resumes only for the form it was started with.
    if (it != recent_.end() && (it->finished || it->form == form)) return *it;
    // A changed form under an unfinished key starts over: its old progress is dropped, and the
    // oldest entry goes once kRemembered (32) are held.
    if (it != recent_.end()) recent_.erase(it);
    if (recent_.size() >= kRemembered) recent_.pop_front();
    recent_.push_back(Progress{.token = token, .form = form});
    return recent_.back();
}

EntrySaveOutcome EntrySaver::failed(platform::Logger& logger, const Progress& p, const std::string& message) const {
    logger.error(kSaveFailed, message);
    EntrySaveOutcome out;
    out.error = message.empty() ? kSaveFailedMessage : message;
    std::vector<std::string> kept;
    if (p.ruleId) kept.emplace_back("the recurring rule");
    if (p.transactionId) kept.emplace_back("the transaction");
    // Runs after save has cut p.items down to the items not yet written, so itemsWritten plus the
    // rest is the total: 2 written and 1 left reads "2 of 3 items".
    if (p.itemsWritten > 0)
        kept.push_back(std::to_string(p.itemsWritten) + " of " + std::to_string(p.itemsWritten + p.items.size()) +
                       " items");
    if (!kept.empty()) out.kept = "Already saved: " + joined(kept) + ". Save again to finish.";
    out.transactionId = p.transactionId;
    return out;
}

EntrySaveOutcome EntrySaver::save(ledger::StoreView& view, ledger::LedgerDatabase& db, platform::Logger& logger,
                                  const std::string& token, const EntryForm& form, const ledger::CalendarDate& today) {
    const EntryCheck check = checkEntry(form, view.categories());
    if (check.problem) return EntrySaveOutcome{.problem = check.problem};

    // Measured before progressFor, which replaces a mismatched entry. It is true only when an
    // unfinished save of this same form exists under the token.
    const bool resuming = std::any_of(recent_.begin(), recent_.end(), [&](const Progress& r) {
        return r.token == token && !r.finished && r.form == form;
    });
    Progress& p = progressFor(token, form);
    // A finished key returns its stored outcome, even for a changed form.
    if (p.finished) return *p.finished;

    const auto fail = [&](const std::string& message) { return failed(logger, p, message); };

    const CheckedEntry& entry = check.entry;
    // Uses the form's wallet, else the first listed wallet, else "0".
    const std::string walletId =
        !form.walletId.empty() ? form.walletId : !view.wallets().empty() ? view.wallets()[0].id : std::string("0");
    const bool recurring = form.recurringOn && form.recurring.has_value();

    if (recurring && !p.ruleId) {
        // The watch is opened before the write and read after it; on failure p.ruleId stays empty,
        // so the next save retries this step.
        ledger::StoreView::FailedWriteWatch watch(view);
        const std::string id = view.addRecurringRule(ruleOf(form, entry, walletId));
        if (watch.failure()) return fail(*watch.failure());
        p.ruleId = id;
    }

    if (!p.transactionId) {
        // Kept in progress so that items and the returned route use this same date when a later
        // save resumes.
        p.date = normaliseDate(form.date, today);
        ledger::Transaction t = transactionOf(form, entry, walletId);
        t.date = p.date;
        t.time = form.time;
        t.paid = true;
        if (p.ruleId) t.recurringFk = ledger::SharedText(*p.ruleId);
        ledger::StoreView::FailedWriteWatch watch(view);
        const std::string id = view.addTransaction(std::move(t));
        if (watch.failure()) return fail(*watch.failure());
        p.transactionId = id;
        // Items are merged only once, after the transaction exists; if the transaction failed,
        // p.items stays empty.
        p.items = mergeReceiptDiscounts(form.items);
    }

    // Every item is tried; those that fail stay for the next save.
    std::vector<ItemLine> notWritten;
    std::optional<std::string> itemFailure;
    for (const ItemLine& item : p.items) {
        try {
            db.runStatement(kInsertReceiptItem, receiptItemRow(item, entry.title, p.date, *p.transactionId));
            ++p.itemsWritten;
        } catch (const std::exception& e) {
            // Only the first failure's message is reported.
            if (!itemFailure) itemFailure = e.what();
            notWritten.push_back(item);
        }
    }
    // Done before failed is called so its count sees only the remaining items.
    p.items = std::move(notWritten);
    if (itemFailure) return fail(*itemFailure);

    // Between a failure and this save the ledger may have been loaded again,
    // and a load queues the missing occurrence of every active rule.
    if (p.ruleId && !p.pendingWritten && resuming && hasPendingOccurrence(db, *p.ruleId)) p.pendingWritten = true;
    if (p.ruleId && !p.pendingWritten) {
        ledger::Transaction next = transactionOf(form, entry, walletId);
        // form.recurring is present here: p.ruleId is set only when recurring held for the same
        // form this progress belongs to.
        next.date = form.recurring->nextDate;
        next.time = "09:00";
        next.notes = form.notes.empty() ? std::string("Recurring payment") : form.notes + " (Recurring)";
        next.paid = false;
        next.recurringFk = ledger::SharedText(*p.ruleId);
        ledger::StoreView::FailedWriteWatch watch(view);
        view.addTransaction(std::move(next));
        if (watch.failure()) return fail(*watch.failure());
        p.pendingWritten = true;
    }

    // Stored so that a repeat with this key returns the same outcome without writing.
    p.finished = EntrySaveOutcome{.saved = true, .transactionId = p.transactionId, .route = monthListRoute(p.date)};
    return *p.finished;
}

} // namespace quavel::screens::entry

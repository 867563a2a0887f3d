// The recurring-payment operations of a store view: advancing a rule when its
// occurrence is paid or skipped, and cancelling a rule. The pass that keeps
// one pending occurrence per active rule runs with every load
// (snapshot_source.cpp).
#include "ledger/store/dates.hpp"
#include "ledger/store/recurring_rules.hpp"
#include "ledger/store/row_mapping.hpp"
#include "ledger/store/schedule.hpp"
#include "ledger/store/store_view.hpp"
#include "platform/logger.hpp"

#include <algorithm>

namespace quavel::ledger {

// Advances and ends recurring-payment rules, which live both in the view's in-memory lists and in
// the ledger database. Paying or skipping a pending occurrence calls advanceRule with that
// occurrence's date. advanceRule moves the rule to its next date and counts the occurrence; it
// then either deactivates the rule or queues a fresh unpaid transaction built by
// pendingOccurrence. Rule changes reach memory before the row write, while a new occurrence joins
// memory only after its insert succeeds. Cancelling deactivates the rule and can drop its unpaid
// occurrences.
bool ruleHasEnded(const RecurringRule& r, int count, const std::string& next) {
    // Each limit needs its optional field set: a rule with endType "after_count" but no endCount
    // never ends by count.
    const bool byCount = r.endType == "after_count" && r.endCount && count >= *r.endCount;
    // Compares the date texts as strings, which orders them by date only while both share one
    // zero-padded year-month-day form.
    const bool byDate = r.endType == "until_date" && r.endDate && next > *r.endDate;
    return byCount || byDate;
}

Transaction pendingOccurrence(const RecurringRule& rule, const std::string& date, KeyIssuer& keys) {
    Transaction t;
    t.id = keys.issue("transactions", "transaction_pk", [&](std::int64_t n) {
        // Keys read "rec_tx_", the rule id, the issuer's number n and keys.rand4(), joined by
        // underscores.
        return "rec_tx_" + rule.id + "_" + std::to_string(n) + "_" + keys.rand4();
    });
    t.title = rule.title;
    t.amount = rule.amount;
    t.type = rule.type;
    t.categoryId = rule.categoryId;
    t.walletId = rule.walletId;
    t.date = date;
    t.time = "09:00";
    // Empty rule notes give the fixed "Recurring payment"; notes "Rent" become "Rent (Recurring)".
    t.notes = rule.notes.empty() ? "Recurring payment" : rule.notes + " (Recurring)";
    t.paid = false;
    // This link back to the rule is what markPendingAsPaid and skipPendingOccurrence follow to
    // advance it.
    t.recurringFk = SharedText(rule.id);
    return t;
}

std::string StoreView::addRecurringRule(RecurringRule draft) {
    draft.id = keys_.issue("recurring_rules", "recurring_pk", [](std::int64_t n) { return "rec_" + std::to_string(n); });
    // A new rule starts at one occurrence, the count that advanceRule continues from.
    draft.totalOccurrences = 1;
    draft.isActive = true;
    draft.createdAt = now();
    recurringRules_.pushFront(draft);
    // If the insert fails and failedWrites_ is set, the rule just pushed to the front is taken
    // back out at index 0.
    if (!write("addRecurringRule", [&] { insertRow(db_, "recurring_rules", recurringRuleToRow(draft, now())); }) &&
        failedWrites_)
        recurringRules_.eraseAt(0);
    return draft.id;
}

void StoreView::advanceRule(const std::string& ruleId, const std::string& fromDate) {
    const auto index = recurringRules_.indexWhere([&](const RecurringRule& r) { return r.id == ruleId; });
    // Unknown or inactive rules stay untouched, so paying an occurrence of a cancelled rule queues
    // nothing.
    if (!index || !recurringRules_[*index].isActive) return;
    RecurringRule rule = recurringRules_[*index];
    const std::string next = nextOccurrenceDate(rule.frequency, rule.interval, fromDate, rule.dayOfMonth);
    // A stored 0 counts as 1, matching how recurringRuleToRow writes it. Example: a fresh rule at
    // 1 advances to 2; with after_count and endCount 2 it ends here, and no new occurrence
    // follows.
    const int count = (rule.totalOccurrences == 0 ? 1 : rule.totalOccurrences) + 1;
    const bool finished = ruleHasEnded(rule, count, next);
    rule.nextDate = next;
    rule.totalOccurrences = count;
    rule.isActive = !finished;
    // The in-memory rule is replaced before the row write, and the write's result is not checked.
    recurringRules_.mutableAt(*index) = rule;
    write(nullptr,
          [&] { updateRow(db_, "recurring_rules", "recurring_pk", rule.id, recurringRuleToRow(rule, now())); });
    if (finished) return;
    const Transaction occurrence = pendingOccurrence(rule, next, keys_);
    // The new occurrence enters the list only when its insert succeeded, keeping memory and rows
    // in step.
    if (write(nullptr, [&] { insertRow(db_, "transactions", transactionToRow(occurrence, now())); })) {
        transactions_.pushFront(occurrence);
        ++transactionsRevision_;
    }
}

void StoreView::markPendingAsPaid(std::string_view transactionId) {
    const auto index = transactions_.indexWhere([&](const Transaction& t) { return t.id == transactionId; });
    // Paying a paid transaction again would advance its rule twice and queue a
    // second pending occurrence.
    if (!index || transactions_[*index].paid) return;
    // The flag and the revision change before the row write and stay changed whatever write
    // returns.
    transactions_.mutableAt(*index).paid = true;
    ++transactionsRevision_;
    const Transaction paid = transactions_[*index];
    write(nullptr,
          [&] { updateRow(db_, "transactions", "transaction_pk", paid.id, transactionToRow(paid, now())); });
    adjustGoal(paid, +1);
    // Advances from the occurrence's own date rather than today, so a late payment keeps the
    // rule's schedule.
    if (paid.recurringFk) advanceRule(paid.recurringFk->str(), paid.date.str());
}

void StoreView::skipPendingOccurrence(std::string_view transactionId) {
    const auto index = transactions_.indexWhere([&](const Transaction& t) { return t.id == transactionId; });
    if (!index) return;
    // Copied before the delete so that its rule key and date stay readable afterward.
    const Transaction skipped = transactions_[*index];
    deleteTransaction(skipped.id);
    // Skipping advances the rule just as paying does, without the goal adjustment.
    if (skipped.recurringFk) advanceRule(skipped.recurringFk->str(), skipped.date.str());
}

void StoreView::cancelRecurringRule(std::string_view ruleId, bool removePending) {
    const std::string key(ruleId);
    // The in-memory rule is deactivated before any statement runs, and it stays deactivated if a
    // statement throws.
    if (const auto index = recurringRules_.indexWhere([&](const RecurringRule& r) { return r.id == key; }))
        recurringRules_.mutableAt(*index).isActive = false;
    try {
        db_.runStatement(kDeactivateRule, {key});
        if (removePending) {
            const auto isPendingOfRule = [&](const Transaction& t) { return !t.paid && t.recurringFk == key; };
            // Rows are deleted first. A throw here skips the in-memory erase below, so the list
            // keeps these occurrences, including any whose rows are already gone.
            for (const auto& t : transactions_)
                if (isPendingOfRule(t)) deleteRow(db_, "transactions", "transaction_pk", t.id);
            // The revision moves only when something was erased.
            if (transactions_.eraseWhere(isPendingOfRule) > 0) ++transactionsRevision_;
        }
    } catch (const std::exception& e) {
        logger_.error("cancelRecurringRule error", e.what());
    }
}

} // namespace quavel::ledger

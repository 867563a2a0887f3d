// The recurring-payment operations of a store view: one pending occurrence per
// active rule, and advancing a rule when its occurrence is paid or skipped.
#include "ledger/store/dates.hpp"
#include "ledger/store/row_mapping.hpp"
#include "ledger/store/schedule.hpp"
#include "ledger/store/store_view.hpp"
#include "platform/logger.hpp"

#include <algorithm>
#include <set>

namespace quavel::ledger {

namespace {

constexpr const char* kDeactivateRule = "UPDATE recurring_rules SET is_active = 0 WHERE recurring_pk = ?";

bool endedByCount(const RecurringRule& r, int count) {
    return r.endType == "after_count" && r.endCount && count >= *r.endCount;
}

bool endedByDate(const RecurringRule& r, const std::string& next) {
    return r.endType == "until_date" && r.endDate && next > *r.endDate;
}

} // namespace

Transaction StoreView::buildPendingOccurrence(const RecurringRule& rule, const std::string& date) {
    Transaction t;
    t.id = keys_.issue("transactions", "transaction_pk", [&](std::int64_t n) {
        return "rec_tx_" + rule.id + "_" + std::to_string(n) + "_" + keys_.rand4();
    });
    t.title = rule.title;
    t.amount = rule.amount;
    t.type = rule.type;
    t.categoryId = rule.categoryId;
    t.walletId = rule.walletId;
    t.date = date;
    t.time = "09:00";
    t.notes = rule.notes.empty() ? "Recurring payment" : rule.notes + " (Recurring)";
    t.paid = false;
    t.recurringFk = rule.id;
    return t;
}

std::string StoreView::addRecurringRule(RecurringRule draft) {
    draft.id = keys_.issue("recurring_rules", "recurring_pk", [](std::int64_t n) { return "rec_" + std::to_string(n); });
    draft.totalOccurrences = 1;
    draft.isActive = true;
    draft.createdAt = now();
    recurringRules_.push_front(draft);
    write("addRecurringRule", [&] { insertRow(db_, "recurring_rules", recurringRuleToRow(draft, now())); });
    return draft.id;
}

void StoreView::processRecurringRules() {
    if (!db_.isDatabaseOpen()) return;
    try {
        const auto ruleRows = db_.queryAll("SELECT * FROM recurring_rules WHERE is_active = 1");
        if (ruleRows.empty()) return;
        // The pending occurrences already in the ledger, read afresh so that a
        // pass by another view moments ago counts. Only the two columns that
        // decide it are read, with the same meaning as in the full records.
        std::set<std::string> pendingRules;
        for (const auto& row : db_.queryAll("SELECT recurring_fk, paid FROM transactions WHERE recurring_fk IS NOT NULL")) {
            const std::string fk = row["recurring_fk"].toText();
            const SqlValue& paid = row["paid"];
            const bool isPaid = paid.isNull() || paid.toNumber() == 1;
            if (!fk.empty() && !isPaid) pendingRules.insert(fk);
        }
        const auto at = now();
        bool created = false;
        for (const auto& row : ruleRows) {
            const RecurringRule rule = recurringRuleFromRow(row, at);
            if (endedByCount(rule, rule.totalOccurrences) || endedByDate(rule, rule.nextDate)) {
                db_.runStatement(kDeactivateRule, {rule.id});
                continue;
            }
            if (pendingRules.contains(rule.id) || rule.nextDate.empty()) continue;
            const Transaction occurrence = buildPendingOccurrence(rule, rule.nextDate);
            insertRow(db_, "transactions", transactionToRow(occurrence, now()));
            pendingRules.insert(rule.id);
            created = true;
        }
        if (created) syncTransactions();
    } catch (const std::exception& e) {
        logger_.error("processRecurringRules error", e.what());
    }
}

void StoreView::advanceRule(const std::string& ruleId, const std::string& fromDate) {
    auto it = std::find_if(recurringRules_.begin(), recurringRules_.end(),
                           [&](const RecurringRule& r) { return r.id == ruleId; });
    if (it == recurringRules_.end() || !it->isActive) return;
    RecurringRule rule = *it;
    const std::string next = nextOccurrenceDate(rule.frequency, rule.interval, fromDate, rule.dayOfMonth);
    const int count = (rule.totalOccurrences == 0 ? 1 : rule.totalOccurrences) + 1;
    const bool finished = endedByCount(rule, count) || endedByDate(rule, next);
    rule.nextDate = next;
    rule.totalOccurrences = count;
    rule.isActive = !finished;
    *it = rule;
    write(nullptr,
          [&] { updateRow(db_, "recurring_rules", "recurring_pk", rule.id, recurringRuleToRow(rule, now())); });
    if (finished) return;
    const Transaction occurrence = buildPendingOccurrence(rule, next);
    if (write(nullptr, [&] { insertRow(db_, "transactions", transactionToRow(occurrence, now())); }))
        transactions_.push_front(occurrence);
}

void StoreView::markPendingAsPaid(std::string_view transactionId) {
    auto it = std::find_if(transactions_.begin(), transactions_.end(),
                           [&](const Transaction& t) { return t.id == transactionId; });
    // Paying a paid transaction again would advance its rule twice and queue a
    // second pending occurrence.
    if (it == transactions_.end() || it->paid) return;
    it->paid = true;
    const Transaction paid = *it;
    write(nullptr,
          [&] { updateRow(db_, "transactions", "transaction_pk", paid.id, transactionToRow(paid, now())); });
    adjustGoal(paid, +1);
    if (paid.recurringFk) advanceRule(*paid.recurringFk, paid.date);
}

void StoreView::skipPendingOccurrence(std::string_view transactionId) {
    auto it = std::find_if(transactions_.begin(), transactions_.end(),
                           [&](const Transaction& t) { return t.id == transactionId; });
    if (it == transactions_.end()) return;
    const Transaction skipped = *it;
    deleteTransaction(skipped.id);
    if (skipped.recurringFk) advanceRule(*skipped.recurringFk, skipped.date);
}

void StoreView::cancelRecurringRule(std::string_view ruleId, bool removePending) {
    const std::string key(ruleId);
    for (auto& r : recurringRules_)
        if (r.id == key) r.isActive = false;
    try {
        db_.runStatement(kDeactivateRule, {key});
        if (removePending) {
            const auto isPendingOfRule = [&](const Transaction& t) { return !t.paid && t.recurringFk == key; };
            for (const auto& t : transactions_)
                if (isPendingOfRule(t)) deleteRow(db_, "transactions", "transaction_pk", t.id);
            std::erase_if(transactions_, isPendingOfRule);
        }
    } catch (const std::exception& e) {
        logger_.error("cancelRecurringRule error", e.what());
    }
}

} // namespace quavel::ledger

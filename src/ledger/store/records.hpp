#pragma once
// The records the screens work with, mapped from and to ledger rows
// (row_mapping.hpp) and to and from the page's JSON (camelCase).
#include "ledger/db/sql_value.hpp"
#include "ledger/store/shared_text.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::ledger {

using Json = nlohmann::json;

// Amounts are positive; the type gives the sign.
enum class EntryType { Expense, Income };

std::string_view entryTypeName(EntryType type);
// "income" is Income; anything else is Expense.
EntryType entryTypeFromName(std::string_view name);

struct Wallet {
    std::string id;
    std::string name;
    std::string color = "#00D1A0";
    std::string icon = "Wallet";
    std::string currency = "USD";
    int decimals = 2;
    int order = 0;
    bool operator==(const Wallet&) const = default;
};

struct Category {
    std::string id;
    std::string name;
    EntryType type = EntryType::Expense;
    std::string icon;
    std::string color = "#94a3b8";
    int order = 0;
    std::optional<std::string> parentId;
    bool operator==(const Category&) const = default;
};

// Texts are shared (shared_text.hpp): the ledger's many transactions repeat
// the same titles, dates, times and keys, and views share the loaded records.
struct Transaction {
    std::string id;
    SharedText title;
    double amount = 0;
    SharedText date; // "yyyy-MM-dd", local
    SharedText time; // "HH:mm", local
    EntryType type = EntryType::Expense;
    // False for a pending occurrence of a recurring rule.
    bool paid = true;
    SharedText categoryId;
    SharedText walletId = "0";
    std::optional<SharedText> objectiveFk;
    SharedText notes;
    std::optional<SharedText> recurringFk;
    double shipping = 0;
    double tax = 0;
    double discount = 0;
    bool operator==(const Transaction& o) const {
        return id == o.id && title == o.title && amount == o.amount && date == o.date && time == o.time &&
               type == o.type && paid == o.paid && categoryId == o.categoryId && walletId == o.walletId &&
               objectiveFk == o.objectiveFk && notes == o.notes && recurringFk == o.recurringFk &&
               shipping == o.shipping && tax == o.tax && discount == o.discount;
    }
};

struct RecurringRule {
    std::string id;
    std::string title;
    double amount = 0;
    EntryType type = EntryType::Expense;
    std::string categoryId;
    std::string walletId = "0";
    std::string notes;
    std::string frequency = "monthly";
    int interval = 1;
    std::optional<int> dayOfMonth;
    std::string startDate;
    std::string nextDate;
    std::string endType = "never";
    std::optional<int> endCount;
    std::optional<std::string> endDate;
    int totalOccurrences = 1;
    bool isActive = true;
    std::int64_t createdAt = 0;
    bool operator==(const RecurringRule&) const = default;
};

struct Budget {
    std::string id;
    std::string name;
    double amount = 0;
    // Empty means every category.
    std::vector<std::string> categoryIds;
    // "0" means every wallet.
    std::string walletFk = "0";
    std::string color = "#00D1A0";
    std::string icon = "\xF0\x9F\x93\x8A"; // 📊
    int periodLength = 1;
    std::int64_t startDate = 0;
    std::int64_t endDate = 0;
    int order = 0;
    bool operator==(const Budget&) const = default;
};

struct Goal {
    std::string id;
    std::string name;
    double targetAmount = 0;
    std::string color = "#00D1A0";
    std::string icon = "Target";
    std::string walletFk = "0";
    int order = 0;
    // Not stored: the sum of the paid deposits, kept by the store view.
    double currentAmount = 0;
    bool operator==(const Goal&) const = default;
};

struct AssociatedTitle {
    std::string id;
    std::string title;
    std::string categoryId;
    int order = 0;
    bool isExactMatch = false;
    bool operator==(const AssociatedTitle&) const = default;
};

// A receipt line item is used as its raw row.
using ReceiptItem = Row;

// The default wallet and categories: what an empty ledger receives and what a
// view shows before any ledger has loaded. Ids are the in-memory ones ("0",
// "c1".."c6").
Wallet defaultWallet();
const std::vector<Category>& defaultCategories();

// --- JSON for the page (camelCase fields) -----------------------------------
// The *FromJson functions lay the fields present in `json` over `into`, so the
// same function serves new records and partial changes. A field of the wrong
// type throws std::invalid_argument naming the field.

Json toJson(const Wallet& w);
Json toJson(const Category& c);
Json toJson(const Transaction& t);
Json toJson(const RecurringRule& r);
Json toJson(const Budget& b);
Json toJson(const Goal& g);
Json toJson(const AssociatedTitle& a);
Json toJson(const Row& row);

void applyJson(Wallet& into, const Json& json);
void applyJson(Category& into, const Json& json);
void applyJson(Transaction& into, const Json& json);
void applyJson(RecurringRule& into, const Json& json);
void applyJson(Budget& into, const Json& json);
void applyJson(Goal& into, const Json& json);

// nlohmann's hooks, so records can be fields of typed command arguments and
// results. Reading starts from the record's defaults.
#define QUAVEL_RECORD_JSON(Record)                                                                                    \
    inline void to_json(Json& j, const Record& r) { j = toJson(r); }                                                \
    inline void from_json(const Json& j, Record& r) {                                                                \
        r = Record{};                                                                                                \
        applyJson(r, j);                                                                                             \
    }
QUAVEL_RECORD_JSON(Wallet)
QUAVEL_RECORD_JSON(Category)
QUAVEL_RECORD_JSON(Transaction)
QUAVEL_RECORD_JSON(RecurringRule)
QUAVEL_RECORD_JSON(Budget)
QUAVEL_RECORD_JSON(Goal)
#undef QUAVEL_RECORD_JSON
inline void to_json(Json& j, const AssociatedTitle& a) { j = toJson(a); }

// Fields of a record sent by the page: checked when they arrive (a field of
// the wrong type throws std::invalid_argument), laid over a record later, so
// one shape serves new records over defaults and partial changes.
template <typename Record>
struct Patch {
    Json fields = Json::object();
    void applyTo(Record& record) const { applyJson(record, fields); }
    Record over(Record record) const {
        applyTo(record);
        return record;
    }
};

template <typename Record>
void to_json(Json& j, const Patch<Record>& patch) {
    j = patch.fields;
}

template <typename Record>
void from_json(const Json& j, Patch<Record>& patch) {
    if (!j.is_object()) throw std::invalid_argument("Expected an object of record fields");
    Record probe;
    applyJson(probe, j);
    patch.fields = j;
}

template <typename Record>
Json toJson(const std::vector<Record>& records) {
    Json out = Json::array();
    for (const auto& r : records) out.push_back(toJson(r));
    return out;
}

} // namespace quavel::ledger

/*
 * Converts the ledger records to and from the page's JSON, and supplies the default wallet and
 * categories. toJson builds one object per record and writes absent optional fields as null.
 * applyJson lays only the keys present in the JSON over an existing record, through take
 * overloads. Each take checks the value's JSON type and throws std::invalid_argument naming the
 * key on a mismatch. A missing key leaves the field as it is; null leaves plain fields unchanged
 * but clears optional fields and lists.
 */
#include "ledger/store/records.hpp"

#include <stdexcept>

namespace quavel::ledger {

// Income maps to "income"; every other value maps to "expense".
std::string_view entryTypeName(EntryType type) { return type == EntryType::Income ? "income" : "expense"; }

EntryType entryTypeFromName(std::string_view name) { return name == "income" ? EntryType::Income : EntryType::Expense; }

Wallet defaultWallet() {
    // Only the id and name are set; the other fields keep the Wallet defaults.
    return Wallet{.id = "0", .name = "Main Wallet"};
}

const std::vector<Category>& defaultCategories() {
    // Built once, on the first call, through a static local whose initialisation C++ makes
    // thread-safe.
    static const std::vector<Category> kDefaults = [] {
        struct Template {
            const char* id;
            const char* name;
            EntryType type;
            const char* icon;
            const char* color;
        };
        const Template templates[] = {
            {"c1", "Restaurants", EntryType::Expense, "Utensils", "#EF4444"},
            {"c2", "Groceries", EntryType::Expense, "ShoppingCart", "#22C55E"},
            {"c3", "Transportation", EntryType::Expense, "Car", "#3B82F6"},
            {"c4", "Entertainment", EntryType::Expense, "Film", "#8B5CF6"},
            {"c5", "Bills & Fees", EntryType::Expense, "FileText", "#F59E0B"},
            {"c6", "Salary", EntryType::Income, "Briefcase", "#10B981"},
        };
        std::vector<Category> out;
        int order = 0;
        for (const auto& t : templates) {
            Category c;
            c.id = t.id;
            c.name = t.name;
            c.type = t.type;
            c.icon = t.icon;
            c.color = t.color;
            // `order` is the template's position, so c1 gets 0 and c6 gets 5.
            c.order = order++;
            out.push_back(std::move(c));
        }
        return out;
    }();
    return kDefaults;
}

namespace {

[[noreturn]] void invalid(const char* key) { throw std::invalid_argument(std::string("Invalid field: ") + key); }

// A non-object gives nullptr for every key, so every take does nothing and applyJson leaves the
// record unchanged.
const Json* present(const Json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    if (it == j.end()) return nullptr;
    return &*it;
}

void take(const Json& j, const char* key, std::string& out) {
    if (const Json* v = present(j, key)) {
        // Null on a field that is not optional keeps its current value.
        if (v->is_null()) return;
        if (!v->is_string()) invalid(key);
        out = v->get<std::string>();
    }
}

void take(const Json& j, const char* key, double& out) {
    if (const Json* v = present(j, key)) {
        if (v->is_null()) return;
        if (!v->is_number()) invalid(key);
        out = v->get<double>();
    }
}

void take(const Json& j, const char* key, int& out) {
    if (const Json* v = present(j, key)) {
        if (v->is_null()) return;
        if (!v->is_number()) invalid(key);
        // The number is read as a double and truncated toward zero: 2.9 becomes 2 and -2.9 becomes
        // -2.
        out = static_cast<int>(v->get<double>());
    }
}

void take(const Json& j, const char* key, std::int64_t& out) {
    if (const Json* v = present(j, key)) {
        if (v->is_null()) return;
        if (!v->is_number()) invalid(key);
        // Integers are read exactly; other numbers are truncated, so 1.5 becomes 1.
        out = v->is_number_integer() ? v->get<std::int64_t>() : static_cast<std::int64_t>(v->get<double>());
    }
}

void take(const Json& j, const char* key, bool& out) {
    if (const Json* v = present(j, key)) {
        if (v->is_null()) return;
        if (!v->is_boolean()) invalid(key);
        out = v->get<bool>();
    }
}

void take(const Json& j, const char* key, EntryType& out) {
    if (const Json* v = present(j, key)) {
        if (v->is_null()) return;
        if (!v->is_string()) invalid(key);
        // Any text other than "income", including a misspelling, becomes Expense.
        out = entryTypeFromName(v->get<std::string>());
    }
}

// Optional fields: null or an empty text clears them.
void take(const Json& j, const char* key, std::optional<std::string>& out) {
    if (const Json* v = present(j, key)) {
        if (v->is_null()) {
            out.reset();
            return;
        }
        if (!v->is_string()) invalid(key);
        auto s = v->get<std::string>();
        if (s.empty())
            out.reset();
        else
            out = std::move(s);
    }
}

void take(const Json& j, const char* key, SharedText& out) {
    if (const Json* v = present(j, key)) {
        if (v->is_null()) return;
        if (!v->is_string()) invalid(key);
        // The string is read by reference, without first copying it out of the JSON.
        out = SharedText(v->get_ref<const std::string&>());
    }
}

void take(const Json& j, const char* key, std::optional<SharedText>& out) {
    // Passes through std::optional<std::string>, so null and empty text clear the field just as
    // they do for a text field. When the key is missing, the current value comes back unchanged.
    std::optional<std::string> text = out ? std::optional<std::string>(out->str()) : std::nullopt;
    take(j, key, text);
    out = text ? std::optional<SharedText>(*text) : std::nullopt;
}

void take(const Json& j, const char* key, std::optional<int>& out) {
    if (const Json* v = present(j, key)) {
        if (v->is_null()) {
            out.reset();
            return;
        }
        if (!v->is_number()) invalid(key);
        // Unlike text, there is no "empty" value that clears this field; only null does.
        out = static_cast<int>(v->get<double>());
    }
}

void take(const Json& j, const char* key, std::vector<std::string>& out) {
    if (const Json* v = present(j, key)) {
        if (v->is_null()) {
            out.clear();
            return;
        }
        // The array replaces the whole list. The list is built aside, so a non-string item throws
        // before `out` changes.
        if (!v->is_array()) invalid(key);
        std::vector<std::string> list;
        for (const auto& item : *v) {
            if (!item.is_string()) invalid(key);
            list.push_back(item.get<std::string>());
        }
        out = std::move(list);
    }
}

template <typename T>
Json optionalJson(const std::optional<T>& v) {
    // An absent value becomes JSON null, and the key is still written.
    return v ? Json(*v) : Json(nullptr);
}

} // namespace

Json toJson(const Wallet& w) {
    return {{"id", w.id},           {"name", w.name},         {"color", w.color}, {"icon", w.icon},
            {"currency", w.currency}, {"decimals", w.decimals}, {"order", w.order}};
}

Json toJson(const Category& c) {
    return {{"id", c.id},       {"name", c.name},   {"type", entryTypeName(c.type)},
            {"icon", c.icon},   {"color", c.color}, {"order", c.order},
            {"parentId", optionalJson(c.parentId)}};
}

Json toJson(const Transaction& t) {
    return {{"id", t.id},
            {"title", t.title},
            {"amount", t.amount},
            {"date", t.date},
            {"time", t.time},
            {"type", entryTypeName(t.type)},
            {"categoryId", t.categoryId},
            {"walletId", t.walletId},
            {"objectiveFk", optionalJson(t.objectiveFk)},
            {"notes", t.notes},
            {"paid", t.paid},
            {"recurringFk", optionalJson(t.recurringFk)},
            {"shipping", t.shipping},
            {"tax", t.tax},
            {"discount", t.discount}};
}

Json toJson(const RecurringRule& r) {
    return {{"id", r.id},
            {"title", r.title},
            {"amount", r.amount},
            {"type", entryTypeName(r.type)},
            {"categoryId", r.categoryId},
            {"walletId", r.walletId},
            {"notes", r.notes},
            {"frequency", r.frequency},
            {"interval", r.interval},
            {"dayOfMonth", optionalJson(r.dayOfMonth)},
            {"startDate", r.startDate},
            {"nextDate", r.nextDate},
            {"endType", r.endType},
            {"endCount", optionalJson(r.endCount)},
            {"endDate", optionalJson(r.endDate)},
            {"totalOccurrences", r.totalOccurrences},
            {"isActive", r.isActive},
            {"createdAt", r.createdAt}};
}

Json toJson(const Budget& b) {
    return {{"id", b.id},
            {"name", b.name},
            {"amount", b.amount},
            {"categoryIds", b.categoryIds},
            {"walletFk", b.walletFk},
            {"color", b.color},
            {"icon", b.icon},
            {"periodLength", b.periodLength},
            {"startDate", b.startDate},
            {"endDate", b.endDate},
            {"order", b.order}};
}

Json toJson(const Goal& g) {
    return {{"id", g.id},       {"name", g.name},         {"targetAmount", g.targetAmount}, {"color", g.color},
            {"icon", g.icon},   {"walletFk", g.walletFk}, {"order", g.order},               {"currentAmount", g.currentAmount}};
}

Json toJson(const AssociatedTitle& a) {
    return {{"id", a.id}, {"title", a.title}, {"categoryId", a.categoryId}, {"order", a.order}, {"isExactMatch", a.isExactMatch}};
}

// Column names become keys and each value keeps its SQL type. The loop stops at the shorter of the
// columns and values, and anything that is not null, integer or real is written as text.
Json toJson(const Row& row) {
    Json out = Json::object();
    const auto& cols = row.columns();
    for (std::size_t i = 0; i < cols.size() && i < row.size(); ++i) {
        const SqlValue& v = row.values()[i];
        if (v.isNull())
            out[cols[i]] = nullptr;
        else if (v.isInteger())
            out[cols[i]] = v.integer();
        else if (v.isReal())
            out[cols[i]] = v.real();
        else
            out[cols[i]] = v.text();
    }
    return out;
}

// Keys are applied one by one, so if a later key throws, the fields before it have already
// changed. The from_json hooks and Patch avoid this by checking on a throwaway record first.
void applyJson(Wallet& w, const Json& j) {
    take(j, "id", w.id);
    take(j, "name", w.name);
    take(j, "color", w.color);
    take(j, "icon", w.icon);
    take(j, "currency", w.currency);
    take(j, "decimals", w.decimals);
    take(j, "order", w.order);
}

void applyJson(Category& c, const Json& j) {
    take(j, "id", c.id);
    take(j, "name", c.name);
    take(j, "type", c.type);
    take(j, "icon", c.icon);
    take(j, "color", c.color);
    take(j, "order", c.order);
    take(j, "parentId", c.parentId);
}

void applyJson(Transaction& t, const Json& j) {
    take(j, "id", t.id);
    take(j, "title", t.title);
    take(j, "amount", t.amount);
    take(j, "date", t.date);
    take(j, "time", t.time);
    take(j, "type", t.type);
    take(j, "categoryId", t.categoryId);
    take(j, "walletId", t.walletId);
    // An empty text clears the link to a goal, just as null does.
    take(j, "objectiveFk", t.objectiveFk);
    take(j, "notes", t.notes);
    take(j, "paid", t.paid);
    take(j, "recurringFk", t.recurringFk);
    take(j, "shipping", t.shipping);
    take(j, "tax", t.tax);
    take(j, "discount", t.discount);
}

void applyJson(RecurringRule& r, const Json& j) {
    take(j, "id", r.id);
    take(j, "title", r.title);
    take(j, "amount", r.amount);
    take(j, "type", r.type);
    take(j, "categoryId", r.categoryId);
    take(j, "walletId", r.walletId);
    take(j, "notes", r.notes);
    take(j, "frequency", r.frequency);
    take(j, "interval", r.interval);
    take(j, "dayOfMonth", r.dayOfMonth);
    take(j, "startDate", r.startDate);
    take(j, "nextDate", r.nextDate);
    take(j, "endType", r.endType);
    take(j, "endCount", r.endCount);
    take(j, "endDate", r.endDate);
    take(j, "totalOccurrences", r.totalOccurrences);
    take(j, "isActive", r.isActive);
    take(j, "createdAt", r.createdAt);
}

void applyJson(Budget& b, const Json& j) {
    take(j, "id", b.id);
    take(j, "name", b.name);
    take(j, "amount", b.amount);
    take(j, "categoryIds", b.categoryIds);
    take(j, "walletFk", b.walletFk);
    take(j, "color", b.color);
    take(j, "icon", b.icon);
    take(j, "periodLength", b.periodLength);
    take(j, "startDate", b.startDate);
    take(j, "endDate", b.endDate);
    take(j, "order", b.order);
}

// currentAmount is never read from JSON; readGoals derives it from the transactions.
void applyJson(Goal& g, const Json& j) {
    take(j, "id", g.id);
    take(j, "name", g.name);
    take(j, "targetAmount", g.targetAmount);
    take(j, "color", g.color);
    take(j, "icon", g.icon);
    take(j, "walletFk", g.walletFk);
    take(j, "order", g.order);
}

} // namespace quavel::ledger

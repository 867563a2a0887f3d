/*
 * Converts between ledger table rows and the store's records, and builds the INSERT, UPDATE and
 * DELETE statements that write them. Reading fills each null or unreadable column with a fixed
 * default and unescapes HTML entities in names, titles and notes. Writing emits columns in
 * ColumnValues order, including fixed values for columns the records do not carry. date_created is
 * read either as text starting with a date or as a millisecond instant, then split into local date
 * and time; writing joins the two back into an instant. TransactionReader maps many transaction
 * rows in turn, resolving column positions once per shared column list and interning repeated
 * texts.
 */
#include "ledger/store/row_mapping.hpp"

#include <algorithm>
#include <cmath>

namespace quavel::ledger {

namespace {

// 720 hours, i.e. 30 days or 2,592,000,000 ms; used as the default length of a budget whose
// end_date is null.
constexpr std::int64_t kThirtyDaysMs = 720LL * 60 * 60 * 1000;
// The largest instant a date can stand for (±100,000,000 days).
constexpr double kMaxInstantMs = 8.64e15;

// Copies the unmatched stretches and each replacement into out, scanning forward from past the
// last hit, so replaced text is never searched again.
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    while (true) {
        const auto hit = s.find(from, pos);
        if (hit == std::string::npos) break;
        out.append(s, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
    }
    // No hit leaves pos at 0, and s is kept without the copy.
    if (pos == 0) return;
    out.append(s, pos, std::string::npos);
    s = std::move(out);
}

// Only null falls back; an empty text is kept as it is.
std::string textOr(const SqlValue& v, std::string_view fallback) {
    return v.isNull() ? std::string(fallback) : v.toText();
}

// Null and empty text both read as absent.
std::optional<std::string> textWhenSet(const SqlValue& v) {
    if (v.isNull()) return std::nullopt;
    std::string t = v.toText();
    if (t.empty()) return std::nullopt;
    return t;
}

// Truncates toward zero, so 2.9 gives 2; a NaN from toNumber gives the fallback.
int intOr(const SqlValue& v, int fallback) {
    if (v.isNull()) return fallback;
    const double d = v.toNumber();
    if (std::isnan(d)) return fallback;
    return static_cast<int>(d);
}

std::int64_t int64Or(const SqlValue& v, std::int64_t fallback) {
    if (v.isNull()) return fallback;
    const double d = v.toNumber();
    if (std::isnan(d)) return fallback;
    // Integer cells are returned exactly instead of through the double, which cannot hold every
    // 64-bit value.
    if (v.isInteger()) return v.integer();
    return static_cast<std::int64_t>(d);
}

// Unlike the helpers above, null gets no special case; any NaN becomes 0.
double numberOrZero(const SqlValue& v) {
    const double d = v.toNumber();
    return std::isnan(d) ? 0.0 : d;
}

// Only NaN is replaced; every other value is written unchanged.
double finiteOrZero(double d) { return std::isnan(d) ? 0.0 : d; }

// Falsy cells and a numeric 0 both read as absent, so a day_of_month or end_count of 0 means none.
std::optional<int> intWhenTruthy(const SqlValue& v) {
    if (!v.truthy()) return std::nullopt;
    const double d = v.toNumber();
    if (std::isnan(d) || d == 0) return std::nullopt;
    return static_cast<int>(d);
}

std::string_view trimView(std::string_view s) {
    // The six ASCII whitespace characters; other bytes are kept.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

SqlValue nullWhenAbsent(const std::optional<std::string>& v) { return v ? SqlValue(*v) : SqlValue(); }
SqlValue nullWhenAbsent(const std::optional<int>& v) { return v ? SqlValue(*v) : SqlValue(); }

SqlValue nullWhenAbsent(const std::optional<SharedText>& v) { return v ? SqlValue(v->str()) : SqlValue(); }

// An empty wallet id is written as "0", the same value the readers use for a null wallet_fk.
std::string zeroWhenEmpty(std::string_view walletId) { return walletId.empty() ? "0" : std::string(walletId); }

// Seconds are checked for form but dropped, and neither field is range-checked: "25:70" yields 25
// and 70.
bool parseTime(std::string_view t, int& hour, int& minute) {
    // "HH:mm", optionally followed by ":ss".
    if (t.size() != 5 && t.size() != 8) return false;
    const auto d = [&](std::size_t i) { return t[i] >= '0' && t[i] <= '9'; };
    if (!d(0) || !d(1) || t[2] != ':' || !d(3) || !d(4)) return false;
    if (t.size() == 8 && (t[5] != ':' || !d(6) || !d(7))) return false;
    hour = (t[0] - '0') * 10 + (t[1] - '0');
    minute = (t[3] - '0') * 10 + (t[4] - '0');
    return true;
}

} // namespace

// Always returns a copy, even when the text holds no entity.
std::string unescapeEntities(std::string_view text) {
    std::string s(text);
    replaceAll(s, "&amp;", "&");
    replaceAll(s, "&lt;", "<");
    replaceAll(s, "&gt;", ">");
    replaceAll(s, "&quot;", "\"");
    replaceAll(s, "&#039;", "'");
    return s;
}

namespace {

// Views into the cell's text, valid only while the row that holds it lives.
struct DateCreatedText {
    std::string_view date;
    std::string_view time;
};

// A date_created stored as text that starts with a date: the date and the
// time it spells out (12:00 when it gives none).
std::optional<DateCreatedText> dateCreatedText(const SqlValue& value) {
    // Only text cells qualify; numbers go to dateCreatedInstant.
    if (!value.isText()) return std::nullopt;
    const std::string_view t = trimView(value.text());
    // Leading and trailing whitespace is ignored, and the first ten characters must have date
    // form.
    if (t.size() < 10 || !hasIsoDateForm(t.substr(0, 10))) return std::nullopt;
    // Splits at the first 'T' or space, so "<date>T14:30:00" gives the date and "14:30". With no
    // separator the whole trimmed text is the date; a separator with nothing after it gives 12:00.
    const auto cut = t.find_first_of("T ");
    if (cut == std::string_view::npos) return DateCreatedText{t, "12:00"};
    const std::string_view after = t.substr(cut + 1);
    return DateCreatedText{t.substr(0, cut), after.empty() ? std::string_view("12:00") : after.substr(0, 5)};
}

// Any other date_created: an instant, when it reads as one in range.
std::optional<std::int64_t> dateCreatedInstant(const SqlValue& value) {
    // Null, NaN, zero, negative or beyond kMaxInstantMs all read as absent, and the caller then
    // uses nowMs.
    if (value.isNull()) return std::nullopt;
    const double ms = value.toNumber();
    if (std::isnan(ms) || ms <= 0 || ms > kMaxInstantMs) return std::nullopt;
    return static_cast<std::int64_t>(ms);
}

} // namespace

DateAndTime splitDateCreated(const SqlValue& value, std::int64_t nowMs) {
    // Text form wins. Otherwise the value is taken as an instant, falling back to nowMs, and
    // converted to local date and time.
    if (const auto text = dateCreatedText(value)) return {std::string(text->date), std::string(text->time)};
    return localDateAndTimeOf(dateCreatedInstant(value).value_or(nowMs));
}

std::int64_t joinDateCreated(std::string_view date, std::string_view time, std::int64_t nowMs) {
    // A date not in ISO form becomes today's local date; an empty time becomes 12:00. If either
    // still cannot be parsed, or localInstant yields nothing, the result is nowMs itself.
    const std::string day = hasIsoDateForm(date) ? std::string(date) : localIsoDateOf(nowMs);
    const std::string_view clock = time.empty() ? std::string_view("12:00") : time;
    int hour = 0;
    int minute = 0;
    const auto parsed = parseIsoDate(day);
    if (!parsed || !parseTime(clock, hour, minute)) return nowMs;
    return localInstant(*parsed, hour, minute).value_or(nowMs);
}

Wallet walletFromRow(const Row& row) {
    Wallet w;
    w.id = row["wallet_pk"].toText();
    // Only the name is unescaped; the colour, icon and currency texts are taken as stored.
    w.name = unescapeEntities(row["name"].toText());
    w.color = textOr(row["colour"], "#00D1A0");
    w.icon = textOr(row["icon_name"], "Wallet");
    w.currency = textOr(row["currency"], "USD");
    w.decimals = intOr(row["decimals"], 2);
    w.order = intOr(row["order"], 0);
    return w;
}

// currency_format is always written null, and order is read but not among the written columns.
ColumnValues walletToRow(const Wallet& w) {
    return {{"wallet_pk", w.id},      {"name", w.name},          {"colour", w.color},  {"icon_name", w.icon},
            {"currency", w.currency}, {"currency_format", nullptr}, {"decimals", w.decimals}};
}

Category categoryFromRow(const Row& row) {
    Category c;
    c.id = row["category_pk"].toText();
    c.name = unescapeEntities(row["name"].toText());
    // Any truthy income value makes the category Income; null or 0 makes it Expense.
    c.type = row["income"].truthy() ? EntryType::Income : EntryType::Expense;
    c.icon = textOr(row["icon_name"], "");
    c.color = textOr(row["colour"], "#94a3b8");
    c.order = intOr(row["order"], 0);
    // A null or empty mainCategoryPk means a top-level category.
    c.parentId = textWhenSet(row["mainCategoryPk"]);
    return c;
}

ColumnValues categoryToRow(const Category& c) {
    return {{"category_pk", c.id},
            {"name", c.name},
            {"colour", c.color},
            {"icon_name", c.icon},
            {"emoji_icon_name", nullptr},
            {"income", c.type == EntryType::Income ? 1 : 0},
            {"method_added", 0},
            {"mainCategoryPk", nullWhenAbsent(c.parentId)}};
}

TransactionReader::TransactionReader(std::int64_t nowMs) : nowMs_(nowMs) {}

// Formats each day number once; later rows on the same day share the cached text.
SharedText TransactionReader::dateText(std::int64_t day) {
    auto [it, added] = dates_.try_emplace(day);
    if (added) it->second = SharedText(formatIsoDate(dayToDate(day)));
    return it->second;
}

// Indexed by minute of day, 0 to 1439; an empty entry means not yet formatted.
SharedText TransactionReader::timeText(int minuteOfDay) {
    auto& text = times_[static_cast<std::size_t>(minuteOfDay)];
    if (text.empty()) text = SharedText(clockTimeOf(minuteOfDay));
    return text;
}

namespace {

// The columns a transaction is read from, in TransactionReader::Column order.
constexpr std::array<const char*, TransactionReader::kColumnCount> kTransactionColumns = {
    "transaction_pk", "name",         "amount",      "date_created", "income",   "category_fk", "wallet_fk",
    "objective_fk",   "note",         "paid",        "recurring_fk", "shipping", "tax",         "discount"};

} // namespace

const char* TransactionReader::columnList() {
    // Built on the first call and kept, e.g. "transaction_pk, name, amount, …" in
    // kTransactionColumns order.
    static const std::string kList = [] {
        std::string list;
        for (const char* c : kTransactionColumns) list += (list.empty() ? "" : ", ") + std::string(c);
        return list;
    }();
    return kList.c_str();
}

const SqlValue& TransactionReader::cell(const Row& row, Column column) {
    // Rows of one statement share their column names: look them up once.
    if (row.sharedColumns() != positionsFor_) {
        positionsFor_ = row.sharedColumns();
        const auto& names = row.columns();
        for (std::size_t c = 0; c < kColumnCount; ++c) {
            const auto it = std::find(names.begin(), names.end(), kTransactionColumns[c]);
            positions_[c] = it == names.end() ? -1 : static_cast<int>(it - names.begin());
        }
    }
    static const SqlValue kNull;
    const int at = positions_[static_cast<std::size_t>(column)];
    // A missing column (-1), or a row shorter than its column list, reads as a null cell.
    return at < 0 || static_cast<std::size_t>(at) >= row.size() ? kNull : row.values()[static_cast<std::size_t>(at)];
}

Transaction TransactionReader::read(const Row& row) {
    Transaction t;
    t.id = cell(row, Column::Key).toText();
    t.title = textOf(cell(row, Column::Name), /*escaped=*/true);
    t.amount = cell(row, Column::Amount).toNumber();
    const SqlValue& when = cell(row, Column::DateCreated);
    // Text dates are interned as written. Instants go through clock_ to a local day and minute,
    // whose texts are cached per reader.
    if (const auto text = dateCreatedText(when)) {
        t.date = texts_.intern(text->date);
        t.time = texts_.intern(text->time);
    } else {
        const auto local = clock_.of(dateCreatedInstant(when).value_or(nowMs_));
        t.date = dateText(local.day);
        t.time = timeText(local.minute);
    }
    t.type = cell(row, Column::Income).truthy() ? EntryType::Income : EntryType::Expense;
    const SqlValue& category = cell(row, Column::Category);
    // A null category gives an empty text; a null wallet gives "0".
    t.categoryId = category.isNull() ? SharedText() : textOf(category, false);
    const SqlValue& wallet = cell(row, Column::Wallet);
    t.walletId = wallet.isNull() ? SharedText("0") : textOf(wallet, false);
    t.objectiveFk = optionalTextOf(cell(row, Column::Objective));
    t.notes = textOf(cell(row, Column::Note), true);
    const SqlValue& paid = cell(row, Column::Paid);
    // Null counts as paid; otherwise only the value 1 does, so 0 or 2 read as unpaid.
    t.paid = paid.isNull() || paid.toNumber() == 1;
    t.recurringFk = optionalTextOf(cell(row, Column::Recurring));
    t.shipping = numberOrZero(cell(row, Column::Shipping));
    t.tax = numberOrZero(cell(row, Column::Tax));
    t.discount = numberOrZero(cell(row, Column::Discount));
    return t;
}

SharedText TransactionReader::textOf(const SqlValue& value, bool escaped) {
    if (value.isText()) {
        const std::string_view text = value.text();
        // Only texts with an entity in them need the unescaping copy.
        if (escaped && text.find('&') != std::string_view::npos) return texts_.intern(unescapeEntities(text));
        return texts_.intern(text);
    }
    // Non-text cells, such as numeric keys, go through toText before interning.
    const std::string text = value.toText();
    return texts_.intern(escaped ? unescapeEntities(text) : text);
}

std::optional<SharedText> TransactionReader::optionalTextOf(const SqlValue& value) {
    if (value.isNull()) return std::nullopt;
    SharedText text = textOf(value, false);
    // Null and empty texts both read as absent.
    if (text.empty()) return std::nullopt;
    return text;
}

// A fresh reader per call, so nothing is shared or cached across calls.
Transaction transactionFromRow(const Row& row, std::int64_t nowMs) { return TransactionReader(nowMs).read(row); }

// Titles and notes are written without escaping. date_time_modified is always nowMs, and date plus
// time become one instant through joinDateCreated.
ColumnValues transactionToRow(const Transaction& t, std::int64_t nowMs) {
    return {{"transaction_pk", t.id},
            {"name", t.title.str()},
            {"amount", t.amount},
            {"note", t.notes.str()},
            {"category_fk", t.categoryId.str()},
            {"wallet_fk", zeroWhenEmpty(t.walletId)},
            {"date_created", joinDateCreated(t.date, t.time, nowMs)},
            {"date_time_modified", nowMs},
            {"income", t.type == EntryType::Income ? 1 : 0},
            {"paid", t.paid ? 1 : 0},
            {"objective_fk", nullWhenAbsent(t.objectiveFk)},
            {"type", nullptr},
            {"method_added", 0},
            {"recurring_fk", nullWhenAbsent(t.recurringFk)},
            {"shipping", finiteOrZero(t.shipping)},
            {"tax", finiteOrZero(t.tax)},
            {"discount", finiteOrZero(t.discount)}};
}

RecurringRule recurringRuleFromRow(const Row& row, std::int64_t nowMs) {
    RecurringRule r;
    r.id = row["recurring_pk"].toText();
    r.title = unescapeEntities(row["title"].toText());
    r.amount = row["amount"].toNumber();
    // Only the exact text "income" gives Income; anything else, including numbers, gives Expense.
    r.type = row["type"].isText() && row["type"].text() == "income" ? EntryType::Income : EntryType::Expense;
    r.categoryId = textOr(row["category_fk"], "");
    r.walletId = textOr(row["wallet_fk"], "0");
    r.notes = unescapeEntities(row["notes"].toText());
    r.frequency = textOr(row["frequency"], "monthly");
    r.interval = intOr(row["interval"], 1);
    r.dayOfMonth = intWhenTruthy(row["day_of_month"]);
    r.startDate = textOr(row["start_date"], "");
    r.nextDate = textOr(row["next_date"], "");
    r.endType = textOr(row["end_type"], "never");
    r.endCount = intWhenTruthy(row["end_count"]);
    r.endDate = textWhenSet(row["end_date"]);
    // A missing count defaults to 1, the same start that addRecurringRule gives a new rule.
    r.totalOccurrences = intOr(row["total_occurrences"], 1);
    const SqlValue& active = row["is_active"];
    // Null counts as active; otherwise only the value 1 does.
    r.isActive = active.isNull() || active.toNumber() == 1;
    r.createdAt = int64Or(row["created_at"], nowMs);
    return r;
}

ColumnValues recurringRuleToRow(const RecurringRule& r, std::int64_t nowMs) {
    // Zero interval and zero totalOccurrences are written as 1, and a zero createdAt as nowMs, so
    // rows never carry these zeros.
    return {{"recurring_pk", r.id},
            {"title", r.title},
            {"amount", r.amount},
            {"type", std::string(entryTypeName(r.type))},
            {"category_fk", r.categoryId},
            {"wallet_fk", zeroWhenEmpty(r.walletId)},
            {"notes", r.notes},
            {"frequency", r.frequency},
            {"interval", r.interval == 0 ? 1 : r.interval},
            {"day_of_month", nullWhenAbsent(r.dayOfMonth)},
            {"start_date", r.startDate},
            {"next_date", r.nextDate},
            {"end_type", r.endType},
            {"end_count", nullWhenAbsent(r.endCount)},
            {"end_date", nullWhenAbsent(r.endDate)},
            {"total_occurrences", r.totalOccurrences == 0 ? 1 : r.totalOccurrences},
            {"is_active", r.isActive ? 1 : 0},
            {"created_at", r.createdAt == 0 ? nowMs : r.createdAt}};
}

Budget budgetFromRow(const Row& row, std::int64_t nowMs) {
    Budget b;
    b.id = row["budget_pk"].toText();
    b.name = unescapeEntities(row["name"].toText());
    b.amount = row["amount"].toNumber();
    const std::string fks = row["category_fks"].toText();
    std::size_t pos = 0;
    // Splits category_fks on commas, trimming each piece and skipping empty ones, so " a, ,b,"
    // yields "a" and "b". The `<=` test lets a trailing comma's empty tail be examined once and
    // then stop.
    while (pos <= fks.size()) {
        const auto comma = fks.find(',', pos);
        const auto piece = trimView(std::string_view(fks).substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
        if (!piece.empty()) b.categoryIds.emplace_back(piece);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    b.walletFk = textOr(row["wallet_fk"], "0");
    b.color = textOr(row["colour"], "#00D1A0");
    b.icon = textOr(row["icon_name"], "\xF0\x9F\x93\x8A");
    b.periodLength = intOr(row["period_length"], 1);
    b.startDate = int64Or(row["start_date"], nowMs);
    // With no stored dates, the budget runs from now to 30 days later.
    b.endDate = int64Or(row["end_date"], nowMs + kThirtyDaysMs);
    b.order = intOr(row["order"], 0);
    return b;
}

ColumnValues budgetToRow(const Budget& b) {
    // Ids are joined with bare commas, the reverse of the split in budgetFromRow.
    std::string fks;
    for (const auto& id : b.categoryIds) {
        if (!fks.empty()) fks += ',';
        fks += id;
    }
    return {{"budget_pk", b.id},
            {"name", b.name},
            {"amount", b.amount},
            {"colour", b.color},
            {"icon_name", b.icon},
            {"start_date", b.startDate},
            {"end_date", b.endDate},
            {"category_fks", b.categoryIds.empty() ? SqlValue() : SqlValue(fks)},
            {"category_fks_exclude", nullptr},
            {"wallet_fks", nullptr},
            {"wallet_fk", zeroWhenEmpty(b.walletFk)},
            {"income", 0},
            {"archived", 0},
            {"added_transactions_only", 0},
            {"period_length", b.periodLength},
            {"reoccurrence", nullptr},
            {"pinned", 0}};
}

Goal goalFromRow(const Row& row) {
    Goal g;
    g.id = row["objective_pk"].toText();
    g.name = unescapeEntities(row["name"].toText());
    g.targetAmount = row["amount"].toNumber();
    g.color = textOr(row["colour"], "#00D1A0");
    g.icon = textOr(row["icon_name"], "Target");
    g.walletFk = textOr(row["wallet_fk"], "0");
    g.order = intOr(row["order"], 0);
    return g;
}

ColumnValues goalToRow(const Goal& g) {
    // Goals are written with pinned 1 and archived 0, whatever the record holds; order is not
    // written.
    return {{"objective_pk", g.id},   {"type", 0},       {"name", g.name},     {"amount", g.targetAmount},
            {"colour", g.color},      {"icon_name", g.icon}, {"emoji_icon_name", nullptr}, {"income", 0},
            {"pinned", 1},            {"archived", 0},   {"wallet_fk", zeroWhenEmpty(g.walletFk)}};
}

AssociatedTitle associatedTitleFromRow(const Row& row) {
    AssociatedTitle a;
    a.id = row["associated_title_pk"].toText();
    a.title = unescapeEntities(row["title"].toText());
    a.categoryId = textOr(row["category_fk"], "");
    a.order = intOr(row["order"], 0);
    // Any truthy is_exact_match counts as exact.
    a.isExactMatch = row["is_exact_match"].truthy();
    return a;
}

ColumnValues associatedTitleToRow(const AssociatedTitle& a) {
    return {{"associated_title_pk", a.id},
            {"category_fk", a.categoryId},
            {"title", a.title},
            {"is_exact_match", a.isExactMatch ? 1 : 0}};
}

Row toRow(const ColumnValues& values) {
    // All cells share one column list in ColumnValues order, as rows of one query do.
    auto columns = std::make_shared<std::vector<std::string>>();
    std::vector<SqlValue> cells;
    for (const auto& [name, value] : values) {
        columns->emplace_back(name);
        cells.push_back(value);
    }
    return Row(std::move(columns), std::move(cells));
}

// Only "order" is quoted; every other name is emitted verbatim into the SQL.
std::string quoteColumn(std::string_view name) {
    if (name == "order") return "\"order\"";
    return std::string(name);
}

std::int64_t insertRow(LedgerDatabase& db, std::string_view table, const ColumnValues& values) {
    std::string sql = "INSERT INTO ";
    sql += table;
    sql += " (";
    std::string marks;
    SqlParams params;
    params.reserve(values.size());
    // Column names and ? marks grow in step, so the i-th parameter binds to the i-th column.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) {
            sql += ", ";
            marks += ", ";
        }
        sql += quoteColumn(values[i].first);
        marks += '?';
        params.push_back(values[i].second);
    }
    sql += ") VALUES (" + marks + ")";
    db.runStatement(sql, params);
    // The new row's id is read right after the insert; no row or a non-integer id gives 0.
    const auto row = db.queryOne("SELECT last_insert_rowid() AS id");
    if (!row) return 0;
    const SqlValue& id = (*row)["id"];
    return id.isInteger() ? id.integer() : 0;
}

void updateRow(LedgerDatabase& db, std::string_view table, std::string_view keyColumn, const SqlValue& key,
               const ColumnValues& values) {
    std::string sql = "UPDATE ";
    sql += table;
    sql += " SET ";
    SqlParams params;
    params.reserve(values.size() + 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) sql += ", ";
        sql += quoteColumn(values[i].first) + " = ?";
        params.push_back(values[i].second);
    }
    // The key is bound last, after every SET value, matching the final ?.
    sql += " WHERE " + quoteColumn(keyColumn) + " = ?";
    params.push_back(key);
    db.runStatement(sql, params);
}

void deleteRow(LedgerDatabase& db, std::string_view table, std::string_view keyColumn, const SqlValue& key) {
    std::string sql = "DELETE FROM ";
    sql += table;
    sql += " WHERE " + quoteColumn(keyColumn) + " = ?";
    // The key is the only parameter; the table and column names are placed into the SQL text.
    db.runStatement(sql, {key});
}

} // namespace quavel::ledger

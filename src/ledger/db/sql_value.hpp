#pragma once
// Values that cross the ledger's statement boundary: positional parameters and
// the columns of result rows. Parameters are text, numbers, null or booleans;
// a number that is an exact integer is bound as an integer.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quavel::ledger {

class SqlValue {
public:
    using Storage = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

    SqlValue() : v_(nullptr) {}
    SqlValue(std::nullptr_t) : v_(nullptr) {}
    SqlValue(bool b) : v_(std::int64_t{b ? 1 : 0}) {}
    SqlValue(int i) : v_(std::int64_t{i}) {}
    SqlValue(long i) : v_(std::int64_t{i}) {}
    SqlValue(long long i) : v_(std::int64_t{i}) {}
    SqlValue(unsigned u) : v_(std::int64_t{u}) {}
    // Exact integers become integers, so 5.0 binds as 5.
    SqlValue(double d);
    SqlValue(std::string s) : v_(std::move(s)) {}
    SqlValue(std::string_view s) : v_(std::string(s)) {}
    SqlValue(const char* s) : v_(std::string(s)) {}
    // An absent optional is NULL.
    SqlValue(const std::optional<std::string>& s) : v_(nullptr) {
        if (s) v_ = *s;
    }
    static SqlValue fromStorage(Storage s) {
        SqlValue v;
        v.v_ = std::move(s);
        return v;
    }

    // In-place assignment that keeps a text value's buffer for reuse.
    void assignNull() { v_ = nullptr; }
    void assignInteger(std::int64_t i) { v_ = i; }
    void assignReal(double d) { v_ = d; }
    void assignText(std::string_view s) {
        if (auto* t = std::get_if<std::string>(&v_))
            t->assign(s.data(), s.size());
        else
            v_ = std::string(s);
    }

    bool isNull() const { return std::holds_alternative<std::nullptr_t>(v_); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(v_); }
    bool isReal() const { return std::holds_alternative<double>(v_); }
    bool isNumber() const { return isInteger() || isReal(); }
    bool isText() const { return std::holds_alternative<std::string>(v_); }

    std::int64_t integer() const { return std::get<std::int64_t>(v_); }
    double real() const { return std::get<double>(v_); }
    const std::string& text() const { return std::get<std::string>(v_); }

    // The value as a number the way a loose reader takes it: integers and reals
    // as they are, text parsed as a decimal number (NaN when it is not one,
    // 0 when it is blank), NULL as 0.
    double toNumber() const;
    // The value as text: text as it is, numbers in their shortest decimal
    // form, NULL as empty.
    std::string toText() const;
    // Not NULL and not 0 (text counts when it is not empty).
    bool truthy() const;

    const Storage& storage() const { return v_; }
    bool operator==(const SqlValue& other) const = default;

private:
    Storage v_;
};

using SqlParams = std::vector<SqlValue>;

// One result row: column names shared by every row of one result, and values.
class Row {
public:
    Row() = default;
    Row(std::shared_ptr<const std::vector<std::string>> columns, std::vector<SqlValue> values)
        : columns_(std::move(columns)), values_(std::move(values)) {}

    // The value of the named column, or nullptr when the row has no such column.
    const SqlValue* find(std::string_view column) const;
    // The value of the named column; NULL when the row has no such column.
    const SqlValue& operator[](std::string_view column) const;
    bool has(std::string_view column) const { return find(column) != nullptr; }

    const std::vector<std::string>& columns() const;
    const std::vector<SqlValue>& values() const { return values_; }
    const std::shared_ptr<const std::vector<std::string>>& sharedColumns() const { return columns_; }
    // For readers that refill one row in place.
    void reshape(std::shared_ptr<const std::vector<std::string>> columns) {
        values_.resize(columns ? columns->size() : 0);
        columns_ = std::move(columns);
    }
    std::vector<SqlValue>& mutableValues() { return values_; }
    std::size_t size() const { return values_.size(); }

private:
    std::shared_ptr<const std::vector<std::string>> columns_;
    std::vector<SqlValue> values_;
};

using Rows = std::vector<Row>;

} // namespace quavel::ledger

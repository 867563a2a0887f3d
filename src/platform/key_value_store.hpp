#pragma once
// Text values under text keys: the Local settings store (persistent, per OS
// user) and the Session settings store (memory, for this run). Never secrets.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace quavel::platform {

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    virtual std::optional<std::string> get(std::string_view key) const = 0;
    virtual void set(std::string_view key, std::string_view value) = 0;
    virtual void remove(std::string_view key) = 0;
    // Every key that starts with `prefix`, in key order. Stores that cannot
    // list their keys throw std::logic_error.
    virtual std::vector<std::string> keysWithPrefix(std::string_view prefix) const;
};

class MemoryKeyValueStore : public KeyValueStore {
public:
    std::optional<std::string> get(std::string_view key) const override;
    void set(std::string_view key, std::string_view value) override;
    void remove(std::string_view key) override;
    std::vector<std::string> keysWithPrefix(std::string_view prefix) const override;

private:
    std::map<std::string, std::string, std::less<>> values_;
};

// A SQLite key/value table in WAL mode. Writes are durable when set() returns.
class SqliteKeyValueStore : public KeyValueStore {
public:
    // Opens or creates the store at `path`, creating missing parent folders.
    // Throws std::runtime_error when the file cannot be opened.
    explicit SqliteKeyValueStore(const std::string& path);
    ~SqliteKeyValueStore() override;
    SqliteKeyValueStore(const SqliteKeyValueStore&) = delete;
    SqliteKeyValueStore& operator=(const SqliteKeyValueStore&) = delete;

    std::optional<std::string> get(std::string_view key) const override;
    void set(std::string_view key, std::string_view value) override;
    void remove(std::string_view key) override;
    std::vector<std::string> keysWithPrefix(std::string_view prefix) const override;

private:
    void exec(const char* sql, std::string_view a, std::string_view b = {}, int params = 1);
    sqlite3* db_ = nullptr;
};

} // namespace quavel::platform

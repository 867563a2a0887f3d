#pragma once
// The server's own settings, edited from the administration console: plain
// text settings (the AI task choices, outgoing mail, support addresses, the
// object store, general options) and the secret ones, kept sealed with the
// server key. A secret given in the server's environment wins over the
// stored one.
#include "core/clock.hpp"
#include "core/sealed_values.hpp"
#include "db/database.hpp"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quavel::server {

struct SecretSetting {
    const char* name;
    const char* environmentVariable;
};

// Where a secret's value comes from.
inline constexpr const char* kSecretFromEnvironment = "env";
inline constexpr const char* kSecretSealed = "encrypted";
inline constexpr const char* kSecretUnsealed = "legacy"; // kept in clear by an older data folder
inline constexpr const char* kSecretMissing = "none";

struct SecretStatus {
    bool set = false;
    std::string preview;
    std::string source = kSecretMissing;
};

class ServerSettings {
public:
    // `environmentSecrets`: secret name → value, for the secrets whose
    // environment variable was set and not empty.
    ServerSettings(Database& db, const Clock& clock, const SealedValues& sealed,
                   std::map<std::string, std::string> environmentSecrets);

    static std::span<const char* const> plainNames();
    static std::span<const SecretSetting> secretSettings();
    static bool isPlain(std::string_view name);
    static bool isSecret(std::string_view name);

    // Every plain setting, unset ones as their default ("" mostly).
    std::map<std::string, std::string> plainValues() const;
    // One plain setting, or its default when unset.
    std::string value(std::string_view name) const;

    // Stores the given plain settings as they are and seals the given
    // secrets, in one transaction. Names must be known (checked by the caller).
    void save(const std::map<std::string, std::string>& plain, const std::map<std::string, std::string>& secrets);

    SecretStatus secretStatus(std::string_view name) const;
    // The secret to use: the environment's, else the stored one opened;
    // nullopt when there is none or the stored one cannot be opened.
    std::optional<std::string> secret(std::string_view name) const;
    // Stored secrets the server key cannot open (a changed key).
    int unopenableSecrets() const;

private:
    struct StoredValue {
        std::string value;
        std::optional<std::string> preview;
    };
    std::optional<StoredValue> stored(std::string_view name) const;

    Database& db_;
    const Clock& clock_;
    const SealedValues& sealed_;
    std::map<std::string, std::string> environmentSecrets_;
};

} // namespace quavel::server

/*
 * Reads and writes the server's named settings in the `settings` table, split into a fixed list of
 * plain names and a fixed list of secret names, each secret paired with an environment variable.
 * Plain reads fall back to built-in defaults when a row is missing or empty. Secret reads prefer
 * the environment map given at construction, then the stored value, which is opened with the
 * sealing service when it is sealed. Writes go through `save`, which upserts every given name with
 * one shared timestamp.
 */
#include "settings/server_settings.hpp"

#include <algorithm>
#include <array>

namespace quavel::server {

namespace {
// The fixed list of plain names; a row whose name is not listed here is ignored by plainValues and
// fails isPlain.
constexpr std::array<const char*, 31> kPlainNames = {
    "ai_chat_provider",
    "ai_chat_model",
    "ai_chat_fallback1_provider",
    "ai_chat_fallback1_model",
    "ai_chat_fallback2_provider",
    "ai_chat_fallback2_model",
    "ai_receipt_provider",
    "ai_receipt_model",
    "ai_receipt_fallback1_provider",
    "ai_receipt_fallback1_model",
    "ai_receipt_fallback2_provider",
    "ai_receipt_fallback2_model",
    "ai_statement_provider",
    "ai_statement_model",
    "ai_statement_fallback1_provider",
    "ai_statement_fallback1_model",
    "ai_statement_fallback2_provider",
    "ai_statement_fallback2_model",
    "smtp_host",
    "smtp_port",
    "smtp_username",
    "smtp_from_name",
    "smtp_from_email",
    "smtp_encryption",
    "support_emails",
    "r2_account_id",
    "r2_bucket_name",
    "r2_access_key_id",
    "app_name",
    "support_email",
    "maintenance_mode",
};

// Each secret's setting name with its environment variable; only these two names count for
// isSecret and unopenableSecrets.
constexpr std::array<SecretSetting, 2> kSecrets = {{
    {"smtp_password", "QUAVEL_SMTP_PASSWORD"},
    {"r2_secret_access_key", "QUAVEL_R2_SECRET_ACCESS_KEY"},
}};

// Defaults for unset or empty plain settings: two names have their own, and every other name reads
// as empty.
std::string defaultValue(std::string_view name) {
    if (name == "smtp_encryption") return "tls";
    if (name == "maintenance_mode") return "0";
    return "";
}
} // namespace

ServerSettings::ServerSettings(Database& db, const Clock& clock, const SealedValues& sealed,
                               std::map<std::string, std::string> environmentSecrets)
    : db_(db), clock_(clock), sealed_(sealed), environmentSecrets_(std::move(environmentSecrets)) {}

std::span<const char* const> ServerSettings::plainNames() { return kPlainNames; }

std::span<const SecretSetting> ServerSettings::secretSettings() { return kSecrets; }

// Linear, case-sensitive exact match over the 31 names.
bool ServerSettings::isPlain(std::string_view name) {
    const auto names = plainNames();
    return std::any_of(names.begin(), names.end(), [&](const char* known) { return name == known; });
}

bool ServerSettings::isSecret(std::string_view name) {
    return std::any_of(kSecrets.begin(), kSecrets.end(), [&](const SecretSetting& known) { return name == known.name; });
}

// Reads one row by name and returns nullopt when there is none; a NULL preview column becomes an
// empty optional.
std::optional<ServerSettings::StoredValue> ServerSettings::stored(std::string_view name) const {
    auto query = db_.prepare("SELECT value, preview FROM settings WHERE name = ?");
    query.bind(1, name);
    if (!query.step()) return std::nullopt;
    return StoredValue{query.text(0), query.optionalText(1)};
}

std::map<std::string, std::string> ServerSettings::plainValues() const {
    std::map<std::string, std::string> values;
    // Starts from every plain name with its default, so the result always holds all 31 names, even
    // for an empty table.
    for (const char* name : plainNames()) values[name] = defaultValue(name);
    auto query = db_.prepare("SELECT name, value FROM settings");
    while (query.step()) {
        const std::string name = query.text(0);
        // An empty encryption reads as the default, like an unset one.
        if (isPlain(name) && !query.text(1).empty()) values[name] = query.text(1);
        else if (isPlain(name)) values[name] = defaultValue(name);
    }
    return values;
}

std::string ServerSettings::value(std::string_view name) const {
    const auto found = stored(name);
    // A stored empty value counts as missing, so an empty `smtp_encryption` row yields "tls" and
    // an empty `maintenance_mode` row yields "0".
    return found && !found->value.empty() ? found->value : defaultValue(name);
}

void ServerSettings::save(const std::map<std::string, std::string>& plain,
                          const std::map<std::string, std::string>& secrets) {
    // One timestamp for every row written, so all rows of one save share the same updated_at.
    const std::int64_t now = clock_.nowMs();
    db_.transaction([&] {
        for (const auto& [name, value] : plain) {
            // Plain rows always clear the preview column.
            auto upsert = db_.prepare("INSERT INTO settings (name, value, preview, updated_at) VALUES (?, ?, NULL, ?) "
                                      "ON CONFLICT (name) DO UPDATE SET value = excluded.value, preview = NULL, "
                                      "updated_at = excluded.updated_at");
            upsert.bind(1, name).bind(2, value).bind(3, now).run();
        }
        for (const auto& [name, value] : secrets) {
            auto upsert = db_.prepare("INSERT INTO settings (name, value, preview, updated_at) VALUES (?, ?, ?, ?) "
                                      "ON CONFLICT (name) DO UPDATE SET value = excluded.value, "
                                      "preview = excluded.preview, updated_at = excluded.updated_at");
            // Only the sealed form is stored, and the preview is computed from the clear value
            // before sealing, since the stored value cannot give one later without being opened.
            upsert.bind(1, name).bind(2, sealed_.seal(value)).bind(3, secretPreview(value)).bind(4, now).run();
        }
    });
}

SecretStatus ServerSettings::secretStatus(std::string_view name) const {
    // An environment value wins, and its preview is taken from the environment value even when a
    // stored row also exists.
    if (const auto fromEnvironment = environmentSecrets_.find(std::string(name));
        fromEnvironment != environmentSecrets_.end())
        return {true, secretPreview(fromEnvironment->second), kSecretFromEnvironment};
    const auto found = stored(name);
    // No row, or an empty value, gives the default status: not set, empty preview, source "none".
    if (!found || found->value.empty()) return {};
    // Sealed values are not opened here; the preview saved with them is shown, or empty when the
    // column is NULL.
    if (SealedValues::isSealed(found->value)) return {true, found->preview.value_or(""), kSecretSealed};
    // A value stored unsealed is previewed straight from its clear text.
    return {true, secretPreview(found->value), kSecretUnsealed};
}

std::optional<std::string> ServerSettings::secret(std::string_view name) const {
    if (const auto fromEnvironment = environmentSecrets_.find(std::string(name));
        fromEnvironment != environmentSecrets_.end())
        return fromEnvironment->second;
    const auto found = stored(name);
    if (!found || found->value.empty()) return std::nullopt;
    if (!SealedValues::isSealed(found->value)) return found->value;
    // Returns whatever open yields; by the header's contract that is nullopt when the key cannot
    // open the value.
    return sealed_.open(found->value);
}

// Counts only stored, sealed secrets that fail to open. Environment values and unsealed stored
// values never count, so an environment override does not hide a stored value the key cannot open.
int ServerSettings::unopenableSecrets() const {
    int count = 0;
    for (const auto& setting : kSecrets) {
        const auto found = stored(setting.name);
        if (found && SealedValues::isSealed(found->value) && !sealed_.open(found->value)) ++count;
    }
    return count;
}

} // namespace quavel::server

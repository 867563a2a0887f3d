/*
 * Turns the console's four R2 settings into the S3Config that the bucket store and the storage
 * test use. storedBucketSettings reads and trims the settings. missingBucketSettings and
 * notConfiguredMessage name any that are empty. bucketConfig returns nullopt while any is missing,
 * checks the bucket name and account id, and builds the endpoint. checkedS3Endpoint separately
 * normalizes an endpoint given to the server. Problems are thrown as std::invalid_argument
 * carrying a sentence meant for the user.
 */
#include "cloud/bucket_settings.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace quavel::server {

namespace {
// Trims whitespace from both ends. Each character is cast to unsigned char because std::isspace is
// undefined for negative char values.
std::string trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return std::string(text);
}

// Returns true for an empty text, so callers check emptiness and length on their own.
bool allOf(std::string_view text, bool (*fits)(unsigned char)) {
    return std::all_of(text.begin(), text.end(), [fits](char c) { return fits(static_cast<unsigned char>(c)); });
}

// A host name label: the account id becomes part of the store's address.
bool accountIdCharacter(unsigned char c) { return std::isalnum(c) || c == '-'; }
// S3 bucket names: lower-case letters, digits, dots and dashes.
bool bucketCharacter(unsigned char c) { return std::islower(c) || std::isdigit(c) || c == '.' || c == '-'; }
// Host, port and path of an endpoint; no user part, query or fragment.
bool endpointCharacter(unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '/' || c == '_' || c == '[' || c == ']';
}
} // namespace

// Each value is trimmed, so a setting holding only spaces counts as missing. The secret comes
// through settings.secret, and an absent one becomes empty.
BucketSettings storedBucketSettings(const ServerSettings& settings) {
    return BucketSettings{trimmed(settings.value("r2_account_id")), trimmed(settings.value("r2_bucket_name")),
                          trimmed(settings.value("r2_access_key_id")),
                          trimmed(settings.secret("r2_secret_access_key").value_or(""))};
}

std::vector<std::string> missingBucketSettings(const BucketSettings& settings) {
    std::vector<std::string> missing;
    if (settings.accountId.empty()) missing.emplace_back("Account ID");
    if (settings.bucketName.empty()) missing.emplace_back("Bucket Name");
    if (settings.accessKeyId.empty()) missing.emplace_back("Access Key ID");
    if (settings.secretAccessKey.empty()) missing.emplace_back("Secret Access Key");
    return missing;
}

std::string notConfiguredMessage(const std::vector<std::string>& missing) {
    std::string list;
    // Joins the names with ", ": {"Bucket Name", "Secret Access Key"} gives "Bucket Name, Secret
    // Access Key".
    for (const auto& name : missing) list += (list.empty() ? "" : ", ") + name;
    return "R2 is not configured: missing " + list + ".";
}

std::string checkedS3Endpoint(std::string_view endpoint) {
    std::string text = trimmed(endpoint);
    while (!text.empty() && text.back() == '/') text.pop_back();
    const std::size_t scheme = text.find("://");
    const std::string_view rest = scheme == std::string::npos ? std::string_view() : std::string_view(text).substr(scheme + 3);
    const bool knownScheme = text.rfind("https://", 0) == 0 || text.rfind("http://", 0) == 0;
    if (!knownScheme || rest.empty() || rest.front() == '/' || !allOf(rest, endpointCharacter))
        throw std::invalid_argument("the S3 endpoint must be an http:// or https:// address such as "
                                    "https://s3.example.com or http://127.0.0.1:9000");
    return text;
}

std::optional<S3Config> bucketConfig(const BucketSettings& settings, const std::string& endpointOverride) {
    if (!missingBucketSettings(settings).empty()) return std::nullopt;
    // "My-Bucket" fails on its upper-case letters and "ab" fails on its length; an empty name
    // never reaches here, since missing settings return nullopt above.
    if (!allOf(settings.bucketName, bucketCharacter) || settings.bucketName.size() < 3 || settings.bucketName.size() > 63)
        throw std::invalid_argument("The R2 bucket name must be 3 to 63 lower-case letters, digits, dots or dashes.");
    S3Config config;
    if (endpointOverride.empty()) {
        if (!allOf(settings.accountId, accountIdCharacter))
            throw std::invalid_argument("The R2 account ID may hold only letters, digits and dashes.");
        config.endpoint = "https://" + settings.accountId + ".r2.cloudflarestorage.com";
    } else {
        config.endpoint = endpointOverride;
    }
    config.bucket = settings.bucketName;
    config.accessKeyId = settings.accessKeyId;
    config.secretAccessKey = settings.secretAccessKey;
    return config;
}

} // namespace quavel::server

#pragma once
// The cloud storage place: one opaque (normally sealed) ledger file per
// account on the account server. Sync is whole-file and last-writer-wins:
// every save uploads the complete image, nothing is merged and no
// precondition is sent; the entity tag is recorded, never sent back.
#include "storage/server_access.hpp"
#include "storage/storage_provider.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quavel::storage {

inline constexpr const char* kCloudProviderId = "cloud_r2";
inline constexpr const char* kCloudProviderLabel = "Quavel Cloud Sync";
inline constexpr const char* kCloudLocationPath = "Cloudflare R2 (Encrypted)";

namespace cloud_texts {
inline constexpr const char* kStatusFailed = "Could not check cloud storage status";
inline constexpr const char* kSignInToConnect = "Please sign in to connect to Quavel Cloud Sync.";
inline constexpr const char* kNotConfigured = "Cloud storage is not currently configured on the server.";
inline constexpr const char* kNoCloudDatabase = "No cloud database found for this account.";
inline constexpr const char* kNotAuthenticated = "Not authenticated";
inline constexpr const char* kSyncFailed = "Failed to sync database with Quavel Cloud.";
inline constexpr const char* kNetworkError = "Network error. Please try again.";
} // namespace cloud_texts

// What the server says about the account's cloud copy.
struct CloudStatus {
    bool configured = false;
    bool dbInitialized = false;
    bool hasCloudDatabase = false;
    std::optional<std::int64_t> size;
    std::optional<std::int64_t> lastModified; // ms since 1970
    std::optional<std::string> etag;

    bool operator==(const CloudStatus&) const = default;
};

// Asks the server for the cloud status. Signed out, it answers "nothing
// there" without sending anything.
void getCloudStatus(const ServerAccess& server, Completion<CloudStatus> done);

struct CloudProviderDeps {
    ServerAccess server;
    // Whether the system reports a network connection; none: no such flag on
    // this platform, taken as connected.
    std::function<bool()> networkOnline;
};

class CloudProvider : public StorageProvider, public std::enable_shared_from_this<CloudProvider> {
public:
    static std::shared_ptr<CloudProvider> create(CloudProviderDeps deps);

    std::string id() const override { return kCloudProviderId; }
    std::string label() const override { return kCloudProviderLabel; }
    std::optional<std::int64_t> lastModified() const override { return lastModified_; }
    const std::optional<std::string>& etag() const { return etag_; }
    // Network up and a session token seen at the last look.
    bool isAvailable() const override;
    StorageLocation getLocation() const override;

    void connect(ConnectMode mode, Done done) override;
    void load(Completion<std::optional<Bytes>> done) override;
    void save(std::shared_ptr<const Bytes> bytes, Done done) override;
    void disconnect(Done done) override;

private:
    explicit CloudProvider(CloudProviderDeps deps) : deps_(std::move(deps)) {}

    // Looks the session token up, noting whether one exists.
    void withToken(std::function<void(std::string token)> next);

    CloudProviderDeps deps_;
    std::optional<std::int64_t> lastModified_;
    std::optional<std::string> etag_;
    bool hasToken_ = false;
};

} // namespace quavel::storage

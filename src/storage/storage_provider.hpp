#pragma once
// A storage place that holds the whole sealed ledger image: the local file,
// or the account server's cloud copy. Every operation is asynchronous and
// completes on the interface thread; failures carry the text shown to the
// user (StorageError and its kinds).
#include "storage/bytes.hpp"
#include "storage/result.hpp"
#include "storage/storage_location.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quavel::storage {

enum class ConnectMode { Create, Open, Restore };

std::string_view connectModeName(ConnectMode mode);
// "create", "open" or "restore"; none for anything else.
std::optional<ConnectMode> connectModeFromName(std::string_view name);

class StorageProvider {
public:
    virtual ~StorageProvider() = default;

    virtual std::string id() const = 0;
    virtual std::string label() const = 0;
    // Last known modification time of the stored copy, ms since 1970.
    virtual std::optional<std::int64_t> lastModified() const = 0;
    virtual bool isAvailable() const = 0;
    virtual StorageLocation getLocation() const = 0;

    // Prepares the place (may show a dialog or ask the server).
    virtual void connect(ConnectMode mode, Done done) = 0;
    // The whole stored file, none when nothing is stored.
    virtual void load(Completion<std::optional<Bytes>> done) = 0;
    // Replaces the whole stored file.
    virtual void save(std::shared_ptr<const Bytes> bytes, Done done) = 0;
    // Forgets the place and anything remembered for it.
    virtual void disconnect(Done done) = 0;
};

using ProviderPtr = std::shared_ptr<StorageProvider>;

} // namespace quavel::storage

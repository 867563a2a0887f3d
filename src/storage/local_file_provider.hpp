#pragma once
// The local-file storage place: a file the user picked with the native open
// or save dialog, remembered by path in that user's Handle store entries.
// When dialogs are refused, the image is kept as the user's private copy
// instead.
#include "storage/handle_store.hpp"
#include "storage/storage_provider.hpp"

#include <memory>
#include <optional>
#include <string>

namespace quavel::platform {
class Clock;
class EventLoop;
class FileDialogs;
} // namespace quavel::platform

namespace quavel::storage {

class FileSystem;

inline constexpr const char* kLocalProviderId = "local";
inline constexpr const char* kLocalProviderLabel = "Local file";
inline constexpr const char* kDefaultLedgerFileName = "quavel.sqlite";

struct LocalFileDeps {
    platform::EventLoop& loop;
    const platform::Clock& clock;
    FileSystem& files;
    HandleStore handles;            // the entries of the user it is for
    platform::FileDialogs* dialogs; // none: no dialogs on this platform
    std::string documentsFolder;    // where the dialogs open
};

class LocalFileProvider : public StorageProvider, public std::enable_shared_from_this<LocalFileProvider> {
public:
    static std::shared_ptr<LocalFileProvider> create(LocalFileDeps deps);

    std::string id() const override { return kLocalProviderId; }
    std::string label() const override { return kLocalProviderLabel; }
    std::optional<std::int64_t> lastModified() const override { return lastModified_; }
    bool isAvailable() const override;
    StorageLocation getLocation() const override;

    void connect(ConnectMode mode, Done done) override;
    void load(Completion<std::optional<Bytes>> done) override;
    void save(std::shared_ptr<const Bytes> bytes, Done done) override;
    void disconnect(Done done) override;

    // The remembered file, when one is in use.
    const std::optional<std::string>& handle() const { return handle_; }
    const std::string& fileName() const { return fileName_; }
    bool fsAccessBlocked() const { return fsAccessBlocked_; }

private:
    explicit LocalFileProvider(LocalFileDeps deps) : deps_(std::move(deps)) {}

    void restoreHandle(std::optional<LocalFileInfo> info, Done done);
    void pickFile(ConnectMode mode, Done done);
    void adoptFile(const std::string& path);
    // Runs `next` when the remembered file may be used, else fails `fail`.
    template <typename T>
    void withPermission(const std::string& path, Completion<T> done, std::function<void()> next);

    LocalFileDeps deps_;
    std::optional<std::string> handle_;
    std::shared_ptr<const Bytes> fallbackBytes_;
    std::string fileName_ = kDefaultLedgerFileName;
    std::string locationPath_ = kDefaultLedgerFileName;
    bool fsAccessBlocked_ = false;
    std::optional<std::int64_t> lastModified_;
};

} // namespace quavel::storage

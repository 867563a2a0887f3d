/*
 * Registers the settings screen's commands on a bridge registry, all sharing one SettingsState
 * built from the given dependencies and kept alive by the handlers that capture it. Each handler
 * decodes its arguments and hands the work to the backup maker, the restore holder, the password
 * changer or the storage layer, then turns their Results into the JSON the page receives. The
 * restore commands share a held file: chooseRestoreFile picks it, restore uses it, and
 * cancelRestore or a page reload drops it. Avatar choosing runs the dialog, then reads and shrinks
 * the picture off the loop before storing it on the session.
 */
#include "app/settings_commands.hpp"

#include "account/auth_session.hpp"
#include "account/password_change.hpp"
#include "platform/file_dialogs.hpp"
#include "platform/logger.hpp"
#include "screens/receipts/file_choice.hpp"
#include "screens/receipts/photo_preparation.hpp"
#include "storage/file_system.hpp"
#include "storage/settings/backup_file.hpp"
#include "storage/settings/backup_restore.hpp"
#include "storage/settings/path_label.hpp"
#include "storage/settings/picked_file.hpp"
#include "storage/storage_error.hpp"
#include "storage/storage_layer.hpp"

#include <memory>

namespace quavel::app {

namespace {

using bridge::Completion;
using bridge::Json;
using bridge::NoArgs;
namespace ss = storage::settings;

// Message of the error thrown when the shrinker returns nothing; its list of formats matches the
// extensions the chooser offers.
constexpr const char* kAvatarUnreadable =
    "This picture could not be read. Choose a JPEG, PNG, WebP, GIF, AVIF, HEIC or HEIF image.";
constexpr const char* kAvatarTooLarge = "This picture is too large (over 50 MB).";
// 50 shifted left by 20 bits is 50 × 1,048,576 = 52,428,800 bytes, the limit behind
// kAvatarTooLarge; it bounds the source file read, not the stored avatar.
constexpr std::uintmax_t kMaxAvatarSourceBytes = std::uintmax_t{50} << 20;
// Small enough that the signed-in user's record, which carries the avatar,
// stays a small settings entry whatever the picture was.
constexpr screens::receipts::PixelSize kAvatarSize{256, 256};

struct RestoreArgs {
    std::string passphrase; // empty: none typed
};
// Missing fields keep their defaults when decoding, so {} decodes to an empty passphrase; the
// registry also strips null fields before this runs.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(RestoreArgs, passphrase)

struct PasswordArgs {
    std::string password;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PasswordArgs, password)

struct ChangePasswordArgs {
    std::string currentPassword;
    std::string newPassword;
    std::string confirmPassword;
};
// Each field defaults to empty when absent; all three are passed on as typed, so comparing the
// confirmation is left to PasswordChange.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ChangePasswordArgs, currentPassword, newPassword, confirmPassword)

struct PathLabelArgs {
    std::string text;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PathLabelArgs, text)

// What the commands keep between calls; owned by the registered commands.
struct SettingsState {
    // Members are built in declaration order, not the order written here: deps comes first, so the
    // references taken from it are valid, and files is default-built before backups and restore,
    // which are given it.
    explicit SettingsState(SettingsDeps d)
        : deps(std::move(d)),
          backups({deps.loop, deps.clock, deps.logger, deps.layer, files, deps.dialogs, deps.documentsDir}),
          restore({deps.loop, deps.logger, deps.db, deps.layer, files, deps.dialogs, deps.documentsDir}),
          password(deps.api, deps.session, deps.logger) {}

    SettingsDeps deps;
    // One file system object shared by the backup maker and the restore holder; the avatar work
    // builds its own.
    storage::PosixFileSystem files;
    ss::BackupMaker backups;
    ss::BackupRestore restore;
    account::PasswordChange password;
};

// An empty optional becomes JSON null, so {"file": null} tells the page that nothing was chosen.
Json restoreFileJson(const std::optional<ss::RestoreFile>& file) {
    if (!file) return nullptr;
    return Json{{"name", file->name}, {"encrypted", file->encrypted}, {"protection", file->protection}};
}

Json pathLabelJson(const ss::PathLabel& label) {
    return Json{{"shown", label.shown}, {"badge", label.badge}, {"editText", label.editText}};
}

// Both path-label commands read through here, so when the saved record cannot be read,
// setPathLabel relabels an empty location and saves over the record.
std::optional<storage::StorageLocation> savedLocation(storage::StorageLayer& layer, platform::Logger& logger) {
    try {
        return layer.locations().getSavedLocation();
    } catch (const std::exception& e) {
        // An unreadable record is shown as none.
        logger.warning("[Settings] saved location unreadable", e.what());
        return std::nullopt;
    }
}

// The open dialog starts in documentsDir, and its patterns come from the same eight extensions
// named in kAvatarUnreadable.
platform::FileDialogRequest avatarRequest(const std::string& startFolder) {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogRequest::Kind::Open;
    request.title = "Choose a profile picture";
    request.filterName = "Images";
    request.patterns = screens::receipts::namePatterns({"jpg", "jpeg", "png", "webp", "gif", "avif", "heic", "heif"});
    request.mimeTypes = {"image/*"};
    request.startFolder = startFolder;
    return request;
}

// The chosen picture read and shrunk off the interface thread, as a data
// address. The answer is dropped when the commands went away meanwhile.
void chooseAvatar(const std::shared_ptr<SettingsState>& state, Completion<Json> done) {
    // Callbacks hold only a weak pointer, so a pending dialog or shrink does not keep the state
    // alive; when it is gone they return without answering, and the call rejects once the last
    // Completion copy, and with it the Reply, is destroyed.
    std::weak_ptr<SettingsState> weak = state;
    ss::pickPath(state->deps.dialogs, avatarRequest(state->deps.documentsDir),
                 [weak, done](storage::Result<std::optional<std::string>> picked) {
                     auto state = weak.lock();
                     if (!state) return;
                     if (!picked.ok()) return done.fail(picked.error());
                     // A dismissed dialog resolves with a null avatar and leaves the session
                     // untouched.
                     if (!picked.value()) return done(Json{{"avatar", nullptr}});
                     storage::runOffLoop<std::string>(
                         state->deps.loop,
                         [path = *picked.value()] {
                             storage::PosixFileSystem files;
                             const storage::Bytes bytes =
                                 ss::readPickedFile(files, path, kMaxAvatarSourceBytes, kAvatarTooLarge);
                             auto avatar = screens::receipts::shrinkPicture(
                                 std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                 kAvatarSize);
                             // A picture the shrinker cannot decode yields no value; throwing is
                             // how this work reports it, with the format list as the text.
                             if (!avatar) throw storage::StorageError(kAvatarUnreadable);
                             return avatar->dataUrl();
                         },
                         [weak, done](storage::Result<std::string> avatar) {
                             // Checked again because the state may have gone while the picture was
                             // being read.
                             auto state = weak.lock();
                             if (!state) return;
                             if (!avatar.ok()) {
                                 state->deps.logger.warning("[Settings] avatar not taken",
                                                            storage::errorMessage(avatar.error()));
                                 return done.fail(avatar.error());
                             }
                             // The session is updated before answering, so the stored avatar and
                             // the answer carry the same data address.
                             state->deps.session.setAvatar(avatar.value());
                             done(Json{{"avatar", avatar.value()}});
                         });
                 });
}

} // namespace

void registerSettingsCommands(bridge::CommandRegistry& registry, SettingsDeps deps) {
    // One state for every handler below; each lambda keeps a shared copy of it.
    auto state = std::make_shared<SettingsState>(std::move(deps));

    // A held backup belongs to the page that chose it.
    registry.onPageReloaded([state](std::uint64_t) { state->restore.drop(); });

    registry.async("settings.chooseAvatar",
                   [state](const NoArgs&, Completion<Json> done) { chooseAvatar(state, std::move(done)); });

    registry.async("settings.backup", [state](const NoArgs&, Completion<Json> done) {
        state->backups.backup([done](storage::Result<ss::BackupOutcome> outcome) {
            if (!outcome.ok()) return done.fail(outcome.error());
            done(Json{{"saved", outcome.value().saved}, {"fileName", outcome.value().fileName}});
        });
    });

    registry.async("settings.chooseRestoreFile", [state](const NoArgs&, Completion<Json> done) {
        state->restore.chooseFile([done](storage::Result<std::optional<ss::RestoreFile>> chosen) {
            if (!chosen.ok()) return done.fail(chosen.error());
            done(Json{{"file", restoreFileJson(chosen.value())}});
        });
    });

    registry.async("settings.restore", [state](const RestoreArgs& a, Completion<Json> done) {
        std::optional<std::string> passphrase;
        // An empty passphrase is passed as no passphrase, so a blank field and an absent one mean
        // the same.
        if (!a.passphrase.empty()) passphrase = a.passphrase;
        state->restore.restore(std::move(passphrase), [done](storage::Result<storage::Unit> restored) {
            if (!restored.ok()) return done.fail(restored.error());
            done(Json{{"restored", true}});
        });
    });

    // Same drop as on page reload; the void result answers {}.
    registry.sync("settings.cancelRestore", [state](const NoArgs&) { state->restore.drop(); });

    // Captures nothing: the strength depends on the typed text alone.
    registry.sync("settings.passwordStrength", [](const PasswordArgs& a) {
        const auto strength = account::passwordChangeStrength(a.password);
        return Json{{"lit", strength.lit}, {"label", strength.label}};
    });

    registry.async("settings.changePassword", [state](const ChangePasswordArgs& a, Completion<Json> done) {
        state->password.change(a.currentPassword, a.newPassword, a.confirmPassword,
                               [done](std::optional<std::string> error) {
                                   // A refused change still resolves, with {error}; only a success
                                   // answers {}, and this callback never rejects the call.
                                   done(error ? Json{{"error", *error}} : Json::object());
                               });
    });

    registry.sync("settings.pathLabel", [state](const NoArgs&) {
        return pathLabelJson(ss::pathLabelOf(savedLocation(state->deps.layer, state->deps.logger)));
    });

    // Read, relabel, save, answer: a save that throws escapes the handler and rejects the call, so
    // no answer is built.
    registry.sync("settings.setPathLabel", [state](const PathLabelArgs& a) {
        const auto location = ss::relabelled(savedLocation(state->deps.layer, state->deps.logger), a.text);
        state->deps.layer.locations().saveLocation(location);
        Json answer = pathLabelJson(ss::pathLabelOf(location));
        // The stored location is sent back beside the label fields, so the page holds exactly what
        // was saved.
        answer["location"] = storage::toJson(location);
        return answer;
    });
}

} // namespace quavel::app

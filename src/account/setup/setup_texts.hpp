/*
 * Holds the fixed texts that the setup flows hand to the page or write to the log, grouped by the
 * place they appear. Page texts are whole sentences. The log prefixes end in a colon because a
 * detail follows them.
 */
#pragma once
// The texts the setup flows hand to the page, word for word.
namespace quavel::account::setup::texts {

// Open panel.
inline constexpr const char* kNoDatabaseInFile =
    "That file does not contain a Quavel database yet. Pick a different file, or create a new database.";
inline constexpr const char* kNoFileSelected =
    "No file selected. Choose your quavel.sqlite file to continue \xE2\x80\x94 or, if this account has never had one, "
    "create a new database instead.";
// The prefix and suffix are meant to go on either side of a file name, making a single sentence.
inline constexpr const char* kAccessNotGrantedPrefix = "Access to ";
inline constexpr const char* kAccessNotGrantedSuffix =
    " was not granted. Allow it when your browser asks, or pick the file again.";
inline constexpr const char* kWrongLegacyPassphrase =
    "That passphrase did not unlock the file. Check it and try again.";
// This text also reads correctly between the two parts above, giving a complete sentence.
inline constexpr const char* kUnnamedDatabaseFile = "your database file";

// Open-error texts.
inline constexpr const char* kOwnedByAnotherAccount =
    "That database was created by a different Quavel account. Sign in with that account to open it, or create a new "
    "database for this one.";
inline constexpr const char* kReadRefused =
    "Quavel was not allowed to read that file. Pick it again and allow access when your browser asks.";
inline constexpr const char* kFileGone =
    "That file is no longer where it used to be. It may have been moved, renamed, or deleted.";
inline constexpr const char* kCouldNotOpen = "Could not open the database file.";

// Cloud panel and creation.
inline constexpr const char* kCloudEmpty = "Cloud database was empty or not found.";
inline constexpr const char* kCouldNotUnlockCloud = "Could not unlock cloud database.";
inline constexpr const char* kCouldNotCreate = "Could not create the database.";
inline constexpr const char* kCouldNotCreateCloud = "Could not create cloud database.";
inline constexpr const char* kImportFailed = "Import failed.";
// Unlike the other texts, this one starts lowercase and has no closing full stop.
inline constexpr const char* kNoFileDialogs = "file dialogs are not available";

// Profile defaults.
inline constexpr const char* kDefaultProfileName = "User";

// Legacy cloud data.
inline constexpr const char* kNotLoggedIn = "Not logged in \xE2\x80\x94 please log in first.";
inline constexpr const char* kCloudUnreachable = "Could not reach the Quavel cloud. Check your connection.";
inline constexpr const char* kSessionExpired = "Your session expired \xE2\x80\x94 please log in again.";

// Log lines.
inline constexpr const char* kLogSavedFallback = "[restoreSavedDatabase] Saved location failed, trying cloud fallback:";
inline constexpr const char* kLogSilentRestore = "[autoRestoreCloudDatabase] Silent restore not possible:";
inline constexpr const char* kLogBootFailed = "[DatabaseBoot] Restore failed:";
inline constexpr const char* kLogQuickCreate = "[QuickCreateCloud] error:";

} // namespace quavel::account::setup::texts

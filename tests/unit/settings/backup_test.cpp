// The backup download: its name from the UTC date, its bytes in the stored
// form, and the one failure line.
#include "settings_fixture.hpp"
#include "storage/settings/backup_file.hpp"
#include "support/local_time.hpp"

namespace quavel::settings::testing {
namespace {

// The zone the machine runs in must never move the date in the name.
struct ZoneGuard {
    explicit ZoneGuard(const char* tz) { quavel::testing::useTimeZone(tz); }
    ~ZoneGuard() { quavel::testing::useTimeZone("UTC"); }
};

TEST(BackupFileName, CarriesTheUtcDateWhateverTheLocalZone) {
    struct Case {
        const char* zone;
        int year, month, day, hour, minute; // local wall-clock time in `zone`
        const char* expected;
    };
    const Case cases[] = {
        // 23:30 in a zone behind UTC is already the next day in UTC.
        {"America/New_York", 2026, 3, 14, 23, 30, "quavel-backup-20260315.sqlite"},
        // Just after midnight in a zone ahead of UTC is still the day before.
        {"Asia/Tokyo", 2026, 1, 1, 0, 30, "quavel-backup-20251231.sqlite"},
        // New Year's Eve behind UTC: year, month and day all move on.
        {"America/Los_Angeles", 2025, 12, 31, 18, 0, "quavel-backup-20260101.sqlite"},
        {"UTC", 2024, 2, 29, 12, 0, "quavel-backup-20240229.sqlite"},
    };
    for (const Case& c : cases) {
        ZoneGuard zone(c.zone);
        const std::int64_t ms = quavel::testing::localMs(c.year, c.month, c.day, c.hour, c.minute);
        EXPECT_EQ(storage::settings::backupFileName(ms), c.expected) << c.zone;
    }
}

struct BackupTest : SettingsFixture {};

// With a key the backup is sealed as the storage place holds it; without
// any, it is the plain image.
struct BackupFormTest : SettingsFixture, ::testing::WithParamInterface<bool> {};

TEST_P(BackupFormTest, StoredFormIsWrittenWhereTheUserChose) {
    const bool withAccountKey = GetParam();
    if (!withAccountKey) server.unreachable.insert("/api/storage/key");
    openCurrentLedger(withAccountKey);
    ASSERT_EQ(core->storage().layer().hasLedgerKey(), withAccountKey);
    // An edit not saved yet belongs in the backup too.
    db().runStatement("UPDATE wallets SET name = 'Edited wallet'");

    const std::string chosen = documents("my backup.sqlite");
    dialogs.choose(chosen);
    const Answer answer = call("settings.backup");

    ASSERT_TRUE(answer.ok) << answer;
    EXPECT_EQ(answer.value, (Json{{"saved", true}, {"fileName", "my backup.sqlite"}}));
    const Bytes written = readFile(chosen);
    EXPECT_EQ(storage::isEncryptedLedgerFile(written), withAccountKey);
    EXPECT_EQ(walletInStoredFile(written, kAccountKey), "Edited wallet");
    // The pending change reached the storage place first.
    EXPECT_FALSE(db().isDirty());
    EXPECT_EQ(walletInStoredFile(readFile(savedPath()), kAccountKey), "Edited wallet");
    // Only the backup itself is left in the folder: no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "Documents"),
                            std::filesystem::directory_iterator()),
              1);
}

INSTANTIATE_TEST_SUITE_P(KeyInForce, BackupFormTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Sealed" : "Plain"; });

TEST_F(BackupTest, SaveDialogSuggestsTheUtcNameInTheDocumentsFolder) {
    // 1 700 000 000 000 ms is 22:13 on 14 November 2023 in UTC, already the
    // 15th on Kiritimati (UTC+14).
    ZoneGuard zone("Pacific/Kiritimati");
    openCurrentLedger();
    dialogs.cancel();
    const Answer answer = call("settings.backup");

    ASSERT_TRUE(answer.ok) << answer;
    EXPECT_EQ(answer.value, (Json{{"saved", false}, {"fileName", "quavel-backup-20231114.sqlite"}}));
    ASSERT_EQ(dialogs.requests.size(), 1u);
    const auto& request = dialogs.requests.front();
    EXPECT_EQ(request.kind, platform::FileDialogRequest::Kind::Save);
    EXPECT_EQ(request.suggestedName, "quavel-backup-20231114.sqlite");
    EXPECT_EQ(request.patterns, (std::vector<std::string>{"*.sqlite"}));
    EXPECT_EQ(request.startFolder, (dir.path() / "Documents").string());
    // A cancelled dialog writes nothing.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "Documents"));
}

TEST_F(BackupTest, EveryFailureShowsTheOneLineAndLogsItsCause) {
    const std::string failed = "Backup failed — the database is not open.";
    struct Case {
        const char* name;
        std::function<void(BackupTest&)> arrange;
        const char* loggedCause; // a prefix of the logged detail
    };
    const Case cases[] = {
        {"the chosen folder does not exist",
         [](BackupTest& t) { t.dialogs.choose(t.documents("missing/backup.sqlite")); }, "Could not"},
        {"the dialog could not be shown", [](BackupTest& t) { t.dialogs.fail("no display"); },
         "Could not open the file picker: no display"},
        // Last: it closes the ledger.
        {"no ledger open", [](BackupTest& t) { t.db().closeDatabase(); }, "Database is not open"},
    };
    openCurrentLedger();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logger.clear();
        c.arrange(*this);
        const Answer answer = call("settings.backup");
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.message(), failed);
        bool logged = false;
        for (const auto& entry : logger.entries())
            logged = logged || (entry.text == "[backup] failed" && entry.detail.rfind(c.loggedCause, 0) == 0);
        EXPECT_TRUE(logged);
        dialogs.answers.clear();
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "Documents"));
}

} // namespace
} // namespace quavel::settings::testing

// The local storage row's path label: what is shown and prefilled, and the
// location a new label stores (only the label changes).
#include "settings_fixture.hpp"

namespace quavel::settings::testing {
namespace {

// Signed in before each test. Locations are stored per user under "quavel_storage:" plus the user
// id, as JSON text.
struct PathLabelTest : SettingsFixture {
    void SetUp() override {
        SettingsFixture::SetUp();
        startSignedIn();
    }
    void saveLocation(const Json& location) {
        settings.set(std::string("quavel_storage:") + kUserId, location.dump());
    }
    // Builds a local-file location with its fixed label. Only the path and file name vary between
    // cases.
    static Json local(const std::string& path, const std::string& fileName) {
        return Json{{"providerId", "local"}, {"label", "Local file"}, {"path", path}, {"fileName", fileName}};
    }
};

// The expected rule is as follows. shown is the path, else the file name, else "quavel.sqlite".
// The badge is "Custom Path" only when the path is set and differs from the file name. editText is
// prefilled only in that custom case.
TEST_F(PathLabelTest, ShowsThePathTheFileNameOrTheDefault) {
    struct Case {
        const char* name;
        std::optional<Json> saved;
        Json expected;
    };
    const Case cases[] = {
        {"nothing saved", std::nullopt, Json{{"shown", "quavel.sqlite"}, {"badge", "Local"}, {"editText", ""}}},
        {"path is the file name", local("money.sqlite", "money.sqlite"),
         Json{{"shown", "money.sqlite"}, {"badge", "Local"}, {"editText", ""}}},
        {"a custom path", local("D:\\Drive\\money.sqlite", "money.sqlite"),
         Json{{"shown", "D:\\Drive\\money.sqlite"}, {"badge", "Custom Path"}, {"editText", "D:\\Drive\\money.sqlite"}}},
        {"no path", local("", "money.sqlite"), Json{{"shown", "money.sqlite"}, {"badge", "Local"}, {"editText", ""}}},
        {"neither", local("", ""), Json{{"shown", "quavel.sqlite"}, {"badge", "Local"}, {"editText", ""}}},
    };
    // Each case sets or removes the stored entry before reading, so no case sees the one before
    // it.
    for (const Case& c : cases) {
        if (c.saved)
            saveLocation(*c.saved);
        else
            settings.remove(std::string("quavel_storage:") + kUserId);
        const Answer answer = call("settings.pathLabel");
        ASSERT_TRUE(answer.ok) << answer;
        EXPECT_EQ(answer.value, c.expected) << c.name;
    }
}

// The text is trimmed of spaces and tabs. Empty or blank text falls back to the file name. With
// nothing saved, a local location with file name "quavel.sqlite" is built. Another provider keeps
// its id, label and file name; only its path changes.
TEST_F(PathLabelTest, SavingStoresOnlyTheNewLabel) {
    struct Case {
        const char* name;
        std::optional<Json> saved;
        const char* text;
        Json location;
        const char* badge;
    };
    const Case cases[] = {
        {"trimmed text", local("money.sqlite", "money.sqlite"), "  G:\\My Drive\\Finance\\money.sqlite \t",
         local("G:\\My Drive\\Finance\\money.sqlite", "money.sqlite"), "Custom Path"},
        {"empty text gives the file name", local("D:\\old\\money.sqlite", "money.sqlite"), "",
         local("money.sqlite", "money.sqlite"), "Local"},
        {"blank text gives the file name", local("D:\\old\\money.sqlite", "money.sqlite"), "   ",
         local("money.sqlite", "money.sqlite"), "Local"},
        {"nothing saved: the local file place", std::nullopt, "E:\\ledger",
         local("E:\\ledger", "quavel.sqlite"), "Custom Path"},
        {"nothing saved and no text", std::nullopt, "", local("quavel.sqlite", "quavel.sqlite"), "Local"},
        {"another place keeps its id and name",
         Json{{"providerId", "cloud_r2"}, {"label", "Quavel Cloud Sync"}, {"path", "x"}, {"fileName", "q.sqlite"}},
         "Shared", Json{{"providerId", "cloud_r2"}, {"label", "Quavel Cloud Sync"}, {"path", "Shared"}, {"fileName", "q.sqlite"}},
         "Custom Path"},
    };
    for (const Case& c : cases) {
        if (c.saved)
            saveLocation(*c.saved);
        else
            settings.remove(std::string("quavel_storage:") + kUserId);
        const Answer answer = call("settings.setPathLabel", Json{{"text", c.text}});
        ASSERT_TRUE(answer.ok) << c.name << ": " << answer;
        EXPECT_EQ(answer.value.value("location", Json()), c.location) << c.name;
        EXPECT_EQ(answer.value.value("badge", ""), c.badge) << c.name;
        // The label shown right after saving is the new path itself.
        EXPECT_EQ(answer.value.value("shown", ""), c.location["path"]) << c.name;
        // What is stored must equal the returned location. The separate read command must then
        // agree on the badge.
        EXPECT_EQ(savedLocation(), std::optional<Json>(c.location)) << c.name;
        EXPECT_EQ(call("settings.pathLabel").value.value("badge", ""), c.badge) << c.name;
    }
}

} // namespace
} // namespace quavel::settings::testing

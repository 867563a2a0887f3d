// The legacy per-table cloud data: the tables in order through the shared
// request function, the two answer forms, the column filter, one
// transaction per table with its own rollback, the exact failure texts, and
// the import panel's whole flow.
#include "account/setup/legacy_import.hpp"
#include "account/setup/setup_texts.hpp"
#include "ledger/db/database.hpp"
#include "setup_fixture.hpp"

namespace quavel::account::setup::testing {
namespace {

using storage::testing::readFile;

struct LegacyImportTest : SetupFixture {
    void SetUp() override {
        SetupFixture::SetUp();
        startSignedIn();
        // Each test gets a freshly created ledger to import into, so rows from an earlier test
        // never reach the counts or the queries.
        db().createDatabase();
    }

    // Runs the import with `token`; the counts, or the failure's text.
    std::variant<LegacyCounts, std::string> importWith(const std::string& token) {
        std::optional<storage::Result<LegacyCounts>> result;
        importLegacyCloudData(core->account().api, db(), token,
                              [&](storage::Result<LegacyCounts> r) { result.emplace(std::move(r)); });
        loop.runUntilIdle();
        // If the loop goes idle without the callback having run, "no answer" is returned, so a
        // hung import fails the test's text comparison instead of crashing.
        if (!result) return std::string("no answer");
        if (!result->ok()) return storage::errorMessage(result->error());
        return result->value();
    }
    // Flattens each row of `sql` into one string with values joined by "|", so whole tables
    // compare as plain string lists.
    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> out;
        for (const auto& row : db().queryAll(sql)) {
            std::string line;
            for (const auto& value : row.values())
                line += (line.empty() ? "" : "|") + value.toText();
            out.push_back(line);
        }
        return out;
    }
};

// Two wallets that leave out different columns: w-1 has no order, and w-2 has no currency or
// decimals.
const Json kWalletRows =
    Json::array({Json{{"wallet_pk", "w-1"}, {"name", "Cash"}, {"currency", "EUR"}, {"decimals", 0}},
                 Json{{"wallet_pk", "w-2"}, {"name", "Bank"}, {"order", 3}}});

// With no rows arranged, the fake server answers every table with none, so the import succeeds and
// each count in the result is zero.
TEST_F(LegacyImportTest, RequestsEveryTableInOrderWithTheBearerToken) {
    const auto result = importWith("token-7");

    ASSERT_TRUE(std::holds_alternative<LegacyCounts>(result)) << std::get<std::string>(result);
    const auto requests = http.requestsTo("/api/data/");
    // One request per table, in the order of kLegacyTables, all carrying the same token as a
    // bearer header and the same limit query.
    ASSERT_EQ(requests.size(), kLegacyTables.size());
    for (std::size_t i = 0; i < kLegacyTables.size(); ++i) {
        EXPECT_EQ(pathOf(requests[i].url), std::string("/api/data/") + kLegacyTables[i] + "?limit=10000");
        EXPECT_EQ(requests[i].method, "GET");
        EXPECT_EQ(requests[i].headers, (platform::HttpHeaders{{"Authorization", "Bearer token-7"}}));
    }
    for (const char* table : kLegacyTables)
        EXPECT_EQ(std::get<LegacyCounts>(result).at(table), 0u) << table;
}

TEST_F(LegacyImportTest, DataObjectAnswerImportsTheSameRowsAsABareArray) {
    const std::string query = "SELECT wallet_pk, name, currency, decimals, \"order\" FROM wallets ORDER BY wallet_pk";
    std::vector<std::vector<std::string>> imported;
    // The same rows go through as a bare array and wrapped in a "data" object, and both runs must
    // leave identical tables.
    for (const Json& body : {kWalletRows, Json{{"data", kWalletRows}}}) {
        // The database is recreated before each run so the second import starts from an empty
        // wallets table, like the first.
        db().createDatabase();
        server.legacy["wallets"] = {200, body.dump()};
        const auto result = importWith("token-7");
        ASSERT_TRUE(std::holds_alternative<LegacyCounts>(result)) << std::get<std::string>(result);
        EXPECT_EQ(std::get<LegacyCounts>(result).at("wallets"), 2u);
        imported.push_back(rows(query));
    }
    // Columns the answer left out still read back with values: w-2 gets USD and 2, and w-1 gets
    // order 0.
    EXPECT_EQ(imported[0], (std::vector<std::string>{"w-1|Cash|EUR|0|0", "w-2|Bank|USD|2|3"}));
    EXPECT_EQ(imported[1], imported[0]);
}

TEST_F(LegacyImportTest, AnswersWithoutRowsImportNothing) {
    // Unparsable text, an object without "data", a "data" that is an object rather than an array,
    // and JSON null all import zero rows without failing.
    for (const std::string body : {"not json", "{}", R"({"data":{"wallet_pk":"w-1"}})", "null"}) {
        server.legacy["wallets"] = {200, body};
        const auto result = importWith("token-7");
        ASSERT_TRUE(std::holds_alternative<LegacyCounts>(result)) << body;
        EXPECT_EQ(std::get<LegacyCounts>(result).at("wallets"), 0u) << body;
    }
}

TEST_F(LegacyImportTest, KeysThatAreNotColumnsAreIgnored) {
    // Only keys that name wallets columns are kept, so "balance" and the key made of quotes and
    // statement text are dropped. The later query still finds the table.
    server.legacy["wallets"] = {
        200,
        Json::array(
            {Json{{"wallet_pk", "w-1"}, {"name", "Cash"}, {"balance", 12}, {"name\" ) ; DROP TABLE wallets; --", "x"}},
             Json{{"nothing", "of ours"}}})
            .dump()};

    const auto result = importWith("token-7");

    ASSERT_TRUE(std::holds_alternative<LegacyCounts>(result)) << std::get<std::string>(result);
    EXPECT_EQ(std::get<LegacyCounts>(result).at("wallets"), 1u) << "a row without any column is skipped";
    EXPECT_EQ(rows("SELECT wallet_pk, name FROM wallets"), (std::vector<std::string>{"w-1|Cash"}));
}

TEST_F(LegacyImportTest, AFailingTableRollsBackOnlyItself) {
    server.legacy["wallets"] = {200, kWalletRows.dump()};
    // The second category has no category_pk, so its insert fails the NOT NULL rule after c-1 was
    // already inserted in the same transaction.
    server.legacy["categories"] = {
        200, Json::array({Json{{"category_pk", "c-1"}, {"name", "Food"}}, Json{{"name", "No key"}}}).dump()};

    const auto result = importWith("token-7");

    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_EQ(std::get<std::string>(result),
              "Failed to import \"categories\": NOT NULL constraint failed: categories.category_pk");
    // Wallets come before categories and were committed in their own transaction, so their two
    // rows survive. The categories transaction is rolled back, so even c-1 is gone.
    EXPECT_EQ(rows("SELECT count(*) FROM wallets"), (std::vector<std::string>{"2"}));
    EXPECT_EQ(rows("SELECT count(*) FROM categories"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(http.requestsTo("/api/data/transactions").size(), 0u) << "the import stops at the failing table";
    // SQLite refuses a BEGIN inside an open transaction, so this pair succeeds only if the failed
    // table's rollback ended its transaction.
    db().runStatement("BEGIN"); // no transaction was left open
    db().runStatement("COMMIT");
}

TEST_F(LegacyImportTest, FailureTexts) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string token;
        std::string message;
    };
    // No token fails before any request. A 401 and a 403 give the same session text. Any other
    // status names the table and the code.
    const std::vector<Case> cases{
        {"no token", [] {}, "", "Not logged in \xE2\x80\x94 please log in first."},
        {"not sent", [&] { server.unreachable.insert("/api/data/wallets"); }, "token-7",
         "Could not reach the Quavel cloud. Check your connection."},
        {"forbidden",
         [&] {
             server.legacy["wallets"] = {403, "{}"};
         },
         "token-7", "Your session expired \xE2\x80\x94 please log in again."},
        {"other status",
         [&] {
             // Budgets is not the first table, so the tables before it download first, and the
             // failure text names budgets with status 500.
             server.legacy["budgets"] = {500, "{}"};
         },
         "token-7", "Failed to download \"budgets\" (HTTP 500)."},
        {"session rejected",
         [&] {
             server.legacy["wallets"] = {401, "{}"};
         },
         "token-7", "Your session expired \xE2\x80\x94 please log in again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake server is replaced before each case so an earlier case's arrangement does not
        // leak in. The request log is kept, which is why a count is taken first.
        server = FakeAccountServer{};
        c.arrange();
        const std::size_t before = http.requestsTo("/api/data/").size();
        const auto result = importWith(c.token);
        ASSERT_TRUE(std::holds_alternative<std::string>(result));
        EXPECT_EQ(std::get<std::string>(result), c.message);
        if (c.token.empty()) {
            EXPECT_EQ(http.requestsTo("/api/data/").size(), before) << "nothing is asked without a token";
        }
    }
}

// No SetUp override here, so each test arranges the server's answers before calling startSignedIn
// itself.
struct ImportPanelTest : SetupFixture {};

TEST_F(ImportPanelTest, ImportFillsANewLocalLedgerAndAnswersTheCounts) {
    server.legacy["wallets"] = {200, kWalletRows.dump()};
    server.legacy["objectives"] = {
        200, Json{{"data", Json::array({Json{{"objective_pk", "o-1"}, {"name", "Bike"}}})}}.dump()};
    startSignedIn();
    dialogs.choose(dir.file("imported.sqlite"));

    // The typed name " Ann " is stored trimmed as "Ann", and the email comes from the signed-in
    // user rather than the arguments.
    const Answer answer = call("setup.importLegacy", Json{{"name", " Ann "}});

    EXPECT_TRUE(answer.ok) << answer;
    EXPECT_EQ(answer.value, (Json{{"counts",
                                   {{"wallets", 2},
                                    {"categories", 0},
                                    {"transactions", 0},
                                    {"budgets", 0},
                                    {"objectives", 1},
                                    {"associated_titles", 0},
                                    {"receipt_items", 0}}}}));
    // The chosen file is written sealed as part of a successful import.
    EXPECT_TRUE(storage::isEncryptedLedgerFile(readFile(dir.file("imported.sqlite"))));
    EXPECT_EQ(db().getMeta(ledger::kMetaProfileName), std::optional<std::string>("Ann"));
    EXPECT_EQ(db().getMeta(ledger::kMetaProfileEmail), std::optional<std::string>("ann@example.com"));
    EXPECT_EQ(savedLocation()->value("path", ""), dir.file("imported.sqlite"));
}

// The download of transactions fails after wallets were imported. The new ledger stays open with
// those rows, but no provider is installed, no place is saved and the file is never written.
TEST_F(ImportPanelTest, FailingTableLeavesTheNewLedgerOpenWithoutAPlace) {
    server.legacy["wallets"] = {200, kWalletRows.dump()};
    server.legacy["transactions"] = {502, "{}"};
    startSignedIn();
    dialogs.choose(dir.file("imported.sqlite"));

    const Answer answer = call("setup.importLegacy", Json{{"name", "Ann"}});

    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.message(), "Failed to download \"transactions\" (HTTP 502).");
    ASSERT_TRUE(db().isDatabaseOpen());
    EXPECT_EQ(db().queryAll("SELECT * FROM wallets").size(), 2u);
    EXPECT_EQ(core->storage().layer().getActiveProvider(), nullptr);
    EXPECT_FALSE(savedLocation());
    EXPECT_FALSE(std::filesystem::exists(dir.file("imported.sqlite")));
}

TEST_F(ImportPanelTest, PlaceLeftFromAnEarlierLedgerGetsNoneOfTheImport) {
    // Sign-out leaves the last place installed until another replaces it.
    auto earlier = std::make_shared<storage::testing::ManualProvider>();
    server.legacy["wallets"] = {200, kWalletRows.dump()};
    server.held.insert("/api/data/categories");
    startSignedIn();
    core->storage().layer().setActiveProvider(earlier);
    dialogs.choose(dir.file("imported.sqlite"));
    auto answer = std::make_shared<std::optional<Answer>>();
    // The answer is read through a shared optional because the download is held open and the
    // dispatch must not finish before the test lets it.
    dispatch("setup.importLegacy", Json{{"name", "Ann"}}, answer);
    loop.runUntilIdle();

    loop.advance(10000); // a slow download: longer than the autosave delay

    // The earlier provider receives no save while the import is still waiting on the held
    // categories request.
    EXPECT_EQ(earlier->saveCalls, 0);
    server.held.clear();
    // Answers the held request with no rows, so the import runs to completion. The earlier
    // provider must still have no saves afterward.
    http.respond(200, "[]");
    loop.runUntilIdle();
    ASSERT_TRUE(answer->has_value());
    EXPECT_TRUE((*answer)->ok) << **answer;
    EXPECT_EQ(earlier->saveCalls, 0);
}

} // namespace
} // namespace quavel::account::setup::testing

// The receipt and statement commands as the page calls them, with the account
// server played by a fake transport and time moved by hand.
#include "account/api_client.hpp"
#include "platform/key_value_store.hpp"
#include "platform/page_uploads.hpp"
#include "platform/secret_store.hpp"
#include "screens/entry/entry_commands.hpp"
#include "screens/receipts/receipt_commands.hpp"
#include "screens/statements/statement_commands.hpp"
#include "unit/account/account_fakes.hpp"
#include "unit/ledger/command_harness.hpp"
#include "unit/storage/storage_test_support.hpp"

#include <gtest/gtest.h>

#include <regex>

using namespace quavel;
using ledger::testing::Answer;
using nlohmann::json;

namespace {

// A 4 × 3 red PNG.
const std::string kPng(
    "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x03\x08\x02\x00"
    "\x00\x00\x3B\x96\x39\x91\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9C\x63\x38\xA3\xA4\x04\x47\x0C\x38\x39\x00\x00"
    "\xCE\x0C\xC1\x8D\xF7\x9B\x7D\x00\x00\x00\x00\x49\x45\x4E\x44\xAE\x42\x60\x82",
    73);
// This matches the pass-through row of the error-detail table, so the same text serves as both
// error and detail on timeout.
const std::string kTookTooLong = "Took too long to respond\xE2\x80\xA6 Please try again \xF0\x9F\x98\x93";
const std::string kNotAPhoto =
    "Receipt scanning needs an image file. Choose a JPEG, PNG, WebP, GIF, AVIF, HEIC, or HEIF photo.";

// The fields are declared in dependency order. Members are built top to bottom, so the HTTP
// client, secret store, settings, events and navigator must all exist before the API client that
// takes them. The page sink must exist before the navigator that points to it.
struct ScanningCommandsTest : ledger::testing::CommandFixture {
    platform::VirtualEventLoop loop;
    account::testing::FakeHttpClient http{loop};
    platform::MemorySecretStore secrets{loop};
    platform::MemoryKeyValueStore settings;
    account::AccountEvents events;
    account::testing::RecordingEventSink pageSink;
    account::PageNavigator navigator{&pageSink};
    account::ApiClient api{account::ApiConfig("https://api.example.test", "rt.example.test"),
                           http, secrets, settings, log, events, navigator};
    platform::PageUploads uploads;
    storage::testing::ScriptedDialogs dialogs{loop};
    storage::testing::TempDir folder;
    std::string view;
    // Counts session-expired signals, so a test can check that a rejected session signals exactly
    // once.
    int expired = 0;

    void SetUp() override {
        // The base setup runs first, because the registry, views, log and random source it
        // provides are used by the dependencies below.
        CommandFixture::SetUp();
        const screens::receipts::ScanningDeps deps{views, loop, api, uploads, &dialogs, random, folder.path()};
        screens::receipts::registerReceiptCommands(registry, deps);
        screens::statements::registerStatementCommands(registry, deps);
        screens::entry::registerEntryCommands(registry, views);
        view = open();
        events.sessionExpired.connect([this] { ++expired; });
        // The secret store works through the event loop, so the token is only in place after the
        // loop runs. API requests then carry it as a bearer token.
        secrets.store(account::kTokenKey, "tok-1", {});
        loop.runUntilIdle();
    }

    // Starts a call and runs the loop until it has nothing left to do.
    std::shared_ptr<Answer> start(const std::string& name, const json& args) {
        // The answer is shared with the reply callback, so the callback can still write to it
        // after this function returns. Its value stays null until a reply arrives, which the
        // timeout tests rely on.
        auto answer = std::make_shared<Answer>();
        registry.dispatch(name, args, bridge::Reply([answer](bool ok, const json& v) {
                              answer->ok = ok;
                              answer->value = v;
                          }));
        loop.runUntilIdle();
        return answer;
    }
    std::string hold(std::string name, std::string type, std::string bytes) {
        // The upload store answers with an optional key. It is dereferenced directly, because
        // every held test file is expected to be accepted.
        return *uploads.put({std::move(name), std::move(type), std::move(bytes)});
    }
    json scanArgs(const std::string& fileId) {
        // Each scan starts from a fresh form from entry.newForm, so results never carry over from
        // an earlier scan.
        return {{"viewId", view}, {"form", ok("entry.newForm", {{"viewId", view}})["form"]}, {"fileId", fileId}};
    }
    // The key of a default category: "Restaurants", "Salary"…
    std::string idOf(const std::string& name) {
        const json lists = ok("store.lists", {{"viewId", view}});
        for (const auto& c : lists["categories"])
            if (c["name"] == name) return c["id"];
        return "no " + name;
    }
    void writeFile(const std::string& name, const std::string& bytes) {
        // The file is written in binary mode so the image bytes reach the file unchanged.
        std::ofstream(folder.file(name), std::ios::binary) << bytes;
    }
};

TEST_F(ScanningCommandsTest, ChoosingAPhotoHoldsItAndRefusesOtherFiles) {
    writeFile("receipt.png", kPng);
    writeFile("statement.pdf", "%PDF-1.4");
    dialogs.choose(folder.file("receipt.png"));
    // A chosen image is held in the uploads store under an id. The command answers with that id
    // and name, and a null error.
    auto chosen = start("receipts.choosePhoto", {{"source", "camera"}});
    ASSERT_TRUE(chosen->ok) << chosen->value.dump();
    EXPECT_TRUE(chosen->value["error"].is_null());
    EXPECT_EQ(chosen->value["file"]["name"], "receipt.png");
    const auto* held = uploads.find(chosen->value["file"]["id"].get<std::string>());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->bytes, kPng);
    EXPECT_EQ(held->mimeType, "image/png");
    EXPECT_EQ(dialogs.requests.back().title, "Scan Receipt");
    const auto& patterns = dialogs.requests.back().patterns;
    // The file patterns list both lower- and upper-case extensions, so a dialog that matches case
    // still shows every photo.
    for (const char* pattern : {"*.heic", "*.HEIC", "*.jpeg", "*.JPEG"})
        EXPECT_NE(std::find(patterns.begin(), patterns.end(), pattern), patterns.end()) << pattern;

    dialogs.choose(folder.file("statement.pdf"));
    // A PDF is refused with the photo error. Nothing is held, so the file is null.
    EXPECT_EQ(start("receipts.choosePhoto", {{"source", "upload"}})->value,
              (json{{"file", nullptr}, {"error", kNotAPhoto}}));
    dialogs.cancel();
    // Cancelling the dialog is not an error: both fields are null.
    EXPECT_EQ(start("receipts.choosePhoto", {{"source", "upload"}})->value, (json{{"file", nullptr}, {"error", nullptr}}));

    // The statement chooser takes the PDF.
    dialogs.choose(folder.file("statement.pdf"));
    const auto statement = start("statements.chooseFile", json::object());
    EXPECT_EQ(statement->value["file"]["name"], "statement.pdf");
    EXPECT_EQ(uploads.find(statement->value["file"]["id"].get<std::string>())->mimeType, "application/pdf");
}

TEST_F(ScanningCommandsTest, AScanSendsTheShrunkPhotoAndFillsTheForm) {
    const auto scan = start("receipts.scan", scanArgs(hold("receipt.png", "image/png", kPng)));
    // Exactly one request must be waiting before any answer is given. The reply comes only after
    // respond.
    ASSERT_EQ(http.pending(), 1u);
    const auto& request = http.last();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "https://api.example.test/api/ai/parse-receipt");
    EXPECT_NE(std::find(request.headers.begin(), request.headers.end(),
                        std::pair<std::string, std::string>("Authorization", "Bearer tok-1")),
              request.headers.end());
    const auto body = json::parse(*request.body);
    EXPECT_EQ(body["mimeType"], "image/jpeg");
    // The held PNG is sent as JPEG. The base64 data must start with /9j/, which is how the opening
    // bytes of a JPEG file look in base64.
    EXPECT_EQ(body["fileData"].get<std::string>().rfind("data:image/jpeg;base64,/9j/", 0), 0u);
    EXPECT_TRUE(std::regex_match(body["operationId"].get<std::string>(),
                                 std::regex("receipt-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));

    http.respond(200, R"({"transaction": {"title": "Fogo", "amount": 80.5, "date": "2024-03-01", "type": "expense",
                          "category": "Steakhouse"}, "items": []})");
    loop.runUntilIdle();
    ASSERT_TRUE(scan->ok) << scan->value.dump();
    EXPECT_TRUE(scan->value["error"].is_null());
    EXPECT_EQ(scan->value["form"]["title"], "Fogo");
    EXPECT_EQ(scan->value["form"]["amount"], "80.5");
    EXPECT_EQ(scan->value["form"]["date"], "2024-03-01");
    // The Steakhouse category text picks the default Restaurants category, as in the form tests.
    EXPECT_EQ(scan->value["form"]["categoryId"], idOf("Restaurants"));
}

TEST_F(ScanningCommandsTest, ScanFailuresCarryTheErrorAndItsDetailLine) {
    // The same held file is scanned in every case below. A scan does not use up the upload.
    const std::string fileId = hold("receipt.png", "image/png", kPng);
    const std::string models =
        "We tried multiple AI models to scan this receipt, but could not parse the details cleanly.";
    const struct {
        const char* what;
        int status;
        const char* body;
        std::string error;
        std::string detail;
    } cases[] = {
        {"a server error", 500, R"({"error": "All attempts failed: HTTP 500"})", "All attempts failed: HTTP 500",
         models},
        {"an error status without JSON", 502, "<html>Bad gateway</html>", "Failed to parse receipt.",
         "Failed to parse receipt."},
        {"an error text of the server's", 429, R"({"error": "Monthly AI limit reached"})", "Monthly AI limit reached",
         "Monthly AI limit reached"},
    };
    for (const auto& c : cases) {
        const auto scan = start("receipts.scan", scanArgs(fileId));
        http.respond(c.status, c.body);
        loop.runUntilIdle();
        EXPECT_EQ(scan->value, (json{{"form", nullptr}, {"error", c.error}, {"detail", c.detail}})) << c.what;
    }

    const auto offline = start("receipts.scan", scanArgs(fileId));
    // A transport failure, rather than an HTTP status, is passed on as the error text.
    http.failNext("Could not connect to the server");
    loop.runUntilIdle();
    EXPECT_EQ(offline->value["error"], "Could not connect to the server");

    const auto pdf = start("receipts.scan", scanArgs(hold("receipt.pdf", "application/pdf", "%PDF-1.4")));
    EXPECT_EQ(pdf->value["error"], kNotAPhoto);
    const auto gone = start("receipts.scan", scanArgs("no-such-file"));
    EXPECT_EQ(gone->value["error"], "The receipt image could not be read.");
    // The three table cases and the offline scan each sent one request. The PDF and the unknown
    // file were refused before any request was made.
    EXPECT_EQ(http.count(), 4u); // neither of the last two asked the server

    EXPECT_EQ(ok("receipts.errorDetail", {{"error", ""}}),
              "We were unable to process this receipt. Try again with a clearer photo or enter it manually.");
}

TEST_F(ScanningCommandsTest, AScanEndsAfterFourMinutesWithoutAnAnswer) {
    const auto scan = start("receipts.scan", scanArgs(hold("receipt.png", "image/png", kPng)));
    // Four minutes is 240000 milliseconds. One millisecond short of that, no answer has been given
    // yet.
    loop.advance(239999);
    EXPECT_TRUE(scan->value.is_null());
    loop.advance(1);
    EXPECT_EQ(scan->value, (json{{"form", nullptr}, {"error", kTookTooLong}, {"detail", kTookTooLong}}));
    // The late answer changes nothing.
    http.respond(200, R"({"transaction": {"title": "Late"}})");
    loop.runUntilIdle();
    EXPECT_EQ(scan->value["error"], kTookTooLong);
}

TEST_F(ScanningCommandsTest, ASessionRejectedWhileScanningSignsOutAndShowsTheServersText) {
    const auto scan = start("receipts.scan", scanArgs(hold("receipt.png", "image/png", kPng)));
    http.respond(401, R"({"error": "Session expired"})");
    loop.runUntilIdle();
    EXPECT_EQ(scan->value["error"], "Session expired");
    EXPECT_EQ(expired, 1);
    // The token starts as "unread" so the check can tell a lookup that never ran apart from one
    // that found no token.
    std::optional<std::string> token = "unread";
    secrets.lookup(account::kTokenKey, [&](std::optional<std::string> v) { token = std::move(v); });
    loop.runUntilIdle();
    // A 401 while scanning clears the stored token, signals that the session expired, and still
    // shows the server's text.
    EXPECT_FALSE(token);
}

TEST_F(ScanningCommandsTest, AStatementIsReadReviewedAndImported) {
    // The upload has no MIME type. The upper-case .PDF extension alone makes it a PDF.
    const auto read = start("statements.read", {{"viewId", view}, {"fileId", hold("march.PDF", "", "%PDF-1.4")}});
    ASSERT_EQ(http.pending(), 1u);
    EXPECT_EQ(http.last().url, "https://api.example.test/api/ai/parse-statement");
    const auto body = json::parse(*http.last().body);
    EXPECT_EQ(body["mimeType"], "application/pdf");
    // "%PDF-1.4" is 8 bytes: two full 3-byte groups plus 2 bytes, so 12 base64 characters ending
    // in one '='.
    EXPECT_EQ(body["fileData"], "data:application/pdf;base64,JVBERi0xLjQ=");
    EXPECT_EQ(body["operationId"].get<std::string>().rfind("statement-", 0), 0u);
    http.respond(200, R"({"transactions": [
        {"date": "2025-03-05", "description": "Trader Joe's", "amount": 23.4, "type": "expense", "category": "Groceries"},
        {"date": "2025-03-06", "description": "Refund", "amount": 0, "type": "income", "category": ""}]})");
    loop.runUntilIdle();
    ASSERT_TRUE(read->ok) << read->value.dump();
    // The zero-amount refund row is dropped, so one row remains.
    ASSERT_EQ(read->value["rows"].size(), 1u);
    json rows = read->value["rows"];
    // The key joins the row index, date and amount: 0, 2025-03-05 and 23.4.
    EXPECT_EQ(rows[0]["key"], "0-2025-03-05-23.4");
    EXPECT_EQ(rows[0]["categoryId"], idOf("Groceries"));
    EXPECT_EQ(rows[0]["selected"], true);
    EXPECT_TRUE(rows[0]["dateProblem"].is_null());

    // The row is edited on the page side. Review and import must take the edited description, not
    // the parsed one.
    rows[0]["description"] = "Trader Joes";
    const auto review = ok("statements.review",
                           {{"viewId", view}, {"fileName", "march.PDF"}, {"rows", rows}, {"createdCategoryIds", {}}});
    EXPECT_EQ(review["foundText"], "1 found");
    EXPECT_EQ(review["importLabel"], "Import 1");
    EXPECT_EQ(review["rows"][0]["dateText"], "Mar 5, 25");
    // The income choices are just the default Salary category, with key and label.
    EXPECT_EQ(review["choices"]["income"], (json{{{"id", idOf("Salary")}, {"label", "Salary"}}}));

    EXPECT_EQ(ok("statements.parentChoices", {{"viewId", view}, {"type", "income"}})["note"], nullptr);
    const auto made = ok("statements.addCategory",
                         {{"viewId", view}, {"name", "Snacks"}, {"type", "expense"}, {"parentId", idOf("Groceries")}});
    ASSERT_TRUE(made["categoryId"].is_string());
    // The row is pointed at the newly added category before import, so the stored transaction must
    // carry the new key.
    rows[0]["categoryId"] = made["categoryId"];
    const auto imported = ok("statements.import", {{"viewId", view}, {"rows", rows}});
    EXPECT_EQ(imported, (json{{"imported", 1}, {"heading", "1 transactions imported"}, {"problem", nullptr}}));
    const auto stored = ok("store.transactions", {{"viewId", view}, {"limit", 1}})["items"];
    ASSERT_EQ(stored.size(), 1u);
    // The stored title is the edited description, so import used the edited rows.
    EXPECT_EQ(stored[0]["title"], "Trader Joes");
    EXPECT_EQ(stored[0]["date"], "2025-03-05");
    EXPECT_EQ(stored[0]["categoryId"], made["categoryId"]);
}

TEST_F(ScanningCommandsTest, StatementReadingFailuresAreTheUploadStateTexts) {
    const std::string pdf = hold("s.pdf", "application/pdf", "%PDF-1.4");
    const struct {
        const char* what;
        int status;
        const char* body;
        std::string error;
    } cases[] = {
        {"no usable rows", 200, R"({"transactions": [{"date": "2025-03-05", "description": "x", "amount": "9"}]})",
         "No transactions found in this file."},
        {"an unreadable success", 200, "not json", "No transactions found in this file."},
        {"a 500 from the fallback chain", 500, R"({"error": "AI_ALL_FALLBACKS_FAILED"})",
         "We were unable to extract statement transactions after trying multiple AI fallback models."},
        {"an error status without JSON", 503, "", "Failed to parse statement. Please check the file and try again."},
    };
    // Every failure answers with an empty rows array beside the error, never a missing rows field.
    for (const auto& c : cases) {
        const auto read = start("statements.read", {{"viewId", view}, {"fileId", pdf}});
        http.respond(c.status, c.body);
        loop.runUntilIdle();
        EXPECT_EQ(read->value, (json{{"rows", json::array()}, {"error", c.error}})) << c.what;
    }

    // A text file goes to the photo preparation and fails there, before any request.
    const auto sent = http.count();
    const auto text = start("statements.read", {{"viewId", view}, {"fileId", hold("notes.txt", "text/plain", "hello")}});
    // A statement that is not a PDF goes down the photo path. It fails there with the
    // image-preparation text.
    EXPECT_EQ(text->value["error"],
              "This receipt image could not be prepared. Choose a JPEG, PNG, WebP, GIF, AVIF, HEIC, or HEIF image.");
    EXPECT_EQ(http.count(), sent);

    // No answer at all still ends, after ten minutes.
    const auto slow = start("statements.read", {{"viewId", view}, {"fileId", pdf}});
    // The statement timeout is ten minutes, 600000 milliseconds. One millisecond short, there is
    // still no answer.
    loop.advance(10 * 60 * 1000 - 1);
    EXPECT_TRUE(slow->value.is_null());
    loop.advance(1);
    EXPECT_EQ(slow->value["error"], kTookTooLong);
}

} // namespace

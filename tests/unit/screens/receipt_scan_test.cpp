/*
 * Tests for the receipt-scanning helpers, from the error detail shown to the user, through the
 * request sent to the parser, to reading its answer. They also cover choosing a category, flagging
 * likely duplicates and filling the entry form. The helpers are checked on their own, with tables
 * of inputs and expected outputs. The form tests work through a store view on a freshly created
 * database, so they see the default categories.
 */
#include "screens/receipts/likely_duplicates.hpp"
#include "screens/receipts/parser_call.hpp"
#include "screens/receipts/receipt_answer.hpp"
#include "screens/receipts/scan_errors.hpp"
#include "unit/ledger/store_fixture.hpp"
#include "unit/screens/item_line_printing.hpp"

#include <gtest/gtest.h>

#include <regex>

using namespace quavel;
using namespace quavel::screens;
using namespace quavel::screens::receipts;
using ledger::Category;
using ledger::EntryType;
using nlohmann::json;

namespace {

// Each row pairs a raw error text with the detail line the user sees. Only the empty text gets the
// unable message. Texts with technical marks (model attempts, the fallback code, braces, HTTP
// statuses, JSON parser text) get the models message. Any other text is shown unchanged.
TEST(ScanErrorDetail, EmptyRawAndPlainErrors) {
    const std::string unable =
        "We were unable to process this receipt. Try again with a clearer photo or enter it manually.";
    const std::string models =
        "We tried multiple AI models to scan this receipt, but could not parse the details cleanly.";
    const struct {
        const char* error;
        std::string detail;
    } cases[] = {
        {"", unable},
        {"AI model attempts failed: gemini, gpt", models},
        {"AI_ALL_FALLBACKS_FAILED", models},
        {"Attempt 3 of 3 timed out", models},
        {R"({"code":13})", models},
        {"unbalanced }", models},
        {"Upstream said HTTP 500", models},
        {"500 Internal Server Error", models},
        {"Unexpected token < in JSON at position 0", models},
        {"Took too long to respond\xE2\x80\xA6 Please try again \xF0\x9F\x98\x93",
         "Took too long to respond\xE2\x80\xA6 Please try again \xF0\x9F\x98\x93"},
        {"Monthly AI limit reached", "Monthly AI limit reached"},
        // The marks are matched as written: "attempt" in lower case is a plain message.
        {"one attempt left", "one attempt left"},
    };
    // Streaming the raw error names the failing row, because the table holds many cases checked in
    // one loop.
    for (const auto& c : cases) EXPECT_EQ(scanErrorDetail(c.error), c.detail) << c.error;
}

// The id is the prefix plus a version-4 UUID. The regex pins the 4 that starts the third group and
// the 8, 9, a or b that starts the fourth. A second call must differ, so the id comes from the
// random source and not from a constant.
TEST(ParserRequest, OperationIdsAreRandomVersion4Uuids) {
    platform::OpenSslRandom random;
    const std::regex uuid("receipt-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    const auto first = operationId("receipt-", random);
    EXPECT_TRUE(std::regex_match(first, uuid)) << first;
    EXPECT_NE(first, operationId("receipt-", random));
}

// The rows cover every base64 padding case: 1 byte gives two '=', 2 bytes one '=', 3 bytes none,
// and 4 bytes wraps into a new group with two '='.
TEST(ParserRequest, DataUrlsAndTheJsonBody) {
    const struct {
        std::string bytes;
        const char* encoded;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
                 {std::string("\xFF\xFE\x00", 3), "//4A"}};
    for (const auto& c : cases)
        EXPECT_EQ(dataUrlOf("application/pdf", c.bytes), std::string("data:application/pdf;base64,") + c.encoded);
    // Comparing against a whole JSON object proves the body has exactly these three keys and no
    // others.
    const auto body = json::parse(parserRequestBody("data:image/jpeg;base64,Zm9v", "image/jpeg", "receipt-1"));
    EXPECT_EQ(body, (json{{"fileData", "data:image/jpeg;base64,Zm9v"},
                          {"mimeType", "image/jpeg"},
                          {"operationId", "receipt-1"}}));
}

TEST(ReceiptAnswer, ReadsTheTransactionObjectOrATopLevelOne) {
    const auto full = readReceiptAnswer(json::parse(R"({
        "transaction": {"title": "Costco", "amount": 42.5, "date": "03/15/2025", "time": "18:05",
                        "type": "expense", "notes": "weekly", "tax": 1.2, "category": "Groceries"},
        "items": [{"name": "Milk", "quantity": 1, "unit_price": 3.5, "total": 3.5}]})"));
    EXPECT_EQ(full.title, "Costco");
    EXPECT_EQ(full.amount, 42.5);
    EXPECT_EQ(full.date, "03/15/2025");
    EXPECT_EQ(full.type, EntryType::Expense);
    EXPECT_EQ(full.tax, 1.2);
    // Shipping is absent from the answer, so the optional stays empty rather than becoming zero.
    EXPECT_FALSE(full.shipping);
    ASSERT_EQ(full.items.size(), 1u);

    // No transaction object, but a title at the top: that is the transaction, without items.
    const auto flat = readReceiptAnswer(
        json::parse(R"({"title": "Cafe", "amount": 4, "items": [{"name": "Latte", "total": 4}]})"));
    EXPECT_EQ(flat.title, "Cafe");
    EXPECT_EQ(flat.amount, 4.0);
    // Items are read only beside a transaction object. A flat answer keeps its top-level
    // transaction fields and drops its items.
    EXPECT_TRUE(flat.items.empty());

    // Fields of the wrong kind count as absent; an unknown type is no type.
    const auto odd = readReceiptAnswer(json::parse(
        R"({"transaction": {"title": 7, "amount": "12.00", "type": "refund", "shipping": null}, "items": "none"})"));
    EXPECT_EQ(odd.title, "");
    EXPECT_FALSE(odd.amount);
    EXPECT_FALSE(odd.type);
    EXPECT_TRUE(odd.items.empty());
    // An answer that is not an object at all still reads, giving empty fields instead of throwing.
    EXPECT_EQ(readReceiptAnswer(json::array()).title, "");
}

// Builds a category with just the fields matching looks at. The type defaults to expense, so only
// the income case passes one.
Category category(std::string id, std::string name, EntryType type = EntryType::Expense) {
    Category c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.type = type;
    return c;
}

// The cases walk the matcher's order. It tries name matches in either direction, ignoring case,
// then restaurant-like or shop words. Next comes the learned rule for the title, and last the
// first category of the answer's type, expense when it has none.
TEST(ReceiptCategory, FirstMatchWinsInTheFourSteps) {
    const ledger::SharedList<Category> categories = {
        category("c1", "Restaurants"),          category("c2", "Groceries"),
        category("c3", "Transportation"),       category("c6", "Salary", EntryType::Income),
        category("c7", "Coffee Shops"),         category("c8", "Fast Food"),
    };
    // The learned rule knows one title only, so every other title falls past this step.
    const LearnedCategory learned = [](std::string_view title) -> std::optional<std::string> {
        if (title == "Uber") return "c3";
        return std::nullopt;
    };
    auto answer = [](std::string category, std::string title = "",
                     std::optional<EntryType> type = std::nullopt) {
        ReceiptAnswer a;
        a.category = std::move(category);
        a.title = std::move(title);
        a.type = type;
        return a;
    };
    const struct {
        const char* what;
        ReceiptAnswer answer;
        std::optional<std::string> id;
    } cases[] = {
        {"the category text inside a name, ignoring case", answer("GROCER"), "c2"},
        {"a name inside the category text", answer("Weekly groceries run"), "c2"},
        {"either type, in store order", answer("salary"), "c6"},
        {"Steakhouse names nothing: the first restaurant, food or dining category", answer("Steakhouse"), "c1"},
        {"a title with chim", answer("", "Churrascaria Chimichurri"), "c1"},
        {"a shop word: the first grocery category", answer("Supermarket"), "c2"},
        {"the learned rule for the title", answer("Rideshare", "Uber"), "c3"},
        {"the first category of the answer's type", answer("", "Paycheck", EntryType::Income), "c6"},
        {"expense when the answer has no type", answer("Hardware"), "c1"},
    };
    for (const auto& c : cases) EXPECT_EQ(matchReceiptCategory(c.answer, categories, learned), c.id) << c.what;

    // A restaurant-like text when no category says restaurant, food or dining goes on to the later steps.
    const ledger::SharedList<Category> plain = {category("t", "Travel"), category("p", "Pay", EntryType::Income)};
    // The restaurant step finds nothing here, so the learned rule for the title decides, and its
    // id c3 is returned.
    EXPECT_EQ(matchReceiptCategory(answer("Pizza", "Uber"), plain, learned), "c3");
    // With no learned title, the type step takes the list's first income category.
    EXPECT_EQ(matchReceiptCategory(answer("Pizza", "", EntryType::Income), plain, learned), "p");
    // An empty list and no learned title leave nothing to match, so the answer is no category.
    EXPECT_EQ(matchReceiptCategory(answer("Pizza"), {}, learned), std::nullopt);
}

// The result has one flag per entry, in entry order. An entry matches a stored transaction on the
// same date text and type with amounts no more than a cent apart.
TEST(LikelyDuplicates, SameDateTextTypeAndAmountWithinACent) {
    auto tx = [](const char* date, double amount, EntryType type) {
        ledger::Transaction t;
        t.date = date;
        t.amount = amount;
        t.type = type;
        return t;
    };
    const ledger::SharedList<ledger::Transaction> ledgerList = {tx("2025-03-15", 10.00, EntryType::Expense),
                                                                tx("2025-03-16", 99.99, EntryType::Income)};
    const std::vector<EntryFacts> entries = {
        {"2025-03-15", 10.00, EntryType::Expense}, // the same
        {"2025-03-15", 10.01, EntryType::Expense}, // a cent apart
        {"2025-03-15", 10.02, EntryType::Expense}, // two cents
        {"2025-03-15", 10.00, EntryType::Income},  // the other type
        {"03/15/2025", 10.00, EntryType::Expense}, // the date written otherwise
        {"2025-03-16", 99.985, EntryType::Income},
    };
    EXPECT_EQ(findLikelyDuplicates(ledgerList, entries), (std::vector<bool>{true, true, false, false, false, true}));
}

// Form tests run against a store view so the category steps see the default categories. The date
// 2024-03-05 is the fallback for answers whose date cannot be read.
struct ReceiptFormTest : ledger::testing::StoreFixture {
    std::unique_ptr<ledger::StoreView> view;
    const ledger::CalendarDate today{2024, 3, 5};
    void SetUp() override {
        // The database must exist before the view is made from it.
        db.createDatabase();
        view = makeView();
    }
    // The form is taken by value, so a test can pass a pre-filled form and see exactly what
    // filling replaces and what it keeps.
    entry::EntryForm filled(const std::string& answer, entry::EntryForm form = {}) {
        fillEntryForm(form, readReceiptAnswer(json::parse(answer)), *view, today);
        return form;
    }
    // The key of a default category: "Restaurants", "Salary"…
    std::string idOf(const std::string& name) const {
        for (const auto& c : view->categories())
            if (c.name == name) return c.id;
        // A missing name yields a text that matches no real key, so a test expecting that category
        // fails instead of matching an empty id.
        return "no " + name;
    }
};

TEST_F(ReceiptFormTest, FieldsFromTheAnswerAndTheOnesItLeavesAlone) {
    entry::EntryForm before;
    before.title = "typed";
    before.notes = "mine";
    before.time = "09:00";
    before.shipping = "5";
    before.tax = "2";
    before.discount = "1";
    // The date comes as words and must come back as YYYY-MM-DD. The answer has no time, notes,
    // shipping or tax, which shows how absent fields are handled.
    const auto form = filled(R"({"transaction": {"title": "Corner Cafe", "amount": 12.5, "date": "March 7, 2024",
                                                 "type": "income", "discount": 0.25}})",
                             before);
    EXPECT_EQ(form.title, "Corner Cafe");
    EXPECT_EQ(form.amount, "12.5");
    EXPECT_EQ(form.date, "2024-03-07");
    EXPECT_EQ(form.type, "income");
    // Time and notes are absent from the answer, so the typed values survive.
    EXPECT_EQ(form.time, "09:00");
    EXPECT_EQ(form.notes, "mine");
    // Shipping, tax and discount are always replaced: empty when the answer has none.
    EXPECT_EQ(form.shipping, "");
    EXPECT_EQ(form.tax, "");
    EXPECT_EQ(form.discount, "0.25");
    EXPECT_EQ(form.categoryId, idOf("Salary")); // "Corner Cafe" has no category text: the first income category

    // An unreadable date falls back to the fixture's today, 2024-03-05.
    EXPECT_EQ(filled(R"({"transaction": {"amount": 40, "date": "not a date"}})").date, "2024-03-05");
    // A whole amount is written without decimals: 40, not 40.0.
    EXPECT_EQ(filled(R"({"transaction": {"amount": 40}})").amount, "40");
}

TEST_F(ReceiptFormTest, SteakhouseGoesToTheDefaultRestaurants) {
    EXPECT_EQ(filled(R"({"transaction": {"title": "Fogo", "category": "Steakhouse"}})").categoryId, idOf("Restaurants"));
}

TEST_F(ReceiptFormTest, ItemsAreMergedAndAnAnswerWithoutItemsLeavesTheEditorEmpty) {
    const auto merged = filled(R"({"transaction": {"title": "Costco", "amount": 8},
        "items": [{"name": "Paper towels", "quantity": 1, "unit_price": 10.00, "total": 10.00},
                  {"name": "INSTANT SAVINGS", "quantity": 1, "unit_price": -2.00, "total": -2.00}]})");
    // The negative savings line is folded into the item before it, so 10.00 and -2.00 become one
    // paper-towel line at 8.00 unit price and total.
    EXPECT_EQ(merged.items, (std::vector<ItemLine>{{"Paper towels", 1, 8.00, 8.00}}));
    EXPECT_TRUE(filled(R"({"transaction": {"title": "Costco", "amount": 8}})").items.empty());
}

// A transaction is stored on 2025-03-15 for 42.50. Each answer then differs from it in one way:
// date text or type.
TEST_F(ReceiptFormTest, PossibleDuplicateOnTheDateAsSentSameAmountAndType) {
    auto stored = tx("Costco", 42.50);
    stored.date = "2025-03-15";
    view->addTransaction(stored);
    auto answer = [](const char* date, const char* type) {
        return std::string(R"({"transaction": {"title": "Costco", "amount": 42.5, "date": ")") + date +
               R"(", "type": ")" + type + R"("}})";
    };
    EXPECT_TRUE(filled(answer("2025-03-15", "expense")).possibleDuplicate);
    EXPECT_FALSE(filled(answer("2025-03-15", "income")).possibleDuplicate);
    // The text as the server sent it is compared, before normalising.
    const auto other = filled(answer("2025/03/15", "expense"));
    EXPECT_EQ(other.date, "2025-03-15");
    EXPECT_FALSE(other.possibleDuplicate);
    // A flag left from an earlier scan is cleared when this answer is no duplicate.
    entry::EntryForm flagged;
    flagged.possibleDuplicate = true;
    EXPECT_FALSE(filled(R"({"transaction": {"title": "Costco", "amount": 42.5}})", flagged).possibleDuplicate);
}

} // namespace

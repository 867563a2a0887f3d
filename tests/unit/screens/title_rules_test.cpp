// Learning and matching title rules: the store's rules as the categories
// screens rely on them, and the entry form's suggestion built on them.
#include "ledger/store/text.hpp"
#include "screens/categories/category_suggestion.hpp"
#include "unit/ledger/store_fixture.hpp"

#include <gtest/gtest.h>

using namespace quavel::ledger;
using quavel::ledger::testing::StoreFixture;
using quavel::screens::categories::suggestCategory;

namespace {

using TitleRulesTest = StoreFixture;

// Two titles that differ only in letter case share one rule. The second addition moves the rule to
// bills, while the stored title stays as it was first learned.
TEST_F(TitleRulesTest, TheLatestCategoryUsedWithATitleWins) {
    db.createDatabase();
    auto view = makeView();
    view->addTransaction(tx("Netflix", 15, EntryType::Expense, "entertainment"));
    // The clock moves between the additions, so the second one is the later.
    clock.advance(1);
    view->addTransaction(tx("NETFLIX", 15, EntryType::Expense, "bills"));
    ASSERT_EQ(view->assocTitles().size(), 1u);
    EXPECT_EQ(view->assocTitles()[0].title, "Netflix") << "the rule keeps the title it learned";
    EXPECT_EQ(view->assocTitles()[0].categoryId, "bills");
    EXPECT_EQ(view->getCategoryForTitle("netflix"), "bills");
    EXPECT_EQ(suggestCategory(*view, "netflix", ""), "bills");

    // refresh rereads the store, so the lookup after it comes from the saved rule, not from the
    // view's memory.
    view->refresh();
    EXPECT_EQ(view->getCategoryForTitle("netflix"), "bills") << "the move reached the ledger";
}

// Rules are inserted straight into associated_titles. is_exact_match 1 makes "Uber" match only
// with the same letter case.
TEST_F(TitleRulesTest, ExactRulesMatchLetterCaseAndRulesAreWalkedInListOrder) {
    db.createDatabase();
    db.runStatement("INSERT INTO associated_titles (associated_title_pk, category_fk, title, is_exact_match) VALUES "
                    "('r1', 'rides', 'Uber', 1)");
    auto view = makeView();
    EXPECT_EQ(view->getCategoryForTitle("Uber"), "rides");
    EXPECT_FALSE(view->getCategoryForTitle("uber")) << "an exact rule";

    // Learning ignores exactness: "uber" finds the exact rule and moves it.
    view->addTransaction(tx("uber", 9, EntryType::Expense, "taxi"));
    ASSERT_EQ(view->assocTitles().size(), 1u);
    EXPECT_EQ(view->getCategoryForTitle("Uber"), "taxi");

    // r2 is exact and comes before r3, which ignores case. Both name the same words, so list order
    // decides between them.
    db.runStatement("INSERT INTO associated_titles (associated_title_pk, category_fk, title, is_exact_match) VALUES "
                    "('r2', 'food', 'Uber Eats', 1), ('r3', 'delivery', 'uber eats', 0)");
    // The view is refreshed so that it sees the two rows inserted after it was made.
    view->refresh();
    struct Case {
        const char* title;
        std::optional<std::string> category;
    };
    const Case cases[] = {
        {"Uber Eats", "food"},        // the exact rule comes first
        {"UBER EATS", "delivery"},    // then the learned one
        {"uber eats ", std::nullopt}, // no trimming
        {"Uber", "taxi"},
        {"Ube", std::nullopt}, // no partial matching
    };
    for (const auto& c : cases) EXPECT_EQ(view->getCategoryForTitle(c.title), c.category) << '"' << c.title << '"';
}

// Titles are learned as typed. "Spotify " therefore gets a second rule, and lookups with or
// without the trailing blank find different categories, each still ignoring letter case.
TEST_F(TitleRulesTest, ATrailingBlankMakesAnotherTitle) {
    db.createDatabase();
    auto view = makeView();
    view->addTransaction(tx("Spotify", 10, EntryType::Expense, "music"));
    EXPECT_FALSE(view->getCategoryForTitle("Spotify "));
    clock.advance(1);
    view->addTransaction(tx("Spotify ", 10, EntryType::Expense, "podcasts"));
    ASSERT_EQ(view->assocTitles().size(), 2u) << "learned as typed, untrimmed";
    EXPECT_EQ(view->assocTitles()[1].title, "Spotify ");
    EXPECT_EQ(view->getCategoryForTitle("Spotify"), "music");
    EXPECT_EQ(view->getCategoryForTitle("spotify "), "podcasts");
}

// Each new rule's order is its position in the list: 0, 1 and 2 for Rent, Gas and Water, added in
// that order.
TEST_F(TitleRulesTest, NewRulesArePlacedAfterTheOthersAndBlankTitlesTeachNothing) {
    db.createDatabase();
    auto view = makeView();
    const char* titles[] = {"Rent", "Gas", "Water"};
    for (const char* title : titles) {
        view->addTransaction(tx(title, 1, EntryType::Expense, "bills"));
        clock.advance(1);
    }
    ASSERT_EQ(view->assocTitles().size(), 3u);
    // The index is cast because order is compared as an int.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(view->assocTitles()[static_cast<std::size_t>(i)].order, i);

    // Blank however it is written: no-break, ideographic and ordinary spaces.
    view->addTransaction(tx("\u00A0\u3000 \t", 1, EntryType::Expense, "bills"));
    view->addTransaction(tx("Deposit", 1, EntryType::Expense, "")); // no category, like a goal deposit
    // Neither the blank title nor the empty category added a rule, in the view or in the table.
    EXPECT_EQ(view->assocTitles().size(), 3u);
    EXPECT_EQ(count("associated_titles"), 3u);
}

// suggestCategory answers only when the title has two or more characters and no category is chosen
// yet. A rule must also match the whole title, ignoring letter case.
TEST_F(TitleRulesTest, TheFormAsksOnlyFromTwoCharactersAndWithoutAChoice) {
    db.createDatabase();
    auto view = makeView();
    view->addTransaction(tx("coffee", 3, EntryType::Expense, "cafe"));
    clock.advance(1);
    view->addTransaction(tx("\U0001F355", 9, EntryType::Expense, "pizza"));
    clock.advance(1);
    view->addTransaction(tx("TV", 9, EntryType::Expense, "fun"));
    EXPECT_EQ(suggestCategory(*view, "Coffee", ""), "cafe");
    // "Coffe" is a prefix of a learned title, which is not enough.
    EXPECT_FALSE(suggestCategory(*view, "Coffe", ""));
    EXPECT_FALSE(suggestCategory(*view, "Coffee", "groceries")) << "a chosen category stays";
    // The emoji is four bytes of UTF-8 but one character, so it is too short. "TV", at two
    // characters, is enough.
    EXPECT_FALSE(suggestCategory(*view, "\U0001F355", "")) << "one character, however many bytes";
    EXPECT_EQ(suggestCategory(*view, "tv", ""), "fun");
}

// ASCII control blanks and several Unicode spaces are trimmed from both ends. A zero-width space
// and an invalid byte are kept.
TEST(TrimWhitespace, TrimsWhatThePagesTrimDoes) {
    struct Case {
        const char* text;
        const char* trimmed;
    };
    const Case cases[] = {
        {"", ""},
        {"  a b  ", "a b"},
        {"\t\r\n\v\fx", "x"},
        {"\u00A0Caf\u00E9\u3000", "Caf\u00E9"},
        {"\u2028\u2029\u202F\u205F\uFEFFx\u2003", "x"},
        {"\u200Bx", "\u200Bx"}, // a zero-width space is not white space
        {" \xFF ", "\xFF"},     // a stray byte is kept
    };
    for (const auto& c : cases) EXPECT_EQ(trimWhitespace(c.text), c.trimmed) << '"' << c.text << '"';
    // isBlank is true only when every character is a blank of this same kind; one dot makes it
    // false.
    EXPECT_TRUE(isBlank("\u00A0 \u3000"));
    EXPECT_FALSE(isBlank("\u00A0.\u3000"));
}

} // namespace

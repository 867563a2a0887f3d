/*
 * Tests the categories page, the category picker and the category dialogs. The pure tests use a
 * fixed tree holding main categories, subcategories, orphans whose parent is missing or of the
 * other type, a category nested under a subcategory and one with an empty parent id. The store
 * tests work through views on a fixture database that holds six categories from the start. They
 * check how new, edited and deleted categories reach the store and other views, and what happens
 * to the transactions and associated titles that use them.
 */
#include "screens/categories/categories_page.hpp"
#include "screens/categories/category_dialogs.hpp"
#include "screens/categories/category_picker.hpp"
#include "unit/ledger/store_fixture.hpp"

#include <gtest/gtest.h>

using namespace quavel::ledger;
using namespace quavel::screens::categories;
using quavel::ledger::testing::StoreFixture;

namespace {

// Builds a category. A parent id makes it a subcategory; the tree below shows that an empty parent
// id still counts as a main category.
Category category(std::string id, std::string name, EntryType type = EntryType::Expense,
                  std::optional<std::string> parent = std::nullopt) {
    Category c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.type = type;
    c.parentId = std::move(parent);
    return c;
}

// A transaction with only a category and a paid flag, which is enough for counting.
Transaction in(std::string categoryId, bool paid = true) {
    Transaction t;
    t.categoryId = std::move(categoryId);
    t.paid = paid;
    return t;
}

// Every place a category can take in the tree.
const std::vector<Category>& tree() {
    // Built once and shared by every test. Food gets an emoji icon and a colour without '#', and
    // home gets a named icon rather than an emoji.
    static const std::vector<Category> kTree = [] {
        std::vector<Category> t = {
            category("food", "Food"),
            category("salary", "Salary", EntryType::Income),
            category("groceries", "Groceries", EntryType::Expense, "food"),
            category("home", "home"),
            category("lost", "Lost", EntryType::Expense, "gone"),            // orphan: no such parent
            category("bonus", "Bonus", EntryType::Income, "food"),           // orphan: parent of the other type
            category("organic", "Organic", EntryType::Expense, "groceries"), // nested under a subcategory
            category("dining", "Dining", EntryType::Expense, "food"),
            category("blank", "Blank parent", EntryType::Expense, std::string()), // empty parent: a main category
        };
        t[0].icon = "\U0001F355";
        t[0].color = "EF4444";
        t[3].icon = "Utensils";
        return t;
    }();
    return kTree;
}

TEST(CategoriesPage, SectionsCardsAndCountsIncludingSubcategories) {
    // Food gets its own 1, plus 2 from groceries (one of them pending), plus 1 from dining, which
    // makes 4. organic sits under a subcategory and lost under a missing parent, so neither adds
    // to Food, and the deleted and empty ids count nowhere.
    const quavel::ledger::SharedList<Transaction> transactions = {in("food"),   in("groceries"), in("groceries", false),
                                                  in("dining"), in("organic"),   in("lost"),
                                                  in("salary"), in("deleted"),   in("")};
    const CategoriesPage page = categoriesPage(tree(), transactions);
    ASSERT_EQ(page.sections.size(), 2u);
    const CategorySection& expense = page.sections[0];
    EXPECT_EQ(expense.type, "expense");
    EXPECT_EQ(expense.label, "Expense");
    // The three expense cards are Food, home and Blank parent. Groceries and dining appear inside
    // Food, while lost, organic and bonus get no card.
    ASSERT_EQ(expense.cards.size(), 3u);

    const CategoryCard& food = expense.cards[0];
    EXPECT_EQ(food.category.name, "Food");
    EXPECT_EQ(food.category.transactionCount, 4) << "its own, its subcategories' (pending too); not the nested one's";
    // The summary joins the count and the subcategory count with a middle dot. Singular or plural
    // follows the number, as "1 transaction" shows.
    EXPECT_EQ(food.summary, "4 transactions \u00B7 2 subcategories");
    EXPECT_TRUE(food.category.iconIsEmoji);
    EXPECT_EQ(food.category.color, "#EF4444");
    ASSERT_EQ(food.subcategories.size(), 2u);
    EXPECT_EQ(food.subcategories[0].id, "groceries");
    EXPECT_EQ(food.subcategories[0].countText, "2 transactions");
    EXPECT_EQ(food.subcategories[1].id, "dining");
    EXPECT_EQ(food.subcategories[1].countText, "1 transaction");

    const CategoryCard& home = expense.cards[1];
    EXPECT_FALSE(home.category.iconIsEmoji);
    // With no emoji icon the card shows the first character of the name with its case kept, so
    // "home" gives "h".
    EXPECT_EQ(home.category.initial, "h");
    EXPECT_EQ(home.summary, "0 transactions");
    EXPECT_EQ(expense.cards[2].category.id, "blank");

    const CategorySection& income = page.sections[1];
    EXPECT_EQ(income.label, "Income");
    // Income shows only Salary, because Bonus names an expense category as its parent.
    ASSERT_EQ(income.cards.size(), 1u) << "the cross-type orphan is not shown";
    EXPECT_EQ(income.cards[0].summary, "1 transaction");

    // The page converts to JSON, with keys that match the members read above.
    const auto json = nlohmann::json(page);
    EXPECT_EQ(json["sections"][0]["cards"][0]["subcategoryCount"], 2);
    EXPECT_EQ(json["sections"][0]["cards"][0]["category"]["transactionCount"], 4);
}

TEST(CategoriesPage, ATypeWithoutMainCategoriesHasNoSection) {
    const std::vector<Category> onlyIncome = {category("s", "Salary", EntryType::Income),
                                              category("x", "Stray", EntryType::Expense, "s")};
    // Stray's parent is an income category, so expense has no main category and no section.
    // Salary's card does not count Stray as a subcategory.
    const CategoriesPage page = categoriesPage(onlyIncome, {});
    ASSERT_EQ(page.sections.size(), 1u);
    EXPECT_EQ(page.sections[0].type, "income");
    EXPECT_EQ(page.sections[0].cards[0].subcategoryCount, 0);
    EXPECT_EQ(page.sections[0].cards[0].category.initial, "S");
}

TEST(CategoryPicker, ListsMainsWithTheirSubcategoriesThenTheOrphans) {
    const CategoryPicker picker = categoryPicker(tree(), {}, EntryType::Expense, "dining");
    std::vector<std::string> ids;
    for (const auto& e : picker.entries) ids.push_back(e.id + (e.subcategory ? " (sub)" : ""));
    // Each main category of the type comes first, followed by its subcategories, and orphans come
    // last. organic, two levels deep, is left out.
    EXPECT_EQ(ids, (std::vector<std::string>{"food", "groceries (sub)", "dining (sub)", "home", "blank", "lost"}));
    EXPECT_TRUE(picker.entries[2].selected);
    EXPECT_FALSE(picker.entries[0].selected);
    EXPECT_TRUE(picker.hasSelection);
    // The button shows the name of the selected entry, and only that entry is marked selected.
    EXPECT_EQ(picker.buttonLabel, "Dining");
    EXPECT_TRUE(picker.selection.subcategory);

    const CategoryPicker income = categoryPicker(tree(), {}, EntryType::Income, "");
    ASSERT_EQ(income.entries.size(), 2u);
    // bonus hangs under an expense parent, so for income it is listed as an orphan after Salary.
    EXPECT_EQ(income.entries[1].id, "bonus") << "an orphan of its own type";
    EXPECT_FALSE(income.hasSelection);
    EXPECT_EQ(income.buttonLabel, "Select Category");

    // A selected id of the other type, or one not in the list, selects nothing and leaves the
    // placeholder label.
    EXPECT_EQ(categoryPicker(tree(), {}, EntryType::Income, "food").buttonLabel, "Select Category")
        << "a category of the other type";
    EXPECT_EQ(categoryPicker(tree(), {}, EntryType::Expense, "deleted").buttonLabel, "Select Category");
}

using CategoryStoreTest = StoreFixture;

TEST_F(CategoryStoreTest, TheQuickDialogsCategoryIsOfferedBeforeTheFormsViewReloads) {
    db.createDatabase();
    auto form = makeView();
    // Two views on one database: the quick dialog writes through one while the other stands for a
    // form that has not reloaded yet.
    auto dialogView = makeView();

    const QuickCategoryDialog dialog = quickCategoryDialog(EntryType::Income);
    EXPECT_EQ(dialog.title, "New Category");
    EXPECT_EQ(dialog.subtitle, "Income Category");
    EXPECT_EQ(quickCategoryDialog(EntryType::Expense).subtitle, "Expense Category");
    EXPECT_EQ(dialog.fields.icon, "\U0001F3F7\uFE0F");
    EXPECT_EQ(dialog.fields.color, "#00D1A0");

    CategoryFields entered = dialog.fields;
    entered.name = " ";
    // The second argument says whether a save is running; a name of only whitespace is refused in
    // any case.
    EXPECT_FALSE(canCreateQuickCategory(entered, false));
    EXPECT_FALSE(createQuickCategory(*dialogView, entered, EntryType::Income));
    entered.name = " Tips ";
    EXPECT_TRUE(canCreateQuickCategory(entered, false));
    EXPECT_FALSE(canCreateQuickCategory(entered, true)) << "not while a save runs";
    // The type in the fields is ignored, and the type passed to createQuickCategory decides.
    entered.type = "expense"; // the picker's type wins
    const auto created = createQuickCategory(*dialogView, entered, EntryType::Income);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->name, "Tips");
    EXPECT_EQ(created->type, EntryType::Income);
    EXPECT_FALSE(created->parentId);
    // The database now holds 7 categories: the six it starts with plus Tips.
    EXPECT_EQ(count("categories"), 7u);

    EXPECT_EQ(form->categories().size(), 6u) << "the form's own view has not reloaded";
    // Passing the created category as an extra list lets the picker show and select it before the
    // form's view reloads. It is listed at the end.
    const CategoryPicker picker = categoryPicker(form->categories(), {*created}, EntryType::Income, created->id);
    EXPECT_EQ(picker.buttonLabel, "Tips");
    EXPECT_EQ(picker.entries.back().id, created->id);

    form->refresh();
    const CategoryPicker reloaded = categoryPicker(form->categories(), {*created}, EntryType::Income, created->id);
    // After refresh the view lists Tips itself, and the picker still shows it once, so the extra
    // list does not add a duplicate.
    EXPECT_EQ(reloaded.entries.size(), picker.entries.size()) << "listed once after the reload";
}

TEST_F(CategoryStoreTest, NewCategoryAndSubcategoryDialogs) {
    db.createDatabase();
    auto view = makeView();
    const CategoryDialog fresh = newCategoryDialog(EntryType::Income);
    EXPECT_EQ(fresh.title, "New Category");
    EXPECT_TRUE(fresh.showTypeSwitch);
    // Fields go in the order name, type word, icon, colour.
    EXPECT_EQ(fresh.fields, (CategoryFields{"", "income", "\U0001F3F7\uFE0F", "#00D1A0"}));

    CategoryFields entered = fresh.fields;
    entered.name = "\t";
    // A tab alone counts as blank, so the save returns an empty id and adds nothing.
    EXPECT_FALSE(canSaveCategory(entered));
    EXPECT_EQ(saveCategoryDialog(*view, fresh, entered).categoryId, "");
    EXPECT_EQ(view->categories().size(), 6u);

    entered = {"  Side gigs ", "income", "\U0001F4B8", "#8B5CF6"};
    const CategorySaveResult added = saveCategoryDialog(*view, fresh, entered);
    ASSERT_FALSE(added.categoryId.empty());
    // After an add the fields reset to the defaults but keep the type the dialog was opened with.
    EXPECT_EQ(added.fields, (CategoryFields{"", "income", "\U0001F3F7\uFE0F", "#00D1A0"})) << "reset, type kept";
    const Category gigs = view->categories().back();
    EXPECT_EQ(gigs.name, "Side gigs");
    EXPECT_EQ(gigs.type, EntryType::Income);
    EXPECT_EQ(gigs.color, "#8B5CF6");

    // A subcategory dialog opens under a main category with the parent's colour and no type
    // switch.
    const auto sub = newSubcategoryDialog(view->categories(), gigs.id);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->title, "New Subcategory");
    EXPECT_EQ(sub->subtitle, "Under: Side gigs");
    EXPECT_FALSE(sub->showTypeSwitch);
    EXPECT_EQ(sub->fields.color, "#8B5CF6") << "the parent's colour";
    clock.advance(1);
    // Whatever type the dialog is handed, a subcategory takes its parent's.
    const CategorySaveResult subAdded =
        saveCategoryDialog(*view, *sub, {"Tutoring", "expense", "\U0001F393", "#8B5CF6"});
    // The result names the parent to expand so that the new subcategory shows, and the fields
    // reset to the default colour.
    EXPECT_EQ(subAdded.expandCategoryId, gigs.id);
    EXPECT_EQ(subAdded.fields.color, "#00D1A0");
    const Category tutoring = view->categories().back();
    EXPECT_EQ(tutoring.id, subAdded.categoryId);
    EXPECT_EQ(tutoring.type, EntryType::Income);
    EXPECT_EQ(tutoring.parentId, gigs.id);
    // In SQL, the income column of the new row reads 1, taken from its income parent.
    EXPECT_EQ(db.queryOne("SELECT mainCategoryPk, income FROM categories WHERE category_pk = ?", {tutoring.id})
                  ->values()[1]
                  .integer(),
              1);

    // A subcategory cannot take subcategories of its own, and an unknown id opens no dialog.
    EXPECT_FALSE(newSubcategoryDialog(view->categories(), tutoring.id)) << "two levels only";
    EXPECT_FALSE(newSubcategoryDialog(view->categories(), "missing"));
}

TEST_F(CategoryStoreTest, EditingKeepsTheTreeWhole) {
    db.createDatabase();
    auto view = makeView();
    Category food = category("", "Food");
    food.color = "EF4444";
    food.icon = "Utensils";
    const std::string foodId = view->addCategory(food);
    clock.advance(1);
    const std::string fruitId = view->addCategory(category("", "Fruit", EntryType::Expense, foodId));

    const auto edit = editCategoryDialog(view->categories(), foodId);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->title, "Edit Category");
    EXPECT_TRUE(edit->showTypeSwitch);
    // The colour gains '#', the type reads as its lowercase word, and the named icon is kept with
    // iconIsEmoji false.
    EXPECT_EQ(edit->fields, (CategoryFields{"Food", "expense", "Utensils", "#EF4444"}));
    EXPECT_FALSE(edit->iconIsEmoji);
    const auto editSub = editCategoryDialog(view->categories(), fruitId);
    EXPECT_EQ(editSub->title, "Edit Subcategory");
    EXPECT_FALSE(editSub->showTypeSwitch);
    // A subcategory with no icon shows the default label emoji.
    EXPECT_EQ(editSub->fields.icon, "\U0001F3F7\uFE0F") << "no icon yet";

    // A subcategory keeps its type whatever the dialog sends.
    saveCategoryDialog(*view, *editSub, {" Fresh fruit", "income", "\U0001F34E", "#22C55E"});
    // Reads Fruit from the view again on each call, so each check sees the state after the latest
    // save.
    const auto fruit = [&] {
        return *std::find_if(view->categories().begin(), view->categories().end(),
                             [&](const Category& c) { return c.id == fruitId; });
    };
    EXPECT_EQ(fruit().name, "Fresh fruit");
    EXPECT_EQ(fruit().type, EntryType::Expense);
    EXPECT_EQ(fruit().parentId, foodId);

    // The main category turns income and its subcategory follows it.
    const CategorySaveResult saved = saveCategoryDialog(*view, *edit, {"Produce", "income", "\U0001F955", "#22C55E"});
    EXPECT_EQ(saved.categoryId, foodId);
    EXPECT_EQ(fruit().type, EntryType::Income);
    const CategoriesPage page = categoriesPage(*view);
    // The income section comes last, and Produce is its last card.
    const auto& incomeCards = page.sections.back().cards;
    ASSERT_EQ(incomeCards.back().category.name, "Produce");
    EXPECT_EQ(incomeCards.back().subcategoryCount, 1) << "still on the page under its parent";
    EXPECT_EQ(db.queryOne("SELECT income FROM categories WHERE category_pk = ?", {fruitId})->values()[0].integer(), 1);

    // An empty name is refused with no id and no change.
    EXPECT_TRUE(saveCategoryDialog(*view, *edit, {"", "income", "x", "#000000"}).categoryId.empty());
}

TEST_F(CategoryStoreTest, DeleteConfirmationsNameTheSubcategories) {
    const std::vector<Category> categories = {category("a", "Food"),
                                              category("b", "Bills"),
                                              category("c", "Car"),
                                              category("a1", "Groceries", EntryType::Expense, "a"),
                                              category("a2", "Dining", EntryType::Expense, "a"),
                                              category("c1", "Fuel", EntryType::Expense, "c")};
    struct Case {
        const char* id;
        const char* title;
        const char* message;
    };
    // A main category's message names how many subcategories go with it, in the singular for one.
    // A category without any, and a subcategory, get the shorter message, and the latter is titled
    // Delete Subcategory.
    const Case cases[] = {
        {"a", "Delete Category",
         "Delete \"Food\" and its 2 subcategories? All associated transactions will lose their category."},
        {"c", "Delete Category",
         "Delete \"Car\" and its 1 subcategory? All associated transactions will lose their category."},
        {"b", "Delete Category", "Delete \"Bills\"? Transactions using it will lose their category."},
        {"a1", "Delete Subcategory", "Delete \"Groceries\"? Transactions using it will lose their category."},
    };
    for (const auto& c : cases) {
        const auto confirm = deleteCategoryConfirmation(categories, c.id);
        ASSERT_TRUE(confirm) << c.id;
        EXPECT_EQ(confirm->title, c.title);
        EXPECT_EQ(confirm->message, c.message);
        EXPECT_EQ(confirm->confirmLabel, "Delete");
        EXPECT_TRUE(confirm->destructive);
    }
    EXPECT_FALSE(deleteCategoryConfirmation(categories, "zz"));
    // Subcategories come first, in list order, then the main category; a subcategory on its own
    // yields just itself.
    EXPECT_EQ(categoryDeletionOrder(categories, "a"), (std::vector<std::string>{"a1", "a2", "a"}));
    EXPECT_EQ(categoryDeletionOrder(categories, "a2"), (std::vector<std::string>{"a2"}));
}

TEST_F(CategoryStoreTest, DeletingAMainCategoryRemovesItsSubcategoriesAndTheirRules) {
    db.createDatabase();
    auto view = makeView();
    const std::string food = view->addCategory(category("", "Food"));
    clock.advance(1);
    const std::string groceries = view->addCategory(category("", "Groceries", EntryType::Expense, food));
    clock.advance(1);
    const std::string dining = view->addCategory(category("", "Dining", EntryType::Expense, food));
    clock.advance(1);
    view->addTransaction(tx("Market", 30, EntryType::Expense, groceries));
    clock.advance(1);
    view->addTransaction(tx("Bistro", 45, EntryType::Expense, dining));
    clock.advance(1);
    view->addTransaction(tx("Snacks", 5, EntryType::Expense, food));
    clock.advance(1);
    // Bus goes into a category that the database already held, outside Food, so it survives the
    // delete.
    view->addTransaction(tx("Bus", 2, EntryType::Expense, view->categories()[2].id));
    // Each of the four transactions has left one associated title, as the count shows.
    ASSERT_EQ(view->assocTitles().size(), 4u);

    EXPECT_EQ(deleteCategoryConfirmation(view->categories(), food)->message,
              "Delete \"Food\" and its 2 subcategories? All associated transactions will lose their category.");
    deleteCategoryWithSubcategories(*view, food);

    // Nine before the delete: the six the database starts with, plus Food and its two
    // subcategories, all three of which go.
    EXPECT_EQ(view->categories().size(), 6u);
    EXPECT_EQ(count("categories"), 6u);
    ASSERT_EQ(view->assocTitles().size(), 1u);
    EXPECT_EQ(view->assocTitles()[0].title, "Bus");
    EXPECT_EQ(count("associated_titles"), 1u);
    // The transactions remain, still pointing at the deleted category ids.
    EXPECT_EQ(count("transactions"), 4u) << "transactions keep the old keys";
    // The title of the Market transaction went with Groceries, so a lookup by that title finds no
    // category.
    EXPECT_FALSE(view->getCategoryForTitle("market"));

    // They count nowhere now.
    int counted = 0;
    for (const auto& section : categoriesPage(*view).sections)
        for (const auto& card : section.cards) counted += card.category.transactionCount;
    // Only Bus still counts; the other three transactions point at deleted ids, which the page
    // counts nowhere.
    EXPECT_EQ(counted, 1);
}

} // namespace

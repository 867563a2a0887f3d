/*
 * Drives the wallets and categories screen commands through the command registry as the pages call
 * them, and checks the JSON each command returns. SetUp registers both command sets on the
 * fixture's registry and views, then opens one view whose id every call passes as viewId. ok(...)
 * expects success and yields the answer, while call(...) returns the raw outcome so a refused
 * command can be inspected.
 */
#include "screens/categories/category_commands.hpp"
#include "screens/wallets/wallet_commands.hpp"
#include "unit/ledger/command_harness.hpp"

using namespace quavel;
using namespace quavel::ledger;
using namespace quavel::ledger::testing;

namespace {

// SetUp runs the base setup first, then registers both command sets on its registry, and only then
// opens the view that every test uses.
struct ScreenCommandsTest : CommandFixture {
    std::string view;
    void SetUp() override {
        CommandFixture::SetUp();
        screens::wallets::registerWalletCommands(registry, views);
        screens::categories::registerCategoryCommands(registry, views);
        view = open();
    }
};

TEST_F(ScreenCommandsTest, WalletsScreenAddEditAndDeleteAsThePageCallsThem) {
    auto screen = ok("wallets.screen", {{"viewId", view}});
    ASSERT_EQ(screen["wallets"].size(), 1u);
    EXPECT_FALSE(screen["canDelete"]);
    const auto first = screen["wallets"][0]["id"].get<std::string>();

    // The only wallet cannot go.
    EXPECT_EQ(ok("wallets.delete", {{"viewId", view}, {"walletId", first}}), (Json{{"done", false}}));

    const auto dialog = ok("wallets.addDialog");
    Json fields = dialog["fields"];
    // The name is sent padded with blanks. The screen later lists it trimmed as "Savings", and the
    // add answer carries fresh fields with an empty name, ready for the next entry.
    fields["name"] = "  Savings ";
    const auto added = ok("wallets.add", {{"viewId", view}, {"fields", fields}});
    ASSERT_FALSE(added["walletId"].get<std::string>().empty());
    EXPECT_EQ(added["fields"]["name"], "");
    // An income of 1234.5 on the new wallet gives its balanceText "$1,234.50": thousands are
    // grouped and there are two decimals.
    ok("store.addTransaction", {{"viewId", view},
                                {"transaction", {{"title", "Pay"}, {"amount", 1234.5}, {"type", "income"},
                                                 {"walletId", added["walletId"]}}}});
    screen = ok("wallets.screen", {{"viewId", view}});
    ASSERT_EQ(screen["wallets"].size(), 2u);
    EXPECT_TRUE(screen["canDelete"]);
    EXPECT_EQ(screen["wallets"][1]["name"], "Savings");
    EXPECT_EQ(screen["wallets"][1]["balanceText"], "$1,234.50");

    auto edit = ok("wallets.editDialog", {{"viewId", view}, {"walletId", added["walletId"]}});
    // A blank name is refused through the answer done:false, not through a command error.
    edit["fields"]["name"] = " ";
    EXPECT_EQ(ok("wallets.save", {{"viewId", view}, {"walletId", added["walletId"]}, {"fields", edit["fields"]}}),
              (Json{{"done", false}}));
    // An unknown wallet id makes editDialog answer null rather than fail.
    EXPECT_TRUE(ok("wallets.editDialog", {{"viewId", view}, {"walletId", "nope"}}).is_null());
    EXPECT_EQ(ok("wallets.delete", {{"viewId", view}, {"walletId", first}}), (Json{{"done", true}}));
    EXPECT_EQ(ok("wallets.screen", {{"viewId", view}})["wallets"].size(), 1u);
}

// Creates a top-level category and a subcategory through the same categories.save, then checks the
// page's card counts, the picker, the title suggestion and the refusal of a transfer type. It ends
// with a delete of the parent that also removes the child and the child's learned title rule.
TEST_F(ScreenCommandsTest, CategoriesPageDialogsAndPicker) {
    // lastType seeds the new dialog's type, so the category saved from it is an income one.
    auto dialog = ok("categories.newDialog", {{"lastType", "income"}});
    EXPECT_EQ(dialog["fields"]["type"], "income");
    Json fields = dialog["fields"];
    fields["name"] = "Side gigs";
    const auto saved = ok("categories.save", {{"viewId", view}, {"dialog", dialog}, {"fields", fields}});
    const auto parent = saved["categoryId"].get<std::string>();
    ASSERT_FALSE(parent.empty());

    auto sub = ok("categories.newSubcategoryDialog", {{"viewId", view}, {"parentId", parent}});
    Json subFields = sub["fields"];
    subFields["name"] = "Tutoring";
    const auto child = ok("categories.save", {{"viewId", view}, {"dialog", sub}, {"fields", subFields}});
    // Saving a subcategory answers with its parent as expandCategoryId, so the page can open that
    // parent's card.
    EXPECT_EQ(child["expandCategoryId"], parent);
    ok("store.addTransaction", {{"viewId", view},
                                {"transaction", {{"title", "Lesson"}, {"amount", 40}, {"type", "income"},
                                                 {"categoryId", child["categoryId"]}}}});

    const auto page = ok("categories.page", {{"viewId", view}});
    bool found = false;
    for (const auto& section : page["sections"])
        for (const auto& card : section["cards"])
            if (card["category"]["id"] == parent) {
                found = true;
                EXPECT_EQ(card["subcategoryCount"], 1);
                EXPECT_EQ(card["category"]["transactionCount"], 1); // counts its subcategories' transactions
            }
    EXPECT_TRUE(found);

    const auto picker =
        ok("categories.picker", {{"viewId", view}, {"type", "income"}, {"selectedId", child["categoryId"]}});
    EXPECT_TRUE(picker["hasSelection"]);
    // Adding "Lesson" with the child category taught a title rule, so the lowercase title with no
    // selected category suggests the child.
    EXPECT_EQ(ok("categories.suggest", {{"viewId", view}, {"title", "lesson"}, {"selectedCategoryId", ""}}),
              child["categoryId"]);

    // transfer is not a type the picker accepts. The failure comes back through call() as a value
    // named ArgumentError.
    const auto refused = call("categories.picker", {{"viewId", view}, {"type", "transfer"}});
    EXPECT_EQ(refused.value["name"], "ArgumentError");

    EXPECT_FALSE(ok("categories.deleteConfirmation", {{"viewId", view}, {"categoryId", parent}}).is_null());
    ok("categories.delete", {{"viewId", view}, {"categoryId", parent}});
    const auto lists = ok("store.lists", {{"viewId", view}});
    for (const auto& c : lists["categories"]) {
        EXPECT_NE(c["id"], parent);
        EXPECT_NE(c["id"], child["categoryId"]);
    }
    // The delete of the parent also removed the title rule that pointed at its subcategory.
    for (const auto& rule : lists["assocTitles"]) EXPECT_NE(rule["categoryId"], child["categoryId"]);
    // The shared choosers offer exactly eight colour swatches.
    EXPECT_EQ(ok("screens.choosers")["colorSwatches"].size(), 8u);
}

} // namespace

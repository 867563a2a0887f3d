#include "screens/wallets/wallet_dialogs.hpp"
#include "screens/wallets/wallet_figures.hpp"
#include "unit/ledger/store_fixture.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace quavel::ledger;
using namespace quavel::screens::wallets;
using quavel::ledger::testing::StoreFixture;

namespace {

Wallet wallet(std::string id, std::string name = "Cash") {
    Wallet w;
    w.id = std::move(id);
    w.name = std::move(name);
    return w;
}

Transaction booked(std::string walletId, double amount, EntryType type, bool paid = true) {
    Transaction t;
    t.walletId = std::move(walletId);
    t.amount = amount;
    t.type = type;
    t.paid = paid;
    return t;
}

TEST(WalletFigures, BalanceIncomeAndExpensesLeavePendingOut) {
    const std::vector<Wallet> wallets = {wallet("a", "Checking"), wallet("b", "Savings")};
    const quavel::ledger::SharedList<Transaction> transactions = {
        booked("a", 100, EntryType::Income),
        booked("a", 250, EntryType::Expense),
        booked("a", 40, EntryType::Expense, false), // pending: not yet paid
        booked("a", 7, EntryType::Income, false),
        booked("b", 0.125, EntryType::Income),
        booked("gone", 500, EntryType::Income), // a deleted wallet's key
        booked("a", std::numeric_limits<double>::quiet_NaN(), EntryType::Expense),
        booked("b", std::numeric_limits<double>::infinity(), EntryType::Income),
    };
    const WalletsScreen screen = walletsScreen(wallets, transactions);
    ASSERT_EQ(screen.wallets.size(), 2u);

    const WalletCard& a = screen.wallets[0];
    EXPECT_EQ(a.totals, (WalletTotals{-150, 100, 250}));
    EXPECT_EQ(a.balanceText, "-$150.00");
    EXPECT_TRUE(a.balanceBelowZero);
    EXPECT_EQ(a.incomeText, "$100.00");
    EXPECT_EQ(a.expensesText, "$250.00");

    const WalletCard& b = screen.wallets[1];
    EXPECT_EQ(b.totals, (WalletTotals{0.125, 0.125, 0}));
    EXPECT_EQ(b.balanceText, "$0.125");
    EXPECT_FALSE(b.balanceBelowZero);
    EXPECT_EQ(b.expensesText, "$0.00");
}

TEST(WalletFigures, ABalanceThatRoundsToZeroIsNotADebt) {
    const quavel::ledger::SharedList<Transaction> transactions = {booked("a", 0.3, EntryType::Income),
                                                  booked("a", 0.1, EntryType::Expense),
                                                  booked("a", 0.2, EntryType::Expense)};
    const WalletCard card = walletsScreen({wallet("a")}, transactions).wallets[0];
    EXPECT_LT(card.totals.balance, 0) << "binary sums leave a crumb";
    EXPECT_EQ(card.balanceText, "$0.00");
    EXPECT_FALSE(card.balanceBelowZero);
}

TEST(WalletFigures, CardsFollowTheListAndCarryWhatTheScreenDraws) {
    Wallet main = wallet("w_1", "Main Wallet"); // icon "Wallet": the generic glyph
    Wallet travel = wallet("a&b #1", "Travel");
    travel.icon = "\u2708\uFE0F";
    travel.currency = "eur";
    travel.color = "F97316";
    Wallet twin = wallet("w_1", "Copy"); // a second wallet under one key

    const WalletsScreen one = walletsScreen({main}, {});
    EXPECT_FALSE(one.canDelete) << "the only wallet has no delete button";

    const WalletsScreen screen = walletsScreen({main, travel, twin}, {booked("w_1", 12, EntryType::Income)});
    EXPECT_TRUE(screen.canDelete);
    ASSERT_EQ(screen.wallets.size(), 3u);
    EXPECT_EQ(screen.wallets[0].name, "Main Wallet");
    EXPECT_FALSE(screen.wallets[0].iconIsEmoji);
    EXPECT_EQ(screen.wallets[0].color, "#00D1A0");
    EXPECT_EQ(screen.wallets[0].currency, "USD");
    EXPECT_EQ(screen.wallets[0].transactionsRoute, "/transactions?wallet=w_1");
    EXPECT_TRUE(screen.wallets[1].iconIsEmoji);
    EXPECT_EQ(screen.wallets[1].currency, "EUR");
    EXPECT_EQ(screen.wallets[1].color, "#F97316");
    EXPECT_EQ(screen.wallets[1].transactionsRoute, "/transactions?wallet=a%26b%20%231");
    EXPECT_EQ(screen.wallets[2].totals.income, 12) << "a twin key shows the same figures";

    const auto json = nlohmann::json(screen);
    EXPECT_EQ(json["wallets"][0]["balanceText"], "$12.00");
    EXPECT_EQ(json["wallets"][0]["totals"]["income"], 12);
    EXPECT_EQ(json["wallets"][1]["iconIsEmoji"], true);
    EXPECT_EQ(json["canDelete"], true);
}

using WalletsStoreTest = StoreFixture;

TEST_F(WalletsStoreTest, TheScreenAgreesWithTheStoresBalances) {
    db.createDatabase();
    auto view = makeView();
    const std::string main = view->wallets()[0].id;
    clock.advance(1);
    const std::string cash = view->addWallet(Wallet{.name = "Cash"});
    view->addTransaction(tx("Salary", 1000, EntryType::Income, "", main));
    view->addTransaction(tx("Rent", 600.5, EntryType::Expense, "", main));
    view->addTransaction(tx("Coffee", 3.2, EntryType::Expense, "", cash));
    Transaction pending = tx("Gym", 40, EntryType::Expense, "", cash);
    pending.paid = false;
    view->addTransaction(pending);
    view->addTransaction(tx("Gift", 20, EntryType::Income, "", cash));

    const WalletsScreen screen = walletsScreen(*view);
    ASSERT_EQ(screen.wallets.size(), 2u);
    EXPECT_EQ(screen.wallets[0].balanceText, "$399.50");
    EXPECT_EQ(screen.wallets[1].balanceText, "$16.80");
    EXPECT_EQ(screen.wallets[1].expensesText, "$3.20");
    const auto balances = view->getWalletBalances();
    for (std::size_t i = 0; i < balances.size(); ++i) EXPECT_DOUBLE_EQ(screen.wallets[i].totals.balance, balances[i]);
}

TEST_F(WalletsStoreTest, AddWalletCreatesOnlyWithANameAndThenStartsAfresh) {
    db.createDatabase();
    auto view = makeView();
    const AddWalletDialog dialog = addWalletDialog();
    EXPECT_EQ(dialog.fields, (WalletFields{"\U0001F4B3", "", "USD", "#00D1A0"}));
    EXPECT_EQ(dialog.currencies, (std::vector<std::string>{"USD", "EUR", "GBP", "BRL", "JPY", "CAD", "AUD"}));

    const WalletFields blank{"\U0001F3E6", "   ", "EUR", "#3B82F6"};
    const AddWalletResult refused = confirmAddWallet(*view, blank);
    EXPECT_TRUE(refused.walletId.empty());
    EXPECT_EQ(refused.fields, blank) << "the entered values wait for the next opening";
    EXPECT_EQ(view->wallets().size(), 1u);

    const AddWalletResult created = confirmAddWallet(*view, {"\U0001F3E6", "  Bank  ", "EUR", "#3B82F6"});
    EXPECT_EQ(created.fields, dialog.fields);
    ASSERT_EQ(view->wallets().size(), 2u);
    const Wallet w = view->wallets().back();
    EXPECT_EQ(w.id, created.walletId);
    EXPECT_EQ(w.name, "Bank");
    EXPECT_EQ(w.currency, "EUR");
    EXPECT_EQ(w.icon, "\U0001F3E6");
    EXPECT_EQ(w.color, "#3B82F6");
    EXPECT_EQ(w.decimals, 2);
    EXPECT_EQ(count("wallets"), 2u);
}

TEST_F(WalletsStoreTest, EditWalletIsPrefilledAndSavesOnlyANamedWallet) {
    db.createDatabase();
    auto view = makeView();
    const std::string id = view->wallets()[0].id;

    const auto dialog = editWalletDialog(view->wallets(), id);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->fields, (WalletFields{"Wallet", "Main Wallet", "USD", "#00D1A0"}));
    EXPECT_FALSE(dialog->iconIsEmoji) << "the picker draws the glyph, not the word";
    EXPECT_EQ(dialog->currencies.size(), 11u);
    EXPECT_EQ(dialog->currencies.back(), "ARS");
    EXPECT_FALSE(editWalletDialog(view->wallets(), "nope"));

    view->updateWallet(id, [](Wallet& w) { w.icon = ""; });
    EXPECT_EQ(editWalletDialog(view->wallets(), id)->fields.icon, "\U0001F4B3");

    EXPECT_FALSE(saveWalletEdit(*view, id, {"\U0001F4B0", " \u3000", "GBP", "#EF4444"}));
    EXPECT_EQ(view->wallets()[0].name, "Main Wallet");

    EXPECT_TRUE(saveWalletEdit(*view, id, {"\U0001F4B0", " Daily ", "MXN", "#EF4444"}));
    EXPECT_EQ(view->wallets()[0].name, "Daily");
    const auto row = db.queryOne("SELECT name, currency, colour, icon_name FROM wallets WHERE wallet_pk = ?", {id});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->values()[0].text(), "Daily");
    EXPECT_EQ(row->values()[1].text(), "MXN");
    EXPECT_EQ(row->values()[2].text(), "#EF4444");
    EXPECT_EQ(row->values()[3].text(), "\U0001F4B0");
}

TEST_F(WalletsStoreTest, TheLastWalletCannotBeDeletedAndTransactionsKeepTheirKey) {
    db.createDatabase();
    auto view = makeView();
    const std::string main = view->wallets()[0].id;
    view->addTransaction(tx("Lunch", 12, EntryType::Expense, "", main));
    EXPECT_FALSE(deleteWallet(*view, main));
    EXPECT_EQ(count("wallets"), 1u);

    clock.advance(1);
    view->addWallet(Wallet{.name = "Cash"});
    EXPECT_TRUE(deleteWallet(*view, main));
    EXPECT_EQ(view->wallets().size(), 1u);
    EXPECT_EQ(count("wallets"), 1u);
    EXPECT_EQ(view->transactions().front().walletId, main);

    const auto confirm = deleteWalletConfirmation();
    EXPECT_EQ(confirm.title, "Delete Wallet");
    EXPECT_EQ(confirm.message, "Are you sure you want to delete this wallet? All associated transactions will remain "
                               "but lose their wallet link.");
    EXPECT_EQ(confirm.confirmLabel, "Delete");
    EXPECT_TRUE(confirm.destructive);
}

} // namespace

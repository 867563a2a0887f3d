// What leaves the device with a question: only the conversation, the summary
// and an operation id. Asked over the reference ledger (100,000 transactions)
// whose wallets, user and key carry texts of their own, the body sent to the
// server holds none of the ledger's titles or notes, no wallet name, nothing
// that names the user and no key; its keys are exactly the summary's.
#include "coach_fixture.hpp"
#include "reference_ledger.hpp"

#include <gtest/gtest.h>

#include <set>

namespace quavel::coach::testing {
namespace {

constexpr const char* kUserName = "Philippa Quorndale";
constexpr const char* kEmail = "philippa.q@wrenfield.example";
constexpr const char* kLedgerKey = "amber-lantern-passphrase-4417";

std::set<std::string> keysOf(const Json& object) {
    std::set<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.insert(it.key());
    return keys;
}

struct PrivacyTest : CoachFixture {};

TEST_F(PrivacyTest, TheQuestionCarriesTheSummaryAndNothingThatNamesTheUserOrTheLedgersRows) {
    secrets.store("quavel_db_key", kLedgerKey, {});
    startSignedIn(Json{{"id", "u-91"}, {"name", kUserName}, {"email", kEmail}}, false);
    db().openDatabase(ledger::bench::buildReferenceLedger());
    db().setMeta(ledger::kMetaProfileName, kUserName);
    db().setMeta(ledger::kMetaProfileEmail, kEmail);
    std::vector<std::string> walletNames;
    for (const auto& row : db().queryAll("SELECT wallet_pk FROM wallets")) {
        walletNames.push_back("Vault of Marrowgate " + std::to_string(walletNames.size() + 1));
        db().runStatement("UPDATE wallets SET name = ? WHERE wallet_pk = ?", {walletNames.back(), row["wallet_pk"]});
    }
    openView();
    ASSERT_GT(view().transactions().size(), 99'000u);

    auto answer = startAsking("Where does my money go?");
    ASSERT_EQ(chatRequests().size(), 1u);
    const std::string sent = chatRequests()[0].body.value_or("");
    http.respond(200, R"({"reply":"Mostly food."})");
    loop.runUntilIdle();
    ASSERT_TRUE(answer->has_value());

    // Texts the ledger and the account hold that must stay here.
    std::set<std::string> secretTexts = {kUserName, "Philippa", "Quorndale", kEmail, "wrenfield", kLedgerKey,
                                         account::setup::testing::kAccountKey, "token-7"};
    for (const auto& name : walletNames) secretTexts.insert(name);
    secretTexts.insert("Marrowgate");
    for (const auto& t : view().transactions()) {
        if (!t.title.empty()) secretTexts.insert(t.title.str());
        if (!t.notes.empty()) secretTexts.insert(t.notes.str());
    }
    ASSERT_GT(secretTexts.size(), 30u) << "titles and notes were read";
    for (const auto& text : secretTexts) EXPECT_EQ(sent.find(text), std::string::npos) << "sent: " << text;
    const Json body = Json::parse(sent);
    // No transaction's date or key either: only month labels.
    EXPECT_EQ(body["summary"].dump().find("2024-"), std::string::npos);
    EXPECT_EQ(sent.find(view().transactions()[0].id), std::string::npos);
    EXPECT_EQ(keysOf(body), (std::set<std::string>{"messages", "summary", "operationId"}));
    EXPECT_EQ(body["messages"], messages({{"user", "Where does my money go?"}}));
    const Json& summary = body["summary"];
    EXPECT_EQ(keysOf(summary),
              (std::set<std::string>{"currency", "periodLabel", "income", "expense", "net", "transactionCount",
                                     "walletCount", "categories", "months", "budgets", "goals"}));
    const std::pair<const char*, std::set<std::string>> lists[] = {
        {"categories", {"name", "spent", "share"}},
        {"months", {"month", "income", "expense"}},
        {"budgets", {"name", "limit", "spent"}},
        {"goals", {"name", "target", "saved"}},
    };
    for (const auto& [list, keys] : lists) {
        ASSERT_FALSE(summary[list].empty()) << list;
        for (const auto& entry : summary[list]) EXPECT_EQ(keysOf(entry), keys) << list;
    }
    EXPECT_EQ(summary["months"].size(), 12u);
    EXPECT_EQ(summary["walletCount"], walletNames.size());
    EXPECT_EQ(summary["transactionCount"], view().transactions().size());
}

} // namespace
} // namespace quavel::coach::testing

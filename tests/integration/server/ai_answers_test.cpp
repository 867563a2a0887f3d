// What of a model's answer reaches the program: the JSON found in its text,
// cut to the fields the program reads, with their types; unfit answers refused.
#include "ai/ai_answers.hpp"

#include <gtest/gtest.h>

namespace quavel::server::ai {
namespace {
using nlohmann::json;

// These cases are a bare object, a fenced block, a block wrapped in prose with a closing brace
// inside a string, and a bare array. A brace inside a string must not end the JSON. The refused
// texts are empty, prose, unclosed, or have an unquoted key.
TEST(AiAnswers, JsonIsFoundInTheModelsText) {
    const std::vector<std::pair<std::string, json>> cases = {
        {R"({"a": 1})", {{"a", 1}}},
        {"```json\n{\"a\": {\"b\": [1, 2]}}\n```", {{"a", {{"b", {1, 2}}}}}},
        {"Sure! Here it is:\n```\n{\"a\": \"}\"}\n```\nAnything else?", {{"a", "}"}}},
        {"[{\"date\": \"2026-01-02\"}]", json::array({{{"date", "2026-01-02"}}})},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(jsonInText(text), expected) << text;
    for (const char* text : {"", "I cannot read this receipt.", "{\"a\": 1", "```json\n{a: 1}\n```"})
        EXPECT_THROW(jsonInText(text), UnfitAnswer) << text;
}

// Text is trimmed, and "$1,234.50" becomes 1234.5 while "1,20" becomes 1.2. "7:05 PM" becomes
// "19:05", a negative discount turns positive, and null or unknown fields are dropped. An item
// without a quantity gets 1, with the total as its unit price. Items with no name, no total, or
// not an object are dropped.
TEST(AiAnswers, AReceiptKeepsOnlyTheFieldsTheProgramReadsWithTheirTypes) {
    const json answer = json::parse(R"({
        "transaction": {"title": "  Corner Market\n", "amount": "$1,234.50", "date": " 2026-03-07 ",
                        "time": "7:05 PM", "type": "Expense", "notes": "", "shipping": null, "tax": "1,20",
                        "discount": -2, "category": " Groceries ", "cashier": "Sam", "payment": {"card": "1234"}},
        "items": [{"name": " Milk ", "quantity": "2", "unit_price": 1.5, "total": 3, "sku": "123"},
                  {"name": "INSTANT SAVINGS", "total": -0.5},
                  {"name": "", "total": 4},
                  {"name": "No price"},
                  "not an item"],
        "confidence": 0.9})");
    const json expected = json::parse(R"({
        "transaction": {"title": "Corner Market", "amount": 1234.5, "date": "2026-03-07", "time": "19:05",
                        "type": "expense", "notes": "", "tax": 1.2, "discount": 2, "category": "Groceries"},
        "items": [{"name": "Milk", "quantity": 2, "unit_price": 1.5, "total": 3},
                  {"name": "INSTANT SAVINGS", "quantity": 1, "unit_price": -0.5, "total": -0.5}]})");
    EXPECT_EQ(fittedReceipt(answer), expected);
}

// Each case puts one unusable value into an otherwise good transaction. Only that field
// disappears, and the receipt is not refused.
TEST(AiAnswers, ReceiptValuesThatCannotBeUsedAreLeftOut) {
    struct Case {
        const char* field;
        json value;
    };
    const std::vector<Case> cases = {
        {"amount", "about twelve"}, {"amount", json::array({1})}, {"tax", "1.2.3"}, {"time", "25:00"},
        {"time", "noon"},           {"time", "9:5"},             {"type", "transfer"}, {"title", 12},
    };
    for (const auto& c : cases) {
        json transaction = {{"title", "Shop"}, {"amount", 5}};
        transaction[c.field] = c.value;
        const json fitted = fittedReceipt({{"transaction", transaction}});
        EXPECT_FALSE(fitted["transaction"].contains(c.field)) << c.field << " " << c.value;
    }
}

// Seconds are dropped and hours padded. 12 AM becomes 00 and 12 PM stays 12, and "p.m." with dots
// is read too.
TEST(AiAnswers, ReceiptTimesAreWrittenHHmm) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"09:05", "09:05"}, {"9:05", "09:05"},    {"14:30:59", "14:30"}, {"12:10 AM", "00:10"},
        {"12:10 pm", "12:10"}, {"1:00 p.m.", "13:00"},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(fittedReceipt({{"transaction", {{"title", "Shop"}, {"time", given}}}})["transaction"]["time"], expected)
            << given;
}

// Transaction fields given at the top level are wrapped, and an empty item list is added.
TEST(AiAnswers, AReceiptAtTheTopLevelIsTakenAsTheTransaction) {
    const json fitted = fittedReceipt(json::parse(R"({"title": "Cafe", "amount": 4.5, "type": "expense"})"));
    EXPECT_EQ(fitted, json::parse(R"({"transaction": {"title": "Cafe", "amount": 4.5, "type": "expense"}, "items": []})"));
}

// The second answer is refused because its only item has no total and is dropped, leaving no
// items.
TEST(AiAnswers, ReceiptsWithoutTitleAmountOrItemsAreRefused) {
    for (const char* answer : {R"({"transaction": {"title": "  ", "date": "2026-01-01"}, "items": []})",
                               R"({"transaction": {"amount": "n/a"}, "items": [{"name": "x"}]})",
                               R"({"result": "ok"})", R"([1, 2])", R"("just text")"})
        EXPECT_THROW(fittedReceipt(json::parse(answer)), UnfitAnswer) << answer;
    // Items alone are enough: the user fills in the rest.
    EXPECT_NO_THROW(fittedReceipt(json::parse(R"({"items": [{"name": "Tea", "total": 2}]})")));
    // An amount of 0 still counts as an amount.
    EXPECT_NO_THROW(fittedReceipt(json::parse(R"({"transaction": {"amount": 0}})")));
}

// Negative amounts are made positive. "credit" is read as income, while a negative amount typed
// "expense" stays an expense. A missing or null category becomes "". Rows with no description, no
// date, a zero amount or a text amount are dropped, as are balances.
TEST(AiAnswers, AStatementKeepsUsableRowsWithPositiveAmounts) {
    const json answer = json::parse(R"({"transactions": [
        {"date": "2026-02-01", "description": " Salary ", "amount": 2500, "type": "INCOME", "category": "Income",
         "balance": 3000},
        {"date": "2026-02-03", "description": "Grocery Store", "amount": "-54.20", "type": "expense"},
        {"date": "2026-02-04", "description": "Refund?", "amount": -5, "type": "credit", "category": null},
        {"date": "2026-02-05", "description": "", "amount": 10, "type": "expense"},
        {"date": "", "description": "No date", "amount": 10},
        {"date": "2026-02-06", "description": "Zero", "amount": 0},
        {"date": "2026-02-07", "description": "Text amount", "amount": "ten"},
        "junk"], "openingBalance": 500})");
    const json expected = json::parse(R"({"transactions": [
        {"date": "2026-02-01", "description": "Salary", "amount": 2500, "type": "income", "category": "Income"},
        {"date": "2026-02-03", "description": "Grocery Store", "amount": 54.2, "type": "expense", "category": ""},
        {"date": "2026-02-04", "description": "Refund?", "amount": 5, "type": "income", "category": ""}]})");
    EXPECT_EQ(fittedStatement(answer), expected);
}

// The rows must be a list under "transactions", or a bare list. An empty list yields an empty
// result.
TEST(AiAnswers, StatementsWithoutAListAreRefusedAndAnEmptyListIsNotAFailure) {
    for (const char* answer : {R"({"rows": []})", R"({"transactions": "none"})", R"("none")"})
        EXPECT_THROW(fittedStatement(json::parse(answer)), UnfitAnswer) << answer;
    EXPECT_EQ(fittedStatement(json::parse(R"({"transactions": []})")), json::parse(R"({"transactions": []})"));
    // A bare list is the list.
    EXPECT_EQ(fittedStatement(json::parse(R"([{"date": "2026-01-01", "description": "Fee", "amount": 1}])"))
                  ["transactions"].size(),
              1u);
}

// Each prompt must name the keys and rules the fitting code reads. The receipt prompt must not
// mention a statement.
TEST(AiAnswers, ThePromptsAskForTheShapesTheProgramReads) {
    const std::string receipt = parsePrompt(AiTask::Receipt);
    for (const char* field : {"\"transaction\"", "\"title\"", "\"amount\"", "yyyy-MM-dd", "HH:mm", "\"shipping\"",
                              "\"tax\"", "\"discount\"", "\"category\"", "\"items\"", "\"unit_price\"", "negative"})
        EXPECT_NE(receipt.find(field), std::string::npos) << field;
    const std::string statement = parsePrompt(AiTask::Statement);
    for (const char* field : {"\"transactions\"", "\"description\"", "positive", "\"expense\" for debits",
                              "\"income\" for credits", "statement"})
        EXPECT_NE(statement.find(field), std::string::npos) << field;
    EXPECT_EQ(receipt.find("statement"), std::string::npos);
}

} // namespace
} // namespace quavel::server::ai

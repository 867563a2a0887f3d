/*
 * Runs the coach's chat. It keeps the signed-in user's conversation in memory and reloads it when
 * the history key changes. It sends at most one question at a time to the chat endpoint together
 * with the ledger summary. The reply callback settles the answer into the conversation that asked,
 * or drops it if that conversation was cleared. conversation, clear, ask and settle each call
 * followUser first, and every change is saved and emitted to the page.
 */
#include "coach/money_coach.hpp"

#include "account/api_client.hpp"
#include "bridge/reply.hpp"
#include "coach/coach_figures.hpp"
#include "ledger/store/text.hpp"
#include "screens/receipts/parser_call.hpp"

namespace quavel::coach {

namespace {

// Invalid UTF-8 in messages or names is replaced rather than making dump throw.
constexpr auto kReplaceInvalidText = nlohmann::json::error_handler_t::replace;

// The reply of a 2xx answer; none when it has no text `reply`.
std::optional<std::string> replyOf(const screens::receipts::ParserReply& answer) {
    const auto it = answer.body.find("reply");
    if (it == answer.body.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

} // namespace

void to_json(nlohmann::json& j, const CoachConversation& c) {
    // A missing error is written as JSON null rather than left out.
    j = {{"messages", c.messages}, {"waiting", c.waiting}, {"error", c.error ? nlohmann::json(*c.error) : nullptr}};
}

std::string chatRequestBody(const Conversation& messages, const FinancialSummary& summary,
                            const std::string& operationId) {
    const nlohmann::json body = {{"messages", messages}, {"summary", summary}, {"operationId", operationId}};
    return body.dump(-1, ' ', false, kReplaceInvalidText);
}

MoneyCoach::MoneyCoach(const CoachDeps& deps) : deps_(deps), store_(deps.settings, deps.log) {}

void MoneyCoach::followUser() {
    const std::string key = historyKey(deps_.signedInUser());
    // While the same key stays signed in, nothing reloads. A new key loads its messages and drops
    // the error, which belonged to the old conversation.
    if (loaded_ && key == key_) return;
    key_ = key;
    loaded_ = true;
    messages_ = store_.load(key_);
    error_.reset();
}

CoachConversation MoneyCoach::conversation() {
    followUser();
    // Waiting shows only when the pending question was asked under the current key.
    return {messages_, inFlight_ && inFlight_->key == key_, error_};
}

void MoneyCoach::tellPage() {
    if (deps_.events) deps_.events->emit(kCoachChangedEvent, nlohmann::json(conversation()));
}

void MoneyCoach::clear() {
    followUser();
    // Moving the epoch on makes settle drop the answer to any question already in flight.
    ++epoch_;
    messages_.clear();
    // Saving an empty conversation removes its stored entry.
    store_.save(key_, messages_);
    tellPage();
}

void MoneyCoach::ask(std::string_view text, const FinancialSummary& summary, std::function<void()> done) {
    followUser();
    const std::string_view question = ledger::trimWhitespace(text);
    // Any pending question, even another user's, turns this one down; done still runs at once.
    if (question.empty() || inFlight_) return done();
    error_.reset();
    if (summary.transactionCount < kMinimumTransactions) {
        error_ = kNeedsMoreTransactions;
        tellPage();
        return done();
    }

    inFlight_ = Question{key_, epoch_, {"user", std::string(question)}};
    // The question is stored before sending, so it is kept even if no answer ever arrives.
    messages_.push_back(inFlight_->message);
    store_.save(key_, messages_);
    tellPage();

    screens::receipts::ParserCall call{
        kChatPath,
        chatRequestBody(messages_, summary, screens::receipts::operationId("chat-", deps_.random)),
        kAnswerTimeLimit,
    };
    screens::receipts::callParser(
        deps_.api, deps_.loop, std::move(call),
        [this, life = life_.watch(), done = std::move(done)](screens::receipts::ParserReply answer) {
            // Once the life token has expired, the callback touches nothing and done is not
            // called.
            if (life.expired()) return;
            // Reset before settle, so the state settle tells the page already shows waiting as
            // false.
            const Question asked = *inFlight_;
            inFlight_.reset();
            // No status or an unreadable body is treated as a network failure.
            if (!answer.status || !answer.readable) {
                settle(asked, std::nullopt, kNetworkError);
            } else if (answer.ok() && replyOf(answer)) {
                settle(asked, replyOf(answer), std::nullopt);
            } else {
                const std::string error = answer.errorText();
                settle(asked, std::nullopt, error.empty() ? kAdvisorFallback : error);
            }
            done();
        });
}

void MoneyCoach::settle(const Question& question, std::optional<std::string> reply, std::optional<std::string> error) {
    followUser();
    const bool shown = question.key == key_;
    // tellPage still runs so the page sees waiting turn false.
    if (shown && question.epoch != epoch_) return tellPage(); // cleared meanwhile: the answer is not wanted

    Conversation stored;
    // For another user's question, the asker's stored entry is loaded and edited instead of the
    // shown one.
    Conversation& messages = shown ? messages_ : (stored = store_.load(question.key));
    if (reply) {
        messages.push_back({"assistant", std::move(*reply)});
    } else if (!messages.empty() && messages.back() == question.message) {
        messages.pop_back();
    }
    store_.save(question.key, messages);
    // Only the asker's visible conversation shows the error; for another user the question is just
    // removed from storage.
    if (shown) error_ = std::move(error);
    tellPage();
}

} // namespace quavel::coach

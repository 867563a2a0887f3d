/*
 * Records and compares who is signed in, reading the session's user object, whose id may be text
 * or a whole number. The other setup flows use these results to decide whether a finished step
 * still belongs to the current sign-in.
 */
#include "account/setup/setup_context.hpp"

#include "account/auth_session.hpp"
#include "account/text_util.hpp"

namespace quavel::account::setup {

SessionMark markSession(const AuthSession& session) {
    return SessionMark{session.signInGeneration(), signedInUserId(session)};
}

// All three checks must hold, so a signed-out session never matches, not even a mark taken while
// nobody was signed in.
bool isSameSession(const AuthSession& session, const SessionMark& mark) {
    return session.state().user.has_value() && session.signInGeneration() == mark.generation &&
           signedInUserId(session) == mark.userId;
}

std::optional<std::string> signedInUserId(const AuthSession& session) {
    const auto& user = session.state().user;
    if (!user || !user->is_object()) return std::nullopt;
    const auto it = user->find("id");
    if (it == user->end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    // A whole-number id becomes its decimal text, so ids 42 and "42" compare equal.
    if (it->is_number_integer()) return it->dump();
    return std::nullopt;
}

std::string signedInUserText(const AuthSession& session, const char* field) {
    const auto& user = session.state().user;
    if (!user || !user->is_object()) return {};
    const auto it = user->find(field);
    // A field that is present but not text gives empty, the same as a missing one.
    if (it == user->end() || !it->is_string()) return {};
    return trimmed(it->get<std::string>());
}

} // namespace quavel::account::setup

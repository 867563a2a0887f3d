/*
 * Works out the strength bar and the ordered form checks for a new password, then posts the change
 * to the account server and turns every outcome into one optional error line for the dialog.
 * change runs the same checks first and sends nothing when one fails.
 */
#include "account/password_change.hpp"

#include "account/api_client.hpp"
#include "account/auth_session.hpp"
#include "account/text_util.hpp"
#include "platform/logger.hpp"

#include <algorithm>

namespace quavel::account {

// Example: 10 characters give lit 3 (10/3) and "Good"; 14 give 4 and "Strong"; 5 give 1 yet "Too
// short", because lit and label use separate thresholds.
PasswordChangeStrength passwordChangeStrength(const std::string& password) {
    const std::size_t n = characterCount(password);
    PasswordChangeStrength strength;
    strength.lit = static_cast<int>(std::min<std::size_t>(n / 3, 4));
    strength.label = n < 6 ? "Too short" : n < 9 ? "Fair" : n < 12 ? "Good" : "Strong";
    return strength;
}

std::optional<std::string> checkPasswordChange(const std::string& currentPassword, const std::string& newPassword,
                                               const std::string& confirmPassword) {
    // The checks stop at the first failure, so an empty current password together with a short new
    // one reports only kEnterCurrent.
    if (currentPassword.empty()) return password_texts::kEnterCurrent;
    if (characterCount(newPassword) < 6) return password_texts::kTooShort;
    if (newPassword != confirmPassword) return password_texts::kMismatch;
    return std::nullopt;
}

void PasswordChange::change(const std::string& currentPassword, const std::string& newPassword,
                            const std::string& confirmPassword, Done done) {
    if (auto error = checkPasswordChange(currentPassword, newPassword, confirmPassword)) return done(std::move(error));
    const auto& user = session_.state().user;
    // Null when nobody is signed in or the user has no id; the request is still sent with that
    // null.
    const Json userId = user && user->contains("id") ? (*user)["id"] : Json();
    api_.post("/api/auth/change-password",
              Json{{"userId", userId}, {"newPassword", newPassword}, {"currentPassword", currentPassword}},
              [this, alive = life_.watch(), done = std::move(done)](platform::HttpResult result) {
                  // If this PasswordChange was destroyed meanwhile, done is never called.
                  if (alive.expired()) return;
                  if (!result.response) {
                      logger_.warning("[Settings] password change not sent:", result.networkError);
                      return done(kNetworkErrorText);
                  }
                  const auto& response = *result.response;
                  // A body that is not JSON, an empty one included, is shown as a network error
                  // even when the status is 2xx.
                  const Json body = Json::parse(response.body, nullptr, false);
                  if (body.is_discarded()) {
                      logger_.warning("[Settings] password change answer is not JSON (" +
                                      std::to_string(response.status) + ")");
                      return done(kNetworkErrorText);
                  }
                  if (response.ok()) return done(std::nullopt);
                  const auto error = body.is_object() ? body.find("error") : body.end();
                  if (body.is_object() && error != body.end() && error->is_string() &&
                      !error->get<std::string>().empty())
                      return done(error->get<std::string>());
                  done(password_texts::kFailed);
              });
}

} // namespace quavel::account

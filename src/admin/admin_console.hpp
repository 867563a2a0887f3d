#pragma once
// The console screens' calls to the server: the dashboard figures and the
// users screen's operations, over the administrator's requests.
#include "admin/admin_requests.hpp"
#include "admin/admin_users.hpp"
#include "platform/event_loop.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quavel::admin {

inline constexpr const char* kStatsFailedText = "Failed to load stats";
inline constexpr const char* kMinPasswordText = "Min 8 characters";
inline constexpr const char* kResetFailedText = "Failed to reset password";

struct PlatformStats {
    double totalUsers = 0;
    double totalTransactions = 0;
};

// Either the figures or the one failure text.
struct StatsResult {
    std::optional<PlatformStats> stats;
    std::optional<std::string> error;
};
void to_json(Json& j, const StatsResult& result);

// GET "/stats": fails when the call fails, the answer is no JSON or it has no
// `totalUsers`.
void loadStats(AdminRequests& requests, std::function<void(StatsResult)> done);

// What an operation on one account answers: the notice to show, or the error.
struct UserActionResult {
    std::optional<std::string> notice;
    std::optional<std::string> error;
};
void to_json(Json& j, const UserActionResult& result);

class UsersConsole {
public:
    using Done = std::function<void()>;
    using ActionDone = std::function<void(UserActionResult)>;

    explicit UsersConsole(AdminRequests& requests) : requests_(requests) {}

    UserDirectory& directory() { return directory_; }
    const UserDirectory& directory() const { return directory_; }

    // GET "/users"; a failure leaves the list empty.
    void load(Done done);
    // PUT "/users/{id}" {status}: whatever the server answers, the row takes
    // the new status (only a request that never got an answer changes nothing).
    void setBanned(const std::string& id, bool banned, ActionDone done);
    // Fewer than 8 characters: refused here, nothing sent.
    void resetPassword(const std::string& id, const std::string& newPassword, ActionDone done);
    // DELETE "/users/{id}", then the row is gone.
    void remove(const std::string& id, ActionDone done);

private:
    static std::string userPath(const std::string& id);

    AdminRequests& requests_;
    UserDirectory directory_;
    platform::LifeToken life_;
};

} // namespace quavel::admin

#pragma once
// The administration console over the bridge:
//   admin.state {}                         {isAdmin, isLoading}
//   admin.login {email, password}          {error}: null when signed in
//   admin.logout {}                        {isAdmin, isLoading}
//   admin.stats {}                         {stats: {totalUsers, totalTransactions} | null, error}
//   admin.loadUsers {search}               the users view once GET "/users" is in
//   admin.users {search}                   the loaded users for another search
//   admin.setBanned {id, banned, search}   {notice, error, view}
//   admin.resetPassword {id, newPassword}  {notice, error}
//   admin.deleteConfirmation {id}         the question before a delete
//   admin.deleteUser {id, search}          {notice, error, view}
// "admin.changed" carries {isAdmin, isLoading} after every change.
#include "admin/admin_session.hpp"
#include "bridge/bridge.hpp"

namespace quavel::admin {

// The registry keeps the users screen's list for as long as its commands live.
void registerAdminCommands(bridge::CommandRegistry& registry, bridge::EventSink& events, AdminSession& session);

} // namespace quavel::admin

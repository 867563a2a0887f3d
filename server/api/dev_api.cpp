// Development-only endpoints (started with --dev): read the mail drop, seed
// legacy rows, ban an account without the console, move the server's clock
// forward. Never on by default.
#include "accounts/identity.hpp"
#include "api/api_context.hpp"
#include "http/json_body.hpp"

namespace quavel::server {

namespace {
// The seed route's body limit is 16 * 1024 * 1024 = 16,777,216 bytes. Only the legacy-data route
// passes it to the router, so that large row sets fit while the other routes keep the router's
// usual limit.
constexpr std::size_t kSeedBodyLimit = 16 * 1024 * 1024;

// Tries the trimmed "account" text as an account id first, then lower-cased as a login, and throws
// 404 when neither finds one. The text may be up to 64 characters past the e-mail limit.
Account accountNamed(ApiContext& context, const JsonBody& body) {
    const std::string name = trimmed(body.requiredText("account", kMaxEmailLength + 64));
    if (auto byId = context.accounts.findById(name)) return *byId;
    if (auto byLogin = context.accounts.findByLogin(lowerCased(name))) return *byLogin;
    throw ApiError(404, "No account with this id, username or email");
}

Response outbox(ApiContext& context, const Request& request) {
    std::optional<std::string> recipient;
    // Without "to", takeMessages gets no recipient; with it, the address is trimmed and
    // lower-cased first.
    if (const auto to = request.queryValue("to")) recipient = lowerCased(trimmed(*to));
    return Response::json({{"messages", context.outbox.takeMessages(recipient, "dev-endpoint")}});
}

// Lets tests of the real process see lock-outs and codes run out.
Response advanceClock(ApiContext& context, const Request& request) {
    const JsonBody body(request.body);
    // The most it accepts is one 366-day year in milliseconds, 366 * 24 * 60 * 60 * 1000 =
    // 31,622,400,000, which is too big for 32 bits, hence the LL.
    const std::int64_t advanceMs = body.requiredInteger("advanceMs", 0, 366LL * 24 * 60 * 60 * 1000);
    // devClock is dereferenced without a check, which relies on this handler being registered only
    // when devClock is set (see addDevRoutes).
    context.devClock->advance(advanceMs);
    return Response::json({{"nowMs", context.clock.nowMs()}});
}

Response seedLegacyData(ApiContext& context, const Request& request) {
    const JsonBody body(request.body);
    const Account account = accountNamed(context, body);
    const std::string table = body.requiredText("table", 64);
    if (!LegacyDataStore::isLegacyTable(table)) throw ApiError(400, "Unknown table");
    const auto& rows = body.requiredArray("rows");
    // Every row is checked before replace runs, so one non-object row leaves the stored table as
    // it was.
    for (const auto& row : rows)
        if (!row.is_object()) throw ApiError(400, "Every row must be an object");
    context.legacyData.replace(account.id, table, rows);
    return Response::json({{"stored", rows.size()}});
}

Response accountStatus(ApiContext& context, const Request& request) {
    const JsonBody body(request.body);
    const Account account = accountNamed(context, body);
    // setAccountStatus rejects anything but "active" or "banned" with 400 before writing.
    setAccountStatus(context, account, body.requiredText("status", 16));
    // Reads the account again so the answer shows the status just stored, not the copy taken
    // before the change.
    return Response::json({{"user", context.accounts.findById(account.id)->userRecord()}});
}
} // namespace

void addDevRoutes(Router& router, ApiContext& context) {
    router.add("GET", "/api/dev/outbox", bound<outbox>(context));
    router.add("POST", "/api/dev/legacy-data", bound<seedLegacyData>(context), {BodyKind::Json, kSeedBodyLimit});
    router.add("POST", "/api/dev/account-status", bound<accountStatus>(context));
    // The clock route exists only when a dev clock was supplied; the other three routes are
    // registered whenever addDevRoutes runs.
    if (context.devClock) router.add("POST", "/api/dev/clock", bound<advanceClock>(context));
}

} // namespace quavel::server

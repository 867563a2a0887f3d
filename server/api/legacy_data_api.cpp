// The older per-table cloud data, read by the program's one-time import.
#include "api/api_context.hpp"

#include <algorithm>
#include <cctype>

namespace quavel::server {

namespace {
// Both the default and the highest allowed "limit".
constexpr int kMaxRows = 10000;

// With no "limit", the result is 10000. Otherwise the text must be 1 to 6 digits, so stoi sees at
// most 999,999 and cannot overflow. Anything else becomes 0 and fails the range check, so "",
// "-5", "1e3" and "20000" all give 400.
int rowLimit(const Request& request) {
    const auto text = request.queryValue("limit");
    if (!text) return kMaxRows;
    const bool digits = !text->empty() && text->size() <= 6 &&
                        std::all_of(text->begin(), text->end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    const int limit = digits ? std::stoi(*text) : 0;
    if (limit < 1 || limit > kMaxRows) throw ApiError(400, "limit must be a whole number from 1 to 10000");
    return limit;
}

// Reads only the signed-in account's own rows. An unknown table gives 404 here, while the dev seed
// route answers 400 for the same case.
Response legacyRows(ApiContext& context, const Request& request) {
    const SignedIn signedIn = requireAccount(context, request);
    const std::string& table = request.pathParams.at("table");
    if (!LegacyDataStore::isLegacyTable(table)) throw ApiError(404, "Unknown table");
    return Response::json({{"data", context.legacyData.rows(signedIn.account.id, table, rowLimit(request))}});
}
} // namespace

void addLegacyDataRoutes(Router& router, ApiContext& context) {
    router.add("GET", "/api/data/{table}", bound<legacyRows>(context));
}

} // namespace quavel::server

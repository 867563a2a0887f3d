/*
 * Binds the price page's five bridge commands, registered with sync, to one shared PriceTracker
 * and to the ledger dependencies taken from the store views. Each handler gets its arguments
 * through the from_json functions below, then calls the tracker or the log functions. The tracker
 * is held by shared_ptr, so every handler that captures it sees the same last load. Today's date
 * is read from the dependencies' clock at each call.
 */
#include "screens/prices/price_commands.hpp"

#include "platform/clock.hpp"
#include "screens/common/form_fields.hpp"
#include "screens/prices/price_log.hpp"
#include "screens/prices/price_tracker.hpp"

#include <memory>

namespace quavel::screens::prices {

namespace {

using bridge::NoArgs;

struct ProductsArgs {
    std::string trackerId;
    std::string search;
    PriceSort sort = PriceSort::Scans;
};
// A missing search is read through textField, and a missing sort keeps Scans. An unknown sort name
// throws std::invalid_argument from priceSortFromName.
void from_json(const nlohmann::json& j, ProductsArgs& a) {
    // trackerId is required: at() throws when the key is absent.
    j.at("trackerId").get_to(a.trackerId);
    a.search = textField(j, "search");
    if (const auto it = j.find("sort"); it != j.end()) a.sort = priceSortFromName(it->get<std::string>());
}

struct ProductArgs {
    std::string trackerId;
    std::string key;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(ProductArgs, trackerId, key)

struct LogDialogArgs {
    std::optional<std::string> presetName;
};
void from_json(const nlohmann::json& j, LogDialogArgs& a) {
    // A present key may hold null, which reads as no preset; an absent key also leaves none.
    if (const auto it = j.find("presetName"); it != j.end()) a.presetName = it->get<std::optional<std::string>>();
}

struct LogPriceArgs {
    PriceFields fields;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(LogPriceArgs, fields)

ledger::CalendarDate today(const ledger::StoreViews& views) { return ledger::localDateOf(views.deps().clock.nowMs()); }

} // namespace

void registerPriceCommands(bridge::CommandRegistry& r, ledger::StoreViews& views) {
    // Captured by value in three handlers, so this one tracker outlives the function and keeps the
    // last load between calls.
    auto tracker = std::make_shared<PriceTracker>();
    // views is captured by reference, so it must outlive the registered handlers.
    r.sync("prices.load", [&views, tracker](const NoArgs&) {
        const auto& deps = views.deps();
        return tracker->load(deps.db, deps.saver, deps.logger);
    });
    r.sync("prices.products", [tracker](const ProductsArgs& a) { return tracker->products(a.trackerId, a.search, a.sort); });
    r.sync("prices.product", [tracker](const ProductArgs& a) { return tracker->product(a.trackerId, a.key); });
    r.sync("prices.logDialog", [&views](const LogDialogArgs& a) { return logDialog(a.presetName, today(views)); });
    r.sync("prices.logPrice", [&views](const LogPriceArgs& a) {
        const auto& deps = views.deps();
        return logPrice(deps.db, deps.saver, deps.logger, a.fields, today(views));
    });
}

} // namespace quavel::screens::prices

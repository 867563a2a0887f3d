#pragma once
// The price tracker over the bridge:
//   prices.load                          → {trackerId, figures, sortChoices, productNames}
//   prices.products {trackerId, search, sort} → {stale, products, empty}
//   prices.product {trackerId, key}      → the opened product, null when unknown or stale
//   prices.logDialog {presetName}        → the dialog's first fields
//   prices.logPrice {fields}             → {saved, error}
// The last load lives in one tracker owned by these commands.
#include "bridge/bridge.hpp"
#include "ledger/store/store_views.hpp"

namespace quavel::screens::prices {

void registerPriceCommands(bridge::CommandRegistry& registry, ledger::StoreViews& views);

} // namespace quavel::screens::prices

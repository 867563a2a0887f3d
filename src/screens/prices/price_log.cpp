/*
 * Fills the Log Price Point dialog and saves one typed price point as a receipt_items row.
 * logDialog gives the first fields. logPrice trims and checks the name and price, falls back to
 * the store "Store" and a quantity from loggedQuantity, rounds the total to cents, inserts the
 * row, and then asks the saver to flush. The JSON functions carry PriceFields to and from the
 * page.
 */
#include "screens/prices/price_log.hpp"

#include "ledger/db/database.hpp"
#include "ledger/store/store_deps.hpp"
#include "ledger/store/text.hpp"
#include "platform/logger.hpp"
#include "screens/common/date_normaliser.hpp"
#include "screens/common/form_fields.hpp"
#include "screens/common/money.hpp"
#include "screens/common/typed_number.hpp"
#include "screens/entry/entry_save.hpp"

#include <cmath>

namespace quavel::screens::prices {

void to_json(nlohmann::json& j, const PriceFields& f) {
    j = {{"name", f.name}, {"store", f.store}, {"price", f.price}, {"date", f.date}, {"quantity", f.quantity}};
}

void from_json(const nlohmann::json& j, PriceFields& f) {
    f.name = textField(j, "name");
    f.store = textField(j, "store");
    f.price = textField(j, "price");
    f.date = textField(j, "date");
    f.quantity = textField(j, "quantity");
}

PriceFields logDialog(const std::optional<std::string>& presetName, const ledger::CalendarDate& today) {
    // The order follows PriceFields: name, store, price, date, quantity.
    return {presetName.value_or(""), "", "", ledger::formatIsoDate(today), "1"};
}

double loggedQuantity(std::string_view typed) {
    const auto n = readTypedNumber(typed);
    // A number read as 2.7 gives 2, while 0.5, a negative or no number at all gives 1.
    if (!n || *n < 1) return 1;
    return std::floor(*n);
}

LogOutcome logPrice(ledger::LedgerDatabase& db, ledger::SaveRequester& saver, platform::Logger& logger,
                    const PriceFields& fields, const ledger::CalendarDate& today) {
    const std::string name(ledger::trimWhitespace(fields.name));
    if (name.empty()) return {false, "Please enter a product name"};
    // A blank price is refused before it is parsed. A price of zero passes this check; a negative
    // price does not.
    const auto price = ledger::isBlank(fields.price) ? std::nullopt : readTypedNumber(fields.price);
    if (!price || *price < 0) return {false, "Please enter a valid price"};

    const std::string typedStore(ledger::trimWhitespace(fields.store));
    // This is the same "Store" fallback that loaded records get for an empty store name.
    const std::string store = typedStore.empty() ? "Store" : typedStore;
    const double quantity = loggedQuantity(fields.quantity);
    // Rounded to cents: 1.1 × 3 is 3.3000000000000003 in binary.
    const double total = roundToCents(*price * quantity);
    try {
        db.runStatement(entry::kInsertReceiptItem,
                        {name, store, *price, quantity, total, normaliseDate(fields.date, today), std::string()});
    } catch (const std::exception& e) {
        logger.error("Failed to add price record", e.what());
        // The exception's text becomes the page's error, so the user sees the database's own
        // message when there is one.
        const std::string message = e.what();
        return {false, message.empty() ? "Failed to save record" : message};
    }
    // This is reached only after a successful insert; a failed insert returns without asking for a
    // save.
    saver.flushSave();
    return {true, std::nullopt};
}

} // namespace quavel::screens::prices

#pragma once
// The "Log Price Point" dialog: its first fields and the save of one price
// point as a receipt item of its own (no transaction).
#include "bridge/json_types.hpp"
#include "ledger/store/dates.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quavel::platform {
class Logger;
}
namespace quavel::ledger {
class LedgerDatabase;
class SaveRequester;
} // namespace quavel::ledger

namespace quavel::screens::prices {

struct PriceFields {
    std::string name;
    std::string store;
    std::string price;    // as typed
    std::string date;     // "yyyy-MM-dd"
    std::string quantity; // as typed
};
void to_json(nlohmann::json& j, const PriceFields& f);
// Missing fields read as empty.
void from_json(const nlohmann::json& j, PriceFields& f);

// The name preset (or empty), no store or price, `today`, quantity "1".
PriceFields logDialog(const std::optional<std::string>& presetName, const ledger::CalendarDate& today);

struct LogOutcome {
    bool saved = false;
    std::optional<std::string> error;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(LogOutcome, saved, error)

// The quantity a typed text stands for: whole numbers from 1 (a fraction is
// cut to its whole part); 1 when it is no number or below 1.
double loggedQuantity(std::string_view typed);

// Checks the fields ("Please enter a product name", "Please enter a valid
// price"), inserts the row and asks for a save. A failing insert is logged and
// answered with its own message ("Failed to save record" when it has none).
// A date that is no date is stored as `today`, as the entry form stores one.
LogOutcome logPrice(ledger::LedgerDatabase& db, ledger::SaveRequester& saver, platform::Logger& logger,
                    const PriceFields& fields, const ledger::CalendarDate& today);

} // namespace quavel::screens::prices

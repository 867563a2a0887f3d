/*
 * Registers the one dashboard command. It looks up the view named in the arguments and computes
 * every figure from it, with today taken as the local date of the shared clock's current time.
 */
#include "screens/dashboard/dashboard_commands.hpp"

#include "ledger/store/dates.hpp"
#include "ledger/store/store_commands.hpp"
#include "platform/clock.hpp"
#include "screens/dashboard/dashboard_figures.hpp"

namespace quavel::screens::dashboard {

void registerDashboardCommands(bridge::CommandRegistry& r, ledger::StoreViews& views) {
    r.sync("dashboard.figures", [&views](const ledger::ViewArgs& a) {
        return dashboard(views.get(a.viewId), ledger::localDateOf(views.deps().clock.nowMs()));
    });
}

} // namespace quavel::screens::dashboard

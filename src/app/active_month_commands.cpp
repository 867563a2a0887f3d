#include "app/active_month_commands.hpp"

#include <functional>

namespace quavel::app {

namespace {

using bridge::Json;

Json yearJson(const YearChoice& year) { return year.isAll() ? Json("all") : Json(*year.year); }

Json entryJson(const MonthEntry& entry) {
    return Json{{"year", yearJson(entry.year)},
                {"month", entry.month == 0 ? Json("all") : Json(entry.month)},
                {"label", entry.label},
                {"key", entry.key}};
}

bool isWholeNumber(const Json& value) { return value.is_number_integer() || value.is_number_unsigned(); }

YearChoice yearArg(const Json& args) {
    const Json value = args.is_object() && args.contains("year") ? args.at("year") : Json();
    if (value.is_string() && value.get<std::string>() == "all") return YearChoice::all();
    if (isWholeNumber(value)) return YearChoice::of(value.get<int>());
    throw bridge::BridgeError("ArgumentError", "Invalid argument: year");
}

// "all", a month number, or anything else, which selects "All Months".
std::optional<int> monthArg(const Json& args) {
    const Json value = args.is_object() && args.contains("month") ? args.at("month") : Json();
    if (isWholeNumber(value)) return value.get<int>();
    return std::nullopt;
}

int indexArg(const Json& args) {
    const Json value = args.is_object() && args.contains("index") ? args.at("index") : Json();
    if (!isWholeNumber(value)) throw bridge::BridgeError("ArgumentError", "Invalid argument: index");
    return value.get<int>();
}

} // namespace

Json toJson(const ActiveMonth& month) {
    Json months = Json::array();
    for (const auto& entry : month.MONTHS()) months.push_back(entryJson(entry));
    return Json{{"selectedYear", yearJson(month.selectedYear())},
                {"MONTHS", std::move(months)},
                {"activeIdx", month.activeIdx()},
                {"activeMonth", entryJson(month.activeMonth())}};
}

void registerActiveMonthCommands(bridge::CommandRegistry& registry, bridge::EventSink& events, ActiveMonth& month) {
    registry.add("month.state", [&month](const Json&, const bridge::CallContext&) { return toJson(month); });

    // Arguments are read before anything changes, so a bad call changes nothing.
    const auto change = [&registry, &events, &month](const char* name, std::function<void(const Json&)> apply) {
        registry.add(name, [&events, &month, apply = std::move(apply)](const Json& args, const bridge::CallContext&) {
            apply(args);
            Json state = toJson(month);
            events.emit(kMonthChangedEvent, state);
            return state;
        });
    };
    change("month.goToMonth", [&month](const Json& args) { month.goToMonth(indexArg(args)); });
    change("month.setSelectedYear", [&month](const Json& args) { month.setSelectedYear(yearArg(args)); });
    change("month.prevYear", [&month](const Json&) { month.prevYear(); });
    change("month.nextYear", [&month](const Json&) { month.nextYear(); });
    change("month.goToYearMonth", [&month](const Json& args) {
        const YearChoice year = yearArg(args);
        month.goToYearMonth(year, monthArg(args));
    });
}

} // namespace quavel::app

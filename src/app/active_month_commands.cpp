#include "app/active_month_commands.hpp"

#include <functional>
#include <optional>
#include <stdexcept>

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

// A year is a number or "all"; anything else is refused.
YearChoice yearFrom(const Json& value) {
    if (value.is_string() && value.get<std::string>() == "all") return YearChoice::all();
    if (isWholeNumber(value)) return YearChoice::of(value.get<int>());
    throw std::invalid_argument("Invalid argument: year");
}

// A whole number: 2.5 is refused rather than read as 2.
struct IndexArgs {
    int index = 0;
};
void from_json(const Json& j, IndexArgs& a) {
    const Json& index = j.at("index");
    if (!isWholeNumber(index)) throw std::invalid_argument("Invalid argument: index");
    a.index = index.get<int>();
}

struct YearArgs {
    YearChoice year = YearChoice::all();
};
void from_json(const Json& j, YearArgs& a) { a.year = yearFrom(j.value("year", Json())); }

// "all", a month number, or anything else, which selects "All Months".
struct YearMonthArgs {
    YearChoice year = YearChoice::all();
    std::optional<int> month;
};
void from_json(const Json& j, YearMonthArgs& a) {
    a.year = yearFrom(j.value("year", Json()));
    const Json month = j.value("month", Json());
    if (isWholeNumber(month)) a.month = month.get<int>();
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

namespace {

// A change answers the new state and sends it as the event, so every screen
// that shows the month follows. Arguments are read before anything changes,
// so a bad call changes nothing.
template <typename Args, typename Apply>
void addChange(bridge::CommandRegistry& registry, bridge::EventSink& events, ActiveMonth& month, const char* name,
               Apply apply) {
    registry.sync(name, [&events, &month, apply](const Args& args) {
        apply(month, args);
        Json state = toJson(month);
        events.emit(kMonthChangedEvent, state);
        return state;
    });
}

} // namespace

void registerActiveMonthCommands(bridge::CommandRegistry& registry, bridge::EventSink& events, ActiveMonth& month) {
    using bridge::NoArgs;
    registry.sync("month.state", [&month](const NoArgs&) { return toJson(month); });
    addChange<IndexArgs>(registry, events, month, "month.goToMonth",
                         [](ActiveMonth& m, const IndexArgs& a) { m.goToMonth(a.index); });
    addChange<YearArgs>(registry, events, month, "month.setSelectedYear",
                        [](ActiveMonth& m, const YearArgs& a) { m.setSelectedYear(a.year); });
    addChange<NoArgs>(registry, events, month, "month.prevYear", [](ActiveMonth& m, const NoArgs&) { m.prevYear(); });
    addChange<NoArgs>(registry, events, month, "month.nextYear", [](ActiveMonth& m, const NoArgs&) { m.nextYear(); });
    addChange<YearMonthArgs>(registry, events, month, "month.goToYearMonth",
                             [](ActiveMonth& m, const YearMonthArgs& a) { m.goToYearMonth(a.year, a.month); });
}

} // namespace quavel::app

/*
 * Turns a window of a ShownList into day header lines and transaction rows. The shown list
 * flattens each day into its header line followed by its transactions, and headerLines holds the
 * line number of each header. A line inside day d is therefore transaction positions[line - d -
 * 1].
 */
#include "screens/common/money.hpp"
#include "screens/common/date_reading.hpp"
#include "screens/transactions/transaction_list.hpp"

#include <algorithm>

namespace quavel::screens::transactions {

namespace {

DayHeaderLine dayHeader(const ListIndex& index, const ShownList& shown, std::size_t day, const std::string& todayText,
                        const ledger::CalendarDate& today) {
    const auto& d = shown.days[day];
    const auto& date = index.dates()[d.rank];
    // A date that cannot be read falls back to today for its weekday and day text.
    const ledger::CalendarDate read = date.read.value_or(today);
    // The day's count is the next day's first position minus this day's first position. The last
    // day runs to the end of positions.
    const std::size_t end = day + 1 < shown.days.size() ? shown.days[day + 1].first : shown.positions.size();
    const std::size_t count = end - d.first;
    DayHeaderLine h;
    h.date = std::string(date.text);
    h.weekday = std::string(weekdayName(read));
    h.dayText = shortDayText(read);
    // Compared as text, so a day is marked as today only when its stored text equals today's ISO
    // form.
    h.today = date.text == todayText;
    h.countText = "\u00B7 " + std::to_string(count) + (count == 1 ? " tx" : " txs");
    // The sign follows whether the grouped text shows the amount below zero, not the raw sign of
    // the amount.
    h.netBelowZero = showsBelowZero(d.net, MoneyForm::Grouped);
    h.netText = moneyText(d.net, MoneyForm::Grouped, h.netBelowZero ? MoneySign::Minus : MoneySign::Plus);
    return h;
}

} // namespace

void to_json(nlohmann::json& j, const ListLine& line) {
    if (line.day) {
        const auto& h = *line.day;
        j = {{"kind", "day"},    {"date", h.date},           {"weekday", h.weekday}, {"dayText", h.dayText},
             {"today", h.today}, {"countText", h.countText}, {"netText", h.netText}, {"netBelowZero", h.netBelowZero}};
    } else {
        j = {{"kind", "row"}, {"row", *line.row}};
    }
}

std::vector<ListLine> listLines(const ledger::StoreView& view, const ListIndex& index, const ShownList& shown,
                                std::size_t offset, std::size_t limit, const ledger::CalendarDate& today) {
    // The window is capped at kMaxLinesPerWindow and at the end of the list. An offset at or past
    // the end gives no lines.
    const std::size_t end = std::min(shown.lineCount(), offset + std::min(limit, kMaxLinesPerWindow));
    std::vector<ListLine> lines;
    if (offset >= end) return lines;
    lines.reserve(end - offset);
    const std::string todayText = ledger::formatIsoDate(today);
    const CategoryLookup categories(view.categories());
    const auto& transactions = view.transactions();
    // The day the first line belongs to: the last header at or before it.
    auto day = static_cast<std::size_t>(std::upper_bound(shown.headerLines.begin(), shown.headerLines.end(), offset) -
                                        shown.headerLines.begin() - 1);
    for (std::size_t line = offset; line < end; ++line) {
        // Moves on to the next day when the line reaches its header.
        if (day + 1 < shown.headerLines.size() && shown.headerLines[day + 1] == line) ++day;
        if (shown.headerLines[day] == line)
            lines.push_back({.day = dayHeader(index, shown, day, todayText, today), .row = std::nullopt});
        else
            lines.push_back({.day = std::nullopt,
                             .row = transactionRow(transactions[shown.positions[line - day - 1]], categories)});
    }
    return lines;
}

} // namespace quavel::screens::transactions

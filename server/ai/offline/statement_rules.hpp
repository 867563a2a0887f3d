#pragma once
// Rules that turn a statement's text lines into its transaction rows: a date
// at the line's start, a description, and the amount — told apart from the
// running balance, and read as money out or in from its sign, a CR/DR mark,
// the column it stands under, or failing all those, the description's words.
#include "ai/offline/text_lines.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace quavel::server::offline {

struct StatementRow {
    std::string date;        // "yyyy-MM-dd"
    std::string description;
    std::int64_t amountCents = 0; // always above zero
    bool income = false;
    std::string category;    // a category name or ""
};

// `fallbackYear` dates rows when neither they nor the statement period print a year.
std::vector<StatementRow> readStatement(const std::vector<TextLine>& lines, int fallbackYear);

} // namespace quavel::server::offline

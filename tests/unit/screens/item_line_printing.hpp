#pragma once
// Readable failure messages for receipt lines: GoogleTest finds PrintTo by
// argument lookup, so it lives in the lines' own namespace.
#include "screens/common/receipt_items.hpp"

#include <optional>
#include <ostream>

namespace quavel::screens {

inline void printNumber(std::ostream* os, const std::optional<double>& v) {
    if (v)
        *os << *v;
    else
        *os << "none";
}

inline void PrintTo(const ItemLine& item, std::ostream* os) {
    *os << "{\"" << item.name << "\" qty ";
    printNumber(os, item.quantity);
    *os << " unit ";
    printNumber(os, item.unitPrice);
    *os << " total ";
    printNumber(os, item.total);
    *os << "}";
}

inline void PrintTo(const CleanReceiptItem& item, std::ostream* os) {
    *os << "{\"" << item.name << "\" unit " << item.unitPrice << " qty " << item.quantity << " total " << item.total
        << "}";
}

} // namespace quavel::screens

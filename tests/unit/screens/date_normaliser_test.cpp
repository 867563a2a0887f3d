/*
 * Tests normaliseDate, which turns typed date text into YYYY-MM-DD and returns the given today for
 * blank or unreadable text. SetUp pins the process time zone to UTC before each test so results
 * that depend on the local day repeat. The second test then switches to another zone itself.
 */
#include "screens/common/date_normaliser.hpp"

#include "support/local_time.hpp"

#include <gtest/gtest.h>

using namespace quavel::screens;
using quavel::ledger::CalendarDate;

namespace {

// Every blank or unreadable case expects exactly this date back.
const CalendarDate kToday{2026, 5, 20};

struct NormaliserTest : ::testing::Test {
    void SetUp() override { quavel::testing::useTimeZone("UTC"); }
};

TEST_F(NormaliserTest, ReadsEachPatternInItsOrder) {
    struct Case {
        const char* text;
        const char* date;
    };
    // The patterns are tried in order: year first, then month/day/year, then general dates. The
    // two numeric patterns need a four-digit year, copy month and day unchecked and ignore
    // trailing text, so "3/7/20261" reads year 2026. General dates must name a real day, have a
    // year, and carry a valid time if one is present.
    const Case cases[] = {
        // empty or blank: today
        {"", "2026-05-20"},
        {"   ", "2026-05-20"},
        {"\u00A0\t", "2026-05-20"},
        // year first, "/" or "-", one or two digits, text after ignored
        {"2026/12/1", "2026-12-01"},
        {"2026-3-7", "2026-03-07"},
        {"2026-03-07", "2026-03-07"},
        {"2026-3-7T10:00", "2026-03-07"},
        {"2026-03-07T23:30:00-05:00", "2026-03-07"},
        {"2026/3-7", "2026-03-07"},
        {" 2026-03-07 ", "2026-03-07"},
        {"2026-13-45", "2026-13-45"}, // month and day are copied, not checked
        // month, day, year
        {"3/7/2026", "2026-03-07"},
        {"03-07-2026", "2026-03-07"},
        {"12/31/2025 8:15 PM", "2025-12-31"},
        {"3/7/20261", "2026-03-07"},
        {"13/45/2026", "2026-13-45"},
        // general dates
        {"March 7, 2026", "2026-03-07"},
        {"7 Mar 2026", "2026-03-07"},
        {"Mar. 7th, 2026", "2026-03-07"},
        {"Tuesday, 1st September 2026", "2026-09-01"},
        {"7-Mar-2026", "2026-03-07"},
        {"Sat Mar 07 2026 10:00:00", "2026-03-07"},
        {"Mar 7 2026 11:59 pm", "2026-03-07"},
        {"February 29, 2024", "2024-02-29"},
        // unreadable: today
        {"February 30, 2026", "2026-05-20"}, // not a real date
        {"March 7", "2026-05-20"},           // no year
        {"202-3-7", "2026-05-20"},
        {"2026-123-4", "2026-05-20"},
        {"3/7/26", "2026-05-20"},
        {"7.3.2026", "2026-05-20"},
        {"yesterday", "2026-05-20"},
        {"Mar 7 2026 25:00", "2026-05-20"},
        {"Mar 7 2026 13:00 pm", "2026-05-20"},
        {"Mar 7 2026 Mar", "2026-05-20"},
    };
    // Quotes the text in the failure message so blank and whitespace cases can be told apart.
    for (const auto& c : cases) EXPECT_EQ(normaliseDate(c.text, kToday), c.date) << '"' << c.text << '"';
}

// Auckland is UTC+13 here. 23:30 GMT on 7 March is 12:30 local on the 8th. 10:00 at −0500 is 15:00
// UTC, which is 04:00 local on the 8th. 09:00 at GMT+1300 stays on the 7th.
TEST_F(NormaliserTest, AGeneralDateWithAZoneGivesTheLocalDateOfThatMoment) {
    quavel::testing::useTimeZone("Pacific/Auckland"); // UTC+13 in March
    EXPECT_EQ(normaliseDate("Sat, 07 Mar 2026 23:30:00 GMT", kToday), "2026-03-08");
    EXPECT_EQ(normaliseDate("Mar 7 2026 10:00 -0500", kToday), "2026-03-08");
    EXPECT_EQ(normaliseDate("Sat Mar 07 2026 09:00:00 GMT+1300 (New Zealand Daylight Time)", kToday), "2026-03-07");
    EXPECT_EQ(normaliseDate("Mar 7 2026 23:30", kToday), "2026-03-07") << "no zone: the date as written";
    // The numeric patterns ignore what follows, zone included.
    EXPECT_EQ(normaliseDate("2026-03-07T23:30:00Z", kToday), "2026-03-07");
}

} // namespace

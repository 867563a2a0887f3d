// The shared pieces records are made of: copy-on-write lists, shared texts,
// and the readers that fill them from rows.
#include "ledger/store/dates.hpp"
#include "ledger/store/row_mapping.hpp"
#include "ledger/store/shared_list.hpp"
#include "ledger/store/shared_text.hpp"
#include "ledger_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace quavel::ledger;
using quavel::ledger::testing::localMs;
using quavel::ledger::testing::useTimeZone;

namespace {

using List = SharedList<int>;
constexpr std::size_t kChunk = List::kChunkSize;

std::vector<int> iota(int n, int from = 0) {
    std::vector<int> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = from + i;
    return v;
}

// Checks the list through every way of reading it.
void expectSame(const List& list, const std::vector<int>& model, const std::string& where = "") {
    ASSERT_EQ(list.size(), model.size()) << where;
    EXPECT_EQ(list.empty(), model.empty()) << where;
    EXPECT_EQ(list.toVector(), model) << where;
    std::vector<int> iterated(list.begin(), list.end());
    EXPECT_EQ(iterated, model) << where;
    for (std::size_t i = 0; i < model.size(); i += 37) EXPECT_EQ(list[i], model[i]) << where << " at " << i;
    if (!model.empty()) {
        EXPECT_EQ(list.front(), model.front()) << where;
        EXPECT_EQ(list.back(), model.back()) << where;
    }
}

// --- SharedList ------------------------------------------------------------

TEST(SharedListTest, ACopySharesEveryRecordUntilOneSideChanges) {
    // Three full chunks plus 10 records spill into a fourth, so there are 4 chunks, and a freshly
    // built list owns every one of them alone.
    List original(iota(3 * static_cast<int>(kChunk) + 10));
    ASSERT_EQ(original.chunkCount(), 4u);
    EXPECT_EQ(original.ownedChunkCount(), 4u);

    // Equal addresses, not just equal values, show that the copy reads the very records of the
    // original; the indices probe the first record, the first of the second chunk, one in the
    // middle and the last.
    const List copy = original;
    for (const std::size_t i : {std::size_t{0}, kChunk, std::size_t{700}, original.size() - 1})
        EXPECT_EQ(&copy[i], &original[i]) << "a copy holds the same records, not copies of them";
}

// A plain copy shares the chunk index, not only the chunks: neither list
// owns anything alone until one of them changes.
TEST(SharedListTest, ACopyOwnsNoChunkUntilItChanges) {
    const List original(iota(3 * static_cast<int>(kChunk) + 10));
    List copy = original;
    // Straight after the copy both lists hold the same chunk index, so neither counts any chunk as
    // its own.
    EXPECT_EQ(original.ownedChunkCount(), 0u);
    EXPECT_EQ(copy.ownedChunkCount(), 0u);
    // Writing through mutableAt gives the copy its own index and a private copy of chunk 0; the
    // original is then the only holder of its old chunk 0, which is why its count also becomes 1.
    copy.mutableAt(0) = -1;
    EXPECT_EQ(copy.ownedChunkCount(), 1u);
    EXPECT_EQ(original.ownedChunkCount(), 1u);
}

TEST(SharedListTest, EachKindOfChangeCopiesOnlyTheChunkItTouches) {
    const auto model = iota(4 * static_cast<int>(kChunk));
    // One row of the table: the change applied to a copy, the same change on a vector model, how
    // many chunks the copy should own afterwards, and the index shift used to find the same
    // last-chunk record in both lists.
    struct Case {
        const char* name;
        void (*change)(List&);
        std::vector<int> (*expected)(std::vector<int>);
        std::size_t owned;
        int shift; // how far the records of the last chunk moved
    };
    // Example shift: insertAt at 2*kChunk+1 pushes every later record one place right, so the
    // original's record at 3*kChunk+100 is found at 3*kChunk+101 in the copy (shift 1); eraseWhere
    // removing 3 and 1500 moves it two places left (shift -2).
    const Case cases[] = {
        {"mutableAt in the middle", [](List& l) { l.mutableAt(kChunk + 5) = -1; },
         [](std::vector<int> v) { v[kChunk + 5] = -1; return v; }, 1, 0},
        {"insertAt in the third chunk", [](List& l) { l.insertAt(2 * kChunk + 1, -2); },
         [](std::vector<int> v) { v.insert(v.begin() + 2 * kChunk + 1, -2); return v; }, 1, 1},
        {"eraseAt the first", [](List& l) { l.eraseAt(0); },
         [](std::vector<int> v) { v.erase(v.begin()); return v; }, 1, -1},
        {"eraseWhere in two chunks", [](List& l) { l.eraseWhere([](int x) { return x == 3 || x == 1500; }); },
         [](std::vector<int> v) { std::erase_if(v, [](int x) { return x == 3 || x == 1500; }); return v; }, 2, -2},
        {"eraseWhere nothing", [](List& l) { l.eraseWhere([](int x) { return x < 0; }); },
         [](std::vector<int> v) { return v; }, 0, 0},
        {"pushFront", [](List& l) { l.pushFront(-3); },
         [](std::vector<int> v) { v.insert(v.begin(), -3); return v; }, 1, 1},
        {"pushBack", [](List& l) { l.pushBack(-4); },
         [](std::vector<int> v) { v.push_back(-4); return v; }, 1, 0},
    };
    // Each case starts from a fresh original and copy, so no case sees chunks copied by an earlier
    // one.
    for (const auto& c : cases) {
        const List original(model);
        List copy = original;
        c.change(copy);
        expectSame(copy, c.expected(model), c.name);
        // The original must still match the untouched model, proving the change stayed on the
        // copy's side.
        expectSame(original, model, std::string(c.name) + " (the original)");
        // (A change that changed nothing leaves the lists sharing their chunk
        // index, which ownedChunkCount cannot see: see the disabled test above.)
        if (c.owned > 0) {
            EXPECT_EQ(copy.ownedChunkCount(), c.owned) << c.name;
            // The original now holds alone what the copy copied (a new chunk
            // of the copy's own was never the original's).
            const bool newChunk = std::string_view(c.name).starts_with("push");
            EXPECT_EQ(original.ownedChunkCount(), newChunk ? 0u : c.owned) << c.name;
        }
        // Records of the untouched last chunk stay shared.
        const std::size_t inLast = 3 * kChunk + 100;
        // Example: for eraseAt the first, shift is -1, so the copy's record at 3*kChunk+99 must be
        // the very object at the original's 3*kChunk+100.
        EXPECT_EQ(&copy[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(inLast) + c.shift)], &original[inLast])
            << c.name;
    }
}

TEST(SharedListTest, ASecondChangeToAnOwnedChunkCopiesNothingMore) {
    const List original(iota(3 * static_cast<int>(kChunk)));
    List copy = original;
    copy.mutableAt(10) = -1;
    // Remember where the copy's now-owned record lives, to show the next write into the same chunk
    // does not move it.
    const int* owned = &copy[10];
    copy.mutableAt(11) = -2;
    EXPECT_EQ(&copy[10], owned);
    EXPECT_EQ(copy.ownedChunkCount(), 1u);
    // iota made value equal index, so 10 and 11 here prove the writes never reached the original's
    // chunk.
    EXPECT_EQ(original[10], 10);
    EXPECT_EQ(original[11], 11);
}

TEST(SharedListTest, ChangesKeepOrderAndSizeLikeAVector) {
    // A fixed seed makes a failing run repeat step for step.
    std::mt19937 rng(20240305);
    List list;
    std::vector<int> model;
    std::vector<List> earlier; // copies taken along the way must never change
    std::vector<std::vector<int>> earlierModels;
    int next = 0;
    for (int step = 0; step < 1500; ++step) {
        // Ten equally likely choices: 0 to 2 bulk inserts, 3 pushFront, 4 pushBack, 5 eraseAt, 6
        // eraseWhere, 7 mutableAt, 8 takes a snapshot copy, 9 reads.
        const int op = static_cast<int>(rng() % 10);
        // Returns an index below bound, or 0 when bound is 0, which keeps the modulo from dividing
        // by zero.
        const auto at = [&](std::size_t bound) { return bound == 0 ? 0 : rng() % bound; };
        // An empty model forces inserts, since every other change except the pushes needs an
        // existing index.
        if (op < 3 || model.empty()) {
            const std::size_t count = 1 + rng() % 300;
            for (std::size_t i = 0; i < count; ++i) {
                // Bound is size + 1 so the insertion point may also be just past the end.
                const std::size_t i2 = at(model.size() + 1);
                list.insertAt(i2, next);
                // Each inserted value comes from next++, and mutated values are distinct
                // negatives, so every value in the list is unique.
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(i2), next++);
            }
        } else if (op == 3) {
            list.pushFront(next);
            model.insert(model.begin(), next++);
        } else if (op == 4) {
            list.pushBack(next);
            model.push_back(next++);
        } else if (op == 5) {
            const std::size_t i = at(model.size());
            list.eraseAt(i);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (op == 6) {
            const int mod = 2 + static_cast<int>(rng() % 40);
            const auto removed = list.eraseWhere([mod](int x) { return x % mod == 0; });
            // eraseWhere must report how many records it removed, the same count std::erase_if
            // returns.
            EXPECT_EQ(removed, std::erase_if(model, [mod](int x) { return x % mod == 0; }));
        } else if (op == 7) {
            const std::size_t i = at(model.size());
            list.mutableAt(i) = -next;
            model[i] = -next++;
        } else if (op == 8) {
            // The snapshot is a list copy; later changes to list must never show through it, which
            // the final loop checks.
            earlier.push_back(list);
            earlierModels.push_back(model);
        } else {
            // Reads between changes: indexWhere and slice.
            const std::size_t i = at(model.size());
            const int wanted = model[i];
            // Values are unique, so searching for model[i] can only succeed at the record that
            // holds it.
            const auto found = list.indexWhere([wanted](int x) { return x == wanted; });
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(model[*found], wanted);
            // slice stops at the end of the list: with 10 records and i = 5, slice(5, 45) gives 5
            // records, matching the std::min bound on the model side.
            EXPECT_EQ(list.slice(i, i + 40),
                      std::vector<int>(model.begin() + static_cast<std::ptrdiff_t>(i),
                                       model.begin() + static_cast<std::ptrdiff_t>(std::min(model.size(), i + 40))));
        }
        ASSERT_EQ(list.size(), model.size()) << "step " << step;
        // The full comparison is costly on large lists, so it runs every 50 steps, with the cheap
        // size check at every step.
        if (step % 50 == 0) expectSame(list, model, "step " + std::to_string(step));
    }
    expectSame(list, model, "end");
    // Each snapshot must still equal the model taken at the moment it was copied.
    for (std::size_t i = 0; i < earlier.size(); ++i) expectSame(earlier[i], earlierModels[i], "copy " + std::to_string(i));
}

TEST(SharedListTest, EmptyListsAndEmptiedChunks) {
    List empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.begin(), empty.end());
    EXPECT_EQ(empty.eraseWhere([](int) { return true; }), 0u);
    EXPECT_TRUE(empty.slice(0, 10).empty());
    EXPECT_EQ(empty.chunkCount(), 0u);

    // kChunk + 2 records make two chunks, the second holding just 2.
    List list(iota(static_cast<int>(kChunk) + 2));
    // The later index is erased first so that index kChunk still exists for the second erase.
    list.eraseAt(kChunk + 1);
    list.eraseAt(kChunk);
    EXPECT_EQ(list.chunkCount(), 1u) << "an emptied chunk is dropped";
    expectSame(list, iota(static_cast<int>(kChunk)));
    // eraseWhere returns the count it removed, here the whole remaining chunk.
    EXPECT_EQ(list.eraseWhere([](int) { return true; }), kChunk);
    expectSame(list, {});
    EXPECT_EQ(list.begin(), list.end());
    list.pushFront(1);
    list.pushBack(2);
    // After pushFront(1) and pushBack(2) the list is [1, 2]; inserting 3 at index 1 gives [1, 3,
    // 2].
    list.insertAt(1, 3);
    expectSame(list, {1, 3, 2});
    EXPECT_EQ(List({4, 5}).toVector(), (std::vector<int>{4, 5}));
    // An end past the size is clamped, and a start above the end gives nothing.
    EXPECT_EQ(list.slice(2, 100), std::vector<int>{2});
    EXPECT_TRUE(list.slice(3, 2).empty());
}

TEST(SharedListTest, BuildersJoinInOrder) {
    // Sizes sit at and around a chunk boundary, and every pair of them, 36 in all, is joined.
    const std::size_t sizes[] = {0, 1, kChunk - 1, kChunk, kChunk + 1, 3 * kChunk + 7};
    for (const std::size_t first : sizes) {
        for (const std::size_t second : sizes) {
            List::Builder a, b;
            std::vector<int> model;
            for (std::size_t i = 0; i < first; ++i) {
                a.push(static_cast<int>(i));
                model.push_back(static_cast<int>(i));
            }
            for (std::size_t i = 0; i < second; ++i) {
                b.push(100000 + static_cast<int>(i));
                model.push_back(100000 + static_cast<int>(i));
            }
            // append moves b's records after a's, so the model holds a's values followed by b's.
            a.append(std::move(b));
            // finish is called on an rvalue, consuming the builder to produce the list.
            List list = std::move(a).finish();
            const std::string where = std::to_string(first) + "+" + std::to_string(second);
            expectSame(list, model, where);
            // The joined list takes changes like any other.
            if (!model.empty()) {
                // For a joined list of one record, mid is 0 and the insert goes to the front.
                const std::size_t mid = model.size() / 2;
                list.insertAt(mid, -1);
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(mid), -1);
                list.eraseAt(0);
                model.erase(model.begin());
                expectSame(list, model, where + " changed");
            }
        }
    }
}

// --- SharedText --------------------------------------------------------------

TEST(SharedTextTest, ComparesWithEveryKindOfText) {
    const SharedText apple("apple");
    const std::string pear = "pear";
    EXPECT_TRUE(apple == "apple");
    EXPECT_TRUE(apple == std::string("apple"));
    EXPECT_TRUE(apple == std::string_view("apple"));
    EXPECT_TRUE(apple == SharedText("apple"));
    EXPECT_FALSE(apple == "appl");
    EXPECT_FALSE(apple == "apples");
    EXPECT_TRUE(apple != pear);
    EXPECT_TRUE(apple < pear);
    EXPECT_TRUE(SharedText(pear) > apple);
    EXPECT_TRUE(apple < "b");
    // Every non-empty text orders after the empty one, and a default text equals "".
    EXPECT_TRUE(apple > "");
    EXPECT_TRUE(SharedText() == "");
    EXPECT_TRUE(SharedText() < "a");
    EXPECT_EQ(apple <=> std::string_view("apple"), std::strong_ordering::equal);
    EXPECT_EQ(apple.str(), "apple");
    EXPECT_EQ(apple.size(), 5u);
    // Concatenation works with the SharedText on either side.
    EXPECT_EQ("x " + apple, "x apple");
    EXPECT_EQ(apple + " pie", "apple pie");
    // Texts with a NUL in them keep every character.
    const std::string withNul("a\0b", 3);
    EXPECT_EQ(SharedText(withNul).size(), 3u);
    EXPECT_TRUE(SharedText(withNul) == withNul);
}

TEST(SharedTextTest, EmptyTextsHoldNothingAndShareWithEachOther) {
    const SharedText made;
    const SharedText fromEmpty("");
    const SharedText fromString{std::string()};
    // Three ways of making an empty text; each must share with the default one, made itself
    // included.
    for (const SharedText* t : {&made, &fromEmpty, &fromString}) {
        EXPECT_TRUE(t->empty());
        EXPECT_EQ(t->size(), 0u);
        EXPECT_EQ(t->view(), "");
        EXPECT_TRUE(t->sharesWith(made)) << "the empty text allocates nothing";
    }
}

TEST(SharedTextTest, CopiesShareAndOutliveTheOriginal) {
    // Held in a unique_ptr so the original can be destroyed while its copies live on.
    auto original = std::make_unique<SharedText>("groceries");
    SharedText copy = *original;
    SharedText assigned;
    assigned = copy;
    EXPECT_TRUE(copy.sharesWith(*original));
    EXPECT_TRUE(assigned.sharesWith(*original));
    EXPECT_FALSE(SharedText("groceries").sharesWith(*original)) << "equal texts made apart are separate";
    // Destroying the original leaves the copy readable, since the shared storage lives as long as
    // any holder.
    original.reset();
    EXPECT_EQ(copy, "groceries");
    SharedText moved = std::move(copy);
    EXPECT_EQ(moved, "groceries");
    // Moving carries the shared storage along, so moved still shares with assigned.
    EXPECT_TRUE(moved.sharesWith(assigned));
    // Giving assigned a new text leaves the others' shared text as it was.
    assigned = SharedText("other");
    EXPECT_EQ(moved, "groceries");
    assigned = assigned; // NOLINT: self-assignment keeps the text
    EXPECT_EQ(assigned, "other");
}

TEST(SharedTextTest, JsonCarriesTheText) {
    // Conversions to and from nlohmann::json carry the text as a plain JSON string.
    nlohmann::json j = SharedText("Fish & Chips");
    EXPECT_EQ(j, "Fish & Chips");
    EXPECT_EQ(j.get<SharedText>(), "Fish & Chips");
    EXPECT_TRUE(nlohmann::json("").get<SharedText>().empty());
}

TEST(TextPoolTest, EqualTextsComeBackShared) {
    TextPool pool;
    std::string buffer = "Coffee";
    const SharedText a = pool.intern(buffer);
    // Changing the caller's buffer after interning must not change the pooled "Coffee".
    buffer = "Tea"; // the pool keeps its own characters
    const SharedText b = pool.intern("Tea");
    const SharedText c = pool.intern(std::string("Coffee"));
    EXPECT_EQ(a, "Coffee");
    EXPECT_TRUE(a.sharesWith(c));
    EXPECT_FALSE(a.sharesWith(b));
    EXPECT_TRUE(pool.intern("").empty());
    // Coffee and Tea are counted, but interning "" adds nothing, so the pool holds 2.
    EXPECT_EQ(pool.size(), 2u);
    // Many texts (the map grows and rehashes): each still shared with its first.
    std::vector<SharedText> first;
    for (int i = 0; i < 2000; ++i) first.push_back(pool.intern("title " + std::to_string(i)));
    for (int i = 0; i < 2000; ++i) EXPECT_TRUE(pool.intern("title " + std::to_string(i)).sharesWith(first[static_cast<std::size_t>(i)]));
    // Growing to 2002 entries must not lose or move the earliest pooled text.
    EXPECT_TRUE(pool.intern("Coffee").sharesWith(a));
}

// --- LocalClockReader ----------------------------------------------------------

struct ZoneTest : ::testing::TestWithParam<const char*> {
    // Each run takes the zone named by its parameter; TearDown restores UTC so later tests read in
    // UTC.
    void SetUp() override { useTimeZone(GetParam()); }
    void TearDown() override { useTimeZone("UTC"); }
};

// The reader's day and minute are formatted and compared with localDateAndTimeOf; an ASSERT
// failure here leaves only this helper, not the calling test.
void expectReaderMatches(LocalClockReader& reader, std::int64_t ms) {
    const auto want = localDateAndTimeOf(ms);
    const auto got = reader.of(ms);
    ASSERT_EQ(formatIsoDate(dayToDate(got.day)), want.date) << "at " << ms;
    ASSERT_EQ(clockTimeOf(got.minute), want.time) << "at " << ms;
}

TEST_P(ZoneTest, LocalClockReaderReadsAsLocalTimeDoesAcrossChanges) {
    // One reader serves every instant, first in order through each day and then in random jumps,
    // so its results must not depend on how near the previous instant was.
    LocalClockReader reader;
    // Every 7 minutes (and a few seconds off) through the days of the changes of 2024.
    const std::int64_t days[][2] = {{3, 9},  {3, 10}, {3, 30}, {3, 31}, {4, 6},  {4, 7},
                                    {9, 28}, {9, 29}, {10, 5}, {10, 6}, {10, 26}, {10, 27}, {11, 2}, {11, 3}};
    for (const auto& d : days) {
        // Starts at local midnight of the day before the listed day and covers three days.
        const std::int64_t from = localMs(2024, static_cast<int>(d[0]), static_cast<int>(d[1]), 0, 0) - 86'400'000;
        // The step is 7 minutes 13 seconds (433,000 ms), so the instants land on varied seconds
        // within their minutes.
        for (std::int64_t ms = from; ms < from + 3 * 86'400'000; ms += 7 * 60'000 + 13'000) expectReaderMatches(reader, ms);
    }
    // Instants spread over two centuries (back to local mean times with
    // seconds in their offsets), in one reader.
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<std::int64_t> any(-4'000'000'000'000, 2'500'000'000'000);
    for (int i = 0; i < 20000; ++i) expectReaderMatches(reader, any(rng));
    // Minute and day edges.
    for (const std::int64_t ms : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{59'999}, std::int64_t{60'000},
                                  std::int64_t{86'399'999}, std::int64_t{86'400'000}})
        expectReaderMatches(reader, ms);
}

INSTANTIATE_TEST_SUITE_P(Zones, ZoneTest,
                         ::testing::Values("UTC", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe",
                                           "Asia/Kolkata", "America/St_Johns", "Pacific/Chatham"),
                         [](const auto& info) {
                             // Test parameter names in gtest may hold only letters, digits and
                             // underscores, so "/" becomes "_", as in Europe_Berlin.
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '/') c = '_';
                             return name;
                         });

// --- TransactionReader ------------------------------------------------------------

Row makeRow(const std::vector<std::pair<std::string, SqlValue>>& cells) {
    // Column names go into one shared vector, and values keep the same order, so cell i's value
    // sits under column i.
    auto cols = std::make_shared<std::vector<std::string>>();
    std::vector<SqlValue> values;
    for (const auto& [c, v] : cells) {
        cols->push_back(c);
        values.push_back(v);
    }
    return Row(cols, std::move(values));
}

void expectSameTransaction(const Transaction& got, const Transaction& want, const std::string& where) {
    // The JSON dumps of both sides are printed to show which field differs.
    EXPECT_TRUE(got == want) << where << ": " << toJson(got).dump() << " vs " << toJson(want).dump();
    // The optional keys: absent and present-but-empty differ.
    EXPECT_EQ(got.objectiveFk.has_value(), want.objectiveFk.has_value()) << where;
    EXPECT_EQ(got.recurringFk.has_value(), want.recurringFk.has_value()) << where;
}

std::vector<Row> varietyOfRows(std::int64_t now) {
    using Cells = std::vector<std::pair<std::string, SqlValue>>;
    // Builds a row with every column; each extra pair overrides the base column of that name, and
    // a pair naming no base column is dropped.
    const auto full = [](Cells extra) {
        Cells cells = {{"transaction_pk", "t"},  {"name", "Fish &amp; Chips"}, {"amount", 12.5},
                       {"date_created", 1'709'632'800'000}, {"income", 0},        {"category_fk", "c1"},
                       {"wallet_fk", "w1"},       {"objective_fk", nullptr},      {"note", "a &lt;note&gt;"},
                       {"paid", 1},               {"recurring_fk", nullptr},      {"shipping", 1.5},
                       {"tax", nullptr},          {"discount", 0.25}};
        for (auto& [k, v] : extra)
            for (auto& cell : cells)
                if (cell.first == k) cell.second = v;
        return cells;
    };
    std::vector<Row> rows;
    const Cells variants[] = {
        {},
        {{"date_created", "2024-03-05 18:45:00"}},
        {{"date_created", "2024-03-05T07:05"}},
        {{"date_created", "not a date"}},
        {{"date_created", nullptr}},
        {{"date_created", 1'709'632'800}}, // seconds, not ms
        {{"date_created", 0}},
        {{"date_created", -86'400'000}},
        {{"date_created", now}},
        {{"name", nullptr}, {"note", nullptr}, {"category_fk", nullptr}, {"wallet_fk", nullptr}},
        {{"objective_fk", ""}, {"recurring_fk", ""}},
        {{"objective_fk", "g1"}, {"recurring_fk", "r1"}, {"paid", 0}},
        {{"paid", nullptr}, {"income", 1}},
        {{"paid", 2}},
        {{"amount", "7.25"}, {"shipping", "x"}},
        {{"name", "&amp;amp; &quot;q&quot; &#039;s&#039;"}},
        {{"name", 42}, {"category_fk", 7}, {"wallet_fk", 0}},
        {{"transaction_pk", 12345}},
    };
    int n = 0;
    for (const auto& v : variants) {
        auto cells = full(v);
        // A text key gets a per-row value t0, t1 and so on, keeping keys distinct; the variant
        // with a numeric key keeps its number.
        cells[0].second = cells[0].second.isText() ? SqlValue("t" + std::to_string(n)) : cells[0].second;
        rows.push_back(makeRow(cells));
        ++n;
    }
    // Sparse rows: only some columns, in another order.
    rows.push_back(makeRow({{"paid", 0}, {"transaction_pk", "sparse"}, {"name", "Rent"}}));
    rows.push_back(makeRow({{"date_created", 1'709'632'800'000}, {"extra", "ignored"}, {"transaction_pk", "x"}}));
    return rows;
}

struct TransactionReaderTest : ::testing::TestWithParam<const char*> {
    void SetUp() override { useTimeZone(GetParam()); }
    void TearDown() override { useTimeZone("UTC"); }
};

TEST_P(TransactionReaderTest, ReadsEveryRowAsTransactionFromRowDoes) {
    const std::int64_t now = localMs(2024, 3, 5, 10, 0);
    const auto rows = varietyOfRows(now);
    // transactionFromRow serves as the reference the reader must agree with on every row.
    TransactionReader reader(now);
    // Twice over, so the second pass reads through the reader's kept texts.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < rows.size(); ++i)
            expectSameTransaction(reader.read(rows[i]), transactionFromRow(rows[i], now),
                                  "pass " + std::to_string(pass) + " row " + std::to_string(i));
}

TEST_P(TransactionReaderTest, ReadsRowsOfManyInstantsAsTransactionFromRowDoes) {
    const std::int64_t now = localMs(2024, 3, 5, 10, 0);
    auto cols = std::make_shared<const std::vector<std::string>>(
        std::vector<std::string>{"transaction_pk", "name", "date_created"});
    TransactionReader reader(now);
    std::mt19937_64 rng(11);
    std::uniform_int_distribution<std::int64_t> any(localMs(2014, 1, 1, 0, 0), localMs(2025, 1, 1, 0, 0));
    for (int i = 0; i < 5000; ++i) {
        // Every fourth instant lies on a day of a change, minutes apart.
        const std::int64_t ms = i % 4 == 0 ? localMs(2024, 3, 31, 0, 0) + i * 60'000LL : any(rng);
        // Every row shares one column vector, so only the values change from row to row.
        const Row row(cols, {SqlValue("t" + std::to_string(i)), SqlValue("Coffee"), SqlValue(ms)});
        expectSameTransaction(reader.read(row), transactionFromRow(row, now), "instant " + std::to_string(ms));
    }
}

TEST_P(TransactionReaderTest, EqualTextsOfOneReaderAreShared) {
    const std::int64_t now = localMs(2024, 3, 5, 10, 0);
    auto cols = std::make_shared<const std::vector<std::string>>(
        std::vector<std::string>{"transaction_pk", "name", "date_created", "category_fk"});
    TransactionReader reader(now);
    const Row first(cols, {SqlValue("a"), SqlValue("Coffee"), SqlValue(now), SqlValue("c1")});
    // The second row is one second later in the same minute, so its date and time texts equal the
    // first row's.
    const Row second(cols, {SqlValue("b"), SqlValue("Coffee"), SqlValue(now + 1000), SqlValue("c1")});
    const auto a = reader.read(first);
    const auto b = reader.read(second);
    EXPECT_TRUE(a.title.sharesWith(b.title));
    EXPECT_TRUE(a.date.sharesWith(b.date));
    EXPECT_TRUE(a.time.sharesWith(b.time));
    EXPECT_TRUE(a.categoryId.sharesWith(b.categoryId));
}

// Rows of different statements, one after the other, each gone before the
// next is made: the reader must find each row's own columns.
// A new layout may be made where a freed one was: positions must not be
// taken for it by its address.
TEST(TransactionReaderShapes, RowsOfDifferentShapesReadOneAfterAnother) {
    // Fixed to UTC, since this test takes no zone parameter.
    useTimeZone("UTC");
    const std::int64_t now = localMs(2024, 3, 5, 10, 0);
    TransactionReader reader(now);
    for (int i = 0; i < 50; ++i) {
        std::vector<std::pair<std::string, SqlValue>> cells = {
            {"transaction_pk", "k" + std::to_string(i)}, {"name", "N" + std::to_string(i)}, {"amount", i}};
        // Odd rows swap the key and amount columns, so the layout alternates and each row is
        // destroyed before the next is made.
        if (i % 2) std::swap(cells[0], cells[2]);
        const Row row = makeRow(cells);
        expectSameTransaction(reader.read(row), transactionFromRow(row, now), "shape " + std::to_string(i));
    }
}

// The same while the earlier rows are still alive: each layout its own.
TEST(TransactionReaderShapes, RowsOfDifferentShapesThatStayAlive) {
    useTimeZone("UTC");
    const std::int64_t now = localMs(2024, 3, 5, 10, 0);
    TransactionReader reader(now);
    std::vector<Row> rows;
    for (int i = 0; i < 50; ++i) {
        std::vector<std::pair<std::string, SqlValue>> cells = {
            {"transaction_pk", "k" + std::to_string(i)}, {"name", "N" + std::to_string(i)}, {"amount", i}};
        if (i % 2) std::swap(cells[0], cells[2]);
        // Keeping every row alive makes each layout exist at the same time as all earlier ones.
        rows.push_back(makeRow(cells));
        expectSameTransaction(reader.read(rows.back()), transactionFromRow(rows.back(), now), "shape " + std::to_string(i));
    }
}

// The reader tests run in a smaller set of zones than the clock reader tests, named in the same
// way.
INSTANTIATE_TEST_SUITE_P(Zones, TransactionReaderTest,
                         ::testing::Values("UTC", "Europe/Berlin", "Australia/Lord_Howe", "Asia/Kolkata"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '/') c = '_';
                             return name;
                         });

} // namespace

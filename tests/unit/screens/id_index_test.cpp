/*
 * Tests `IdIndex`, which is built over records with an `id` field and answers `find` with the
 * record's position or `IdIndex::npos`. The cases cover many similar keys, empty and one-letter
 * keys, keys that differ only in the middle, near misses, an empty index, and a repeated key.
 */
#include "screens/common/id_index.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using quavel::screens::IdIndex;

namespace {

struct Keyed {
    std::string id;
};

TEST(IdIndex, FindsEveryKeyAndOnlyThose) {
    std::vector<Keyed> records;
    // 500 keys share their leading digits and the trailing "a", differing only in the number
    // between.
    for (int i = 0; i < 500; ++i) records.push_back({"1735700000" + std::to_string(i) + "a"});
    records.push_back({""});
    records.push_back({"x"});
    // Longer than 16 bytes and alike at both ends: only the middle tells them apart.
    records.push_back({"prefix00"
                       "A"
                       "suffix00"});
    records.push_back({"prefix00"
                       "B"
                       "suffix00"});
    const IdIndex index(records);
    for (std::size_t i = 0; i < records.size(); ++i) ASSERT_EQ(index.find(records[i].id), i) << records[i].id;
    EXPECT_EQ(index.find("prefix00"
                         "C"
                         "suffix00"),
              IdIndex::npos);
    // An existing key plus a trailing space is a miss.
    EXPECT_EQ(index.find("17357000001a "), IdIndex::npos);
    EXPECT_EQ(index.find("y"), IdIndex::npos);
    EXPECT_EQ(IdIndex(std::vector<Keyed>{}).find(""), IdIndex::npos);
}

// With a key repeated, the lowest position is the one returned.
TEST(IdIndex, TheFirstRecordUnderAKeyIsTheOneFound) {
    const std::vector<Keyed> records = {{"a"}, {"b"}, {"a"}};
    const IdIndex index(records);
    EXPECT_EQ(index.find("a"), 0u);
    EXPECT_EQ(index.find("b"), 1u);
}

} // namespace

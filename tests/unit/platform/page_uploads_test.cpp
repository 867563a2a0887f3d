/*
 * Tests PageUploads, an in-memory hold of files a page has uploaded, each kept under an id that
 * put returns. find must return the same pointer until discard or clear, ids must never repeat
 * even after a clear, and a file over kMaxFileBytes is refused. When kMaxHeld files are held, the
 * next put evicts the oldest while pointers to the rest stay valid.
 */
#include "platform/page_uploads.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace quavel::platform {
namespace {

// Builds a JPEG upload of `bytes` filler bytes, so the size limit can be hit exactly.
PageUpload photo(std::string name, std::size_t bytes = 3) {
    return PageUpload{std::move(name), "image/jpeg", std::string(bytes, 'x')};
}

TEST(PageUploads, HoldsAnUploadUnderItsIdUntilDiscarded) {
    PageUploads uploads;
    // An empty MIME type is accepted and kept as given.
    const auto id = uploads.put(PageUpload{"receipt.HEIC", "", "abc"});
    ASSERT_TRUE(id.has_value());
    const PageUpload* held = uploads.find(*id);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->name, "receipt.HEIC");
    EXPECT_EQ(held->mimeType, "");
    EXPECT_EQ(held->bytes, "abc");
    // A retried scan finds it again.
    EXPECT_EQ(uploads.find(*id), held);

    uploads.discard(*id);
    EXPECT_EQ(uploads.find(*id), nullptr);
    // Discarding an id that is already gone must not fail.
    uploads.discard(*id); // twice is harmless
    EXPECT_EQ(uploads.find("no-such-id"), nullptr);
}

TEST(PageUploads, EveryUploadGetsItsOwnIdEvenAfterAClear) {
    PageUploads uploads;
    std::set<std::string> ids;
    // Three puts give three ids, which the set collects.
    for (int i = 0; i < 3; ++i) ids.insert(*uploads.put(photo("a.jpg")));
    uploads.clear();
    // An id the reloaded page no longer knows must not name a new file.
    const std::string afterReload = *uploads.put(photo("b.jpg"));
    EXPECT_FALSE(ids.contains(afterReload));
    ids.insert(afterReload);
    // Four distinct ids in all: three from before the clear and one from after it.
    EXPECT_EQ(ids.size(), 4u);
}

TEST(PageUploads, RefusesAFileLargerThanTheLimitButTakesOneAtTheLimit) {
    PageUploads uploads;
    // kMaxFileBytes + 1 is refused with no id and nothing stored, while exactly kMaxFileBytes is
    // taken, so the limit is inclusive.
    EXPECT_FALSE(uploads.put(photo("big.jpg", PageUploads::kMaxFileBytes + 1)).has_value());
    EXPECT_EQ(uploads.size(), 0u);
    EXPECT_TRUE(uploads.put(photo("edge.jpg", PageUploads::kMaxFileBytes)).has_value());
}

TEST(PageUploads, DropsTheOldestWhenFullAndKeepsPointersToTheOthers) {
    PageUploads uploads;
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < PageUploads::kMaxHeld; ++i) ids.push_back(*uploads.put(photo("p" + std::to_string(i))));
    const PageUpload* second = uploads.find(ids[1]);
    ASSERT_NE(second, nullptr);

    // The store is full at kMaxHeld, so this put evicts ids[0], the first stored. The pointer to
    // ids[1] taken before the put must still point at the same entry, with its name intact.
    const auto newest = uploads.put(photo("newest"));
    ASSERT_TRUE(newest.has_value());
    EXPECT_EQ(uploads.size(), PageUploads::kMaxHeld);
    EXPECT_EQ(uploads.find(ids[0]), nullptr);
    EXPECT_EQ(uploads.find(ids[1]), second);
    EXPECT_EQ(second->name, "p1");
    EXPECT_EQ(uploads.find(*newest)->name, "newest");
}

TEST(PageUploads, ClearForgetsEverything) {
    PageUploads uploads;
    const auto a = *uploads.put(photo("a.jpg"));
    const auto b = *uploads.put(photo("b.jpg"));
    uploads.clear();
    EXPECT_EQ(uploads.find(a), nullptr);
    EXPECT_EQ(uploads.find(b), nullptr);
    EXPECT_EQ(uploads.size(), 0u);
}

} // namespace
} // namespace quavel::platform

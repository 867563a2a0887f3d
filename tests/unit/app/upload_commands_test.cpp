/*
 * Tests the upload commands. Files held in a PageUploads store are released one at a time through
 * "uploads.discard", and a page reload announced to the registry empties the store.
 */
#include "app/upload_commands.hpp"

#include <gtest/gtest.h>

namespace quavel::app {
namespace {

using bridge::Json;

struct Answer {
    bool ok = false;
    Json value;
};

class UploadCommandsTest : public ::testing::Test {
protected:
    // Registration ties the store to this registry, which is what lets a reload reach the held
    // files.
    UploadCommandsTest() { registerUploadCommands(registry, uploads); }

    Answer call(const std::string& name, const Json& args) {
        Answer answer;
        registry.dispatch(name, args, bridge::Reply([&](bool ok, const Json& value) { answer = Answer{ok, value}; }));
        return answer;
    }

    // Stores a PNG upload under the given name and returns the id that put hands back.
    std::string hold(const char* name) { return *uploads.put(platform::PageUpload{name, "image/png", "png"}); }

    platform::PageUploads uploads;
    bridge::CommandRegistry registry;
};

TEST_F(UploadCommandsTest, DiscardLetsGoOfOneFileOnly) {
    const std::string kept = hold("a.png");
    const std::string dropped = hold("b.png");
    const Answer answer = call("uploads.discard", {{"fileId", dropped}});
    EXPECT_TRUE(answer.ok);
    // A successful discard answers with an empty object.
    EXPECT_EQ(answer.value, Json::object());
    EXPECT_EQ(uploads.find(dropped), nullptr);
    EXPECT_NE(uploads.find(kept), nullptr);
    // An id the core no longer holds is no error: the page may discard twice.
    EXPECT_TRUE(call("uploads.discard", {{"fileId", dropped}}).ok);
    // A missing fileId is refused, unlike an id that is no longer held.
    EXPECT_FALSE(call("uploads.discard", Json::object()).ok);
}

TEST_F(UploadCommandsTest, AReloadedPageHoldsNothing) {
    const std::string id = hold("a.png");
    // Every held file is dropped, not only files added since the last reload.
    registry.pageReloaded();
    EXPECT_EQ(uploads.find(id), nullptr);
}

} // namespace
} // namespace quavel::app

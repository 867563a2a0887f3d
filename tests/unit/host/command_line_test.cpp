/*
 * Unit tests for parseCommandLine. Each test feeds an argument list and checks the flags, the path
 * values and the single error string in the parsed result. The second test works through a table
 * in which the file-dialog answers path is accepted only when the automation flag is also given,
 * in either order.
 */
#include "host/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quavel::host {
namespace {

TEST(CommandLineOptions, ParsesKnownOptionsAndRejectsOthers) {
    const auto cl = parseCommandLine({"--verbose", "--automation", "--record-urls=/tmp/urls.txt"});
    EXPECT_TRUE(cl.verbose);
    EXPECT_TRUE(cl.automation);
    EXPECT_EQ(cl.recordUrls, "/tmp/urls.txt");
    EXPECT_TRUE(cl.error.empty());
    EXPECT_TRUE(parseCommandLine({"--version"}).version);
    EXPECT_TRUE(parseCommandLine({"--admin"}).admin);
    EXPECT_FALSE(parseCommandLine({"--verbose"}).admin);
    // An unknown option sets error to a message naming it, while accepted options leave error
    // empty.
    EXPECT_EQ(parseCommandLine({"--bogus"}).error, "unknown option: --bogus");
}

TEST(CommandLineOptions, FileDialogAnswersOnlyTogetherWithAutomation) {
    struct Case {
        std::vector<std::string> args;
        std::string answers;
        std::string error;
    };
    const std::string refused = "--file-dialog-answers is only allowed together with --automation";
    // Each row lists the arguments, the expected answers path and the expected error. A refused
    // option still stores its path, so the refusal shows up only in error. A value that is empty
    // after '=' counts as no file.
    const Case cases[] = {
        {{"--automation", "--file-dialog-answers=/tmp/a.txt"}, "/tmp/a.txt", ""},
        {{"--file-dialog-answers=/tmp/a.txt", "--automation"}, "/tmp/a.txt", ""},
        {{"--file-dialog-answers=/tmp/a.txt"}, "/tmp/a.txt", refused},
        {{"--verbose", "--file-dialog-answers=/tmp/a.txt"}, "/tmp/a.txt", refused},
        {{"--automation", "--file-dialog-answers="}, "", "--file-dialog-answers needs a file"},
        // The first problem is the one reported.
        {{"--bogus", "--file-dialog-answers=/tmp/a.txt"}, "/tmp/a.txt", "unknown option: --bogus"},
        {{"--automation"}, "", ""},
    };
    for (const auto& c : cases) {
        const auto cl = parseCommandLine(c.args);
        // The first argument is streamed with each failure, so the failing row can be told apart.
        EXPECT_EQ(cl.fileDialogAnswers, c.answers) << c.args.front();
        EXPECT_EQ(cl.error, c.error) << c.args.front();
    }
}

} // namespace
} // namespace quavel::host

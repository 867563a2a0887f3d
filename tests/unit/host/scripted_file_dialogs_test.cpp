/*
 * Tests for scripted file dialogs, which answer open and save dialogs from the lines of an answers
 * file. takeScriptedAnswer turns the first non-empty line of a text into a result plus the text
 * left over. ScriptedFileDialogs applies this to the file on disk: it rewrites the file without
 * the used line, delivers the answer through the event loop rather than inside show, and logs each
 * answer. The fixture gives every test its own temporary directory, a virtual event loop for
 * running pending answers, and an in-memory logger.
 */
#include "host/scripted_file_dialogs.hpp"

#include "platform/logger.hpp"
#include "platform/virtual_event_loop.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace quavel::host {
namespace {

namespace fs = std::filesystem;
using platform::FileDialogRequest;
using platform::FileDialogResult;
using Status = FileDialogResult::Status;

TEST(ScriptedAnswers, TakeTheFirstNonEmptyLine) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<Status> status; // none: no answer left
        const char* path;
        const char* remaining;
    };
    // Only lowercase "cancel" cancels. An absolute path is chosen, with surrounding spaces and the
    // CR trimmed. A relative path or any other word fails, yet its line is still used up. Blank
    // lines before the answer go with it, while everything after it stays byte for byte. A text
    // with no non-empty line gives no result and keeps its blank lines.
    const Case cases[] = {
        {"absolute path", "/home/u/Documents/quavel.sqlite\n", Status::Chosen, "/home/u/Documents/quavel.sqlite", ""},
        {"cancel", "cancel\n/next\n", Status::Cancelled, "", "/next\n"},
        {"blank lines before", "\n  \n\t\n/a.sqlite\n/b.sqlite\n", Status::Chosen, "/a.sqlite",
         "\n  \n\t\n/b.sqlite\n"},
        {"surrounding blanks and CRLF", "  /with space.sqlite \r\nnext\r\n", Status::Chosen, "/with space.sqlite",
         "next\r\n"},
        {"last line without newline", "/only.sqlite", Status::Chosen, "/only.sqlite", ""},
        {"later lines kept as written", "/a\n\n/b\ncancel", Status::Chosen, "/a", "\n/b\ncancel"},
        {"relative path is no answer", "Documents/quavel.sqlite\n/b\n", Status::Failed, "", "/b\n"},
        {"other word is no answer", "Cancel\n", Status::Failed, "", ""},
        {"empty file", "", std::nullopt, "", ""},
        {"only blank lines", "\n \n\r\n", std::nullopt, "", "\n \n\r\n"},
    };
    for (const auto& c : cases) {
        const ScriptedAnswer a = takeScriptedAnswer(c.text);
        ASSERT_EQ(a.result.has_value(), c.status.has_value()) << c.name;
        if (c.status) {
            EXPECT_EQ(a.result->status, *c.status) << c.name;
            EXPECT_EQ(a.result->path, c.path) << c.name;
            // A Failed result carries an error message, and Chosen or Cancelled results carry
            // none.
            EXPECT_EQ(a.result->error.empty(), *c.status != Status::Failed) << c.name;
        }
        EXPECT_EQ(a.remaining, c.remaining) << c.name;
    }
}

class ScriptedFileDialogsTest : public ::testing::Test {
protected:
    // The directory name joins the process id and the test name, so concurrent runs and separate
    // tests never share an answers file. answers is built from dir, which is why dir is declared
    // first.
    ScriptedFileDialogsTest()
        : dir(fs::temp_directory_path() / ("quavel-dialogs-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          answers((dir / "answers.txt").string()) {
        fs::create_directories(dir);
    }
    ~ScriptedFileDialogsTest() override { fs::remove_all(dir); }

    // Binary mode writes "\r\n" exactly as given, with no newline translation.
    void writeAnswers(const std::string& text) { std::ofstream(answers, std::ios::binary) << text; }
    std::string readAnswers() const {
        std::ifstream in(answers, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Shows one dialog and then drains the loop. The check before runUntilIdle fails if show
    // answered synchronously. The function returns nullopt only if no answer arrived even once the
    // loop went idle.
    std::optional<FileDialogResult> ask(FileDialogRequest::Kind kind) {
        std::optional<FileDialogResult> got;
        FileDialogRequest request;
        request.kind = kind;
        dialogs.show(request, [&](FileDialogResult r) { got = std::move(r); });
        EXPECT_FALSE(got) << "answered before the event loop ran";
        loop.runUntilIdle();
        return got;
    }

    // Members initialize in declaration order. dialogs comes last because it takes answers, loop
    // and log.
    fs::path dir;
    std::string answers;
    platform::VirtualEventLoop loop;
    platform::MemoryLogger log;
    ScriptedFileDialogs dialogs{answers, loop, log};
};

TEST_F(ScriptedFileDialogsTest, EachDialogUsesUpOneLineInOrder) {
    writeAnswers("/home/u/Documents/quavel.sqlite\ncancel\n/home/u/sentinel\n");
    EXPECT_TRUE(dialogs.available());

    const auto first = ask(FileDialogRequest::Kind::Save);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, Status::Chosen);
    EXPECT_EQ(first->path, "/home/u/Documents/quavel.sqlite");
    // The used line is removed from the file and the remaining lines are kept unchanged.
    EXPECT_EQ(readAnswers(), "cancel\n/home/u/sentinel\n");

    const auto second = ask(FileDialogRequest::Kind::Open);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, Status::Cancelled);
    EXPECT_EQ(readAnswers(), "/home/u/sentinel\n");

    // Each answered dialog adds one debug entry, whose detail gives the dialog kind and the
    // answer.
    ASSERT_EQ(log.entries().size(), 2u);
    EXPECT_EQ(log.entries()[0].level, platform::LogLevel::Debug);
    EXPECT_EQ(log.entries()[0].text, "[storage] scripted file dialog:");
    EXPECT_EQ(log.entries()[0].detail, "save → /home/u/Documents/quavel.sqlite");
    EXPECT_EQ(log.entries()[1].detail, "open → cancel");
    // No file named like the answers file plus ".tmp" may be left behind after the rewrite.
    EXPECT_FALSE(fs::exists(answers + ".tmp"));
}

TEST_F(ScriptedFileDialogsTest, AnAnswerNamingItsKindOfDialogFailsAnyOther) {
    // A line may start with save or open, followed by any number of spaces. That word is dropped
    // and the rest is trimmed, so the third line gives "/home/u/with space.sqlite" for a save
    // dialog.
    writeAnswers("save /home/u/new.sqlite\nopen cancel\n  save   /home/u/with space.sqlite \n/home/u/any\n");

    const auto save = ask(FileDialogRequest::Kind::Save);
    ASSERT_TRUE(save);
    EXPECT_EQ(save->status, Status::Chosen);
    EXPECT_EQ(save->path, "/home/u/new.sqlite");
    const auto open = ask(FileDialogRequest::Kind::Open);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->status, Status::Cancelled);

    // An open dialog where the script expected the save dialog: the run fails
    // loudly instead of choosing the file.
    const auto wrong = ask(FileDialogRequest::Kind::Open);
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, Status::Failed);
    EXPECT_EQ(wrong->path, "");
    // The error quotes the line trimmed at both ends, with its inner spacing kept.
    EXPECT_EQ(wrong->error, "scripted answer for a save dialog, given to open: save   /home/u/with space.sqlite");
    EXPECT_EQ(log.entries().back().level, platform::LogLevel::Warning);
    // The mismatched line is still used up, so the next dialog reads "/home/u/any".
    EXPECT_EQ(readAnswers(), "/home/u/any\n");

    const auto any = ask(FileDialogRequest::Kind::Open);
    ASSERT_TRUE(any);
    EXPECT_EQ(any->status, Status::Chosen);
}

TEST_F(ScriptedFileDialogsTest, NoLineLeftCancelsWithAWarning) {
    // A file holding only blank lines gives takeScriptedAnswer no result, and the dialog turns
    // that into Cancelled.
    writeAnswers("\n\n");
    const auto got = ask(FileDialogRequest::Kind::Open);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, Status::Cancelled);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, platform::LogLevel::Warning);
    EXPECT_TRUE(log.contains("[storage] scripted file dialog: no answer left"));
}

TEST_F(ScriptedFileDialogsTest, MissingAnswersFileCancelsWithAWarning) {
    const auto got = ask(FileDialogRequest::Kind::Save);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, Status::Cancelled);
    EXPECT_TRUE(log.contains("[storage] scripted file dialog: no answer left"));
    // A missing answers file is treated like an empty one and is not created.
    EXPECT_FALSE(fs::exists(answers)); // nothing is made up on disk
}

TEST_F(ScriptedFileDialogsTest, UnreadableAnswerFailsTheDialogAndIsUsedUp) {
    // A relative path fails the dialog and is consumed like any other answer.
    writeAnswers("quavel.sqlite\n/next\n");
    const auto got = ask(FileDialogRequest::Kind::Open);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, Status::Failed);
    EXPECT_EQ(got->error, "unreadable scripted answer: quavel.sqlite");
    EXPECT_EQ(readAnswers(), "/next\n");
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, platform::LogLevel::Warning);
}

} // namespace
} // namespace quavel::host

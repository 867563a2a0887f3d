#pragma once
// File dialogs answered from a text file instead of the screen, so automated
// runs of the real window can get through open and save dialogs WebDriver
// cannot reach. Each dialog takes the first non-empty line of the file: an
// absolute path chooses that file, the word "cancel" cancels. Either may be
// preceded by "open " or "save ": the answer is then for that kind of dialog
// only, and any other kind fails, so a test can tell which dialog was asked.
// The line is removed from the file, so a test can see which answers are
// still unused.
#include "platform/file_dialogs.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quavel::platform {
class EventLoop;
class Logger;
} // namespace quavel::platform

namespace quavel::host {

struct ScriptedAnswer {
    // None when the text holds no answer any more.
    std::optional<platform::FileDialogResult> result;
    // The kind of dialog the answer is for; none: any.
    std::optional<platform::FileDialogRequest::Kind> kind;
    std::string line;      // the answer as written, without surrounding blanks
    std::string remaining; // the text without that line
};

// Takes the first non-empty line of `text` and reads it as an answer.
ScriptedAnswer takeScriptedAnswer(std::string_view text);

class ScriptedFileDialogs : public platform::FileDialogs {
public:
    ScriptedFileDialogs(std::string answersFile, platform::EventLoop& loop, platform::Logger& log);

    bool available() const override { return true; }
    void show(const platform::FileDialogRequest& request, Done done) override;

private:
    std::string answersFile_;
    platform::EventLoop& loop_;
    platform::Logger& log_;
};

} // namespace quavel::host

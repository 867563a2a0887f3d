/*
 * Implements file dialogs answered from a text file: each show() reads the whole file, takes its
 * first non-empty line, checks it against the dialog's kind, rewrites the file without that line
 * and posts the result to the event loop. takeScriptedAnswer does the parsing without touching the
 * disk.
 */
#include "host/scripted_file_dialogs.hpp"

#include "platform/event_loop.hpp"
#include "platform/logger.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace quavel::host {

namespace {

using platform::FileDialogRequest;
using platform::FileDialogResult;

constexpr const char* kLogText = "[storage] scripted file dialog:";

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    // A non-blank character exists here, so last is never before first and the length is at least
    // one.
    return s.substr(first, last - first + 1);
}

const char* kindName(FileDialogRequest::Kind kind) { return kind == FileDialogRequest::Kind::Save ? "save" : "open"; }

// "open " or "save " before the answer: the kind it is for, taken off `line`.
std::optional<FileDialogRequest::Kind> takeKind(std::string_view& line) {
    for (const auto kind : {FileDialogRequest::Kind::Open, FileDialogRequest::Kind::Save}) {
        const std::string prefix = std::string(kindName(kind)) + " ";
        // The prefix includes its space, so neither "save" alone nor "opener /x" is read as a
        // kind; a line with no prefix is an answer for either kind.
        if (line.substr(0, prefix.size()) == prefix) {
            line = trimmed(line.substr(prefix.size()));
            return kind;
        }
    }
    return std::nullopt;
}

FileDialogResult readAnswer(const std::string& line) {
    FileDialogResult result;
    if (line == "cancel") {
        result.status = FileDialogResult::Status::Cancelled;
    } else if (std::filesystem::path(line).is_absolute()) {
        result.status = FileDialogResult::Status::Chosen;
        result.path = line;
    } else {
        // A typo in a test's script must fail loudly, not pick a file
        // relative to wherever the program happens to run.
        result.status = FileDialogResult::Status::Failed;
        result.error = "unreadable scripted answer: " + line;
    }
    return result;
}

std::optional<std::string> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the file through a temporary sibling, so a test reading it never
// sees half of it.
bool writeWholeFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        if (!out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    return !ec;
}

} // namespace

ScriptedAnswer takeScriptedAnswer(std::string_view text) {
    ScriptedAnswer answer;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto newline = text.find('\n', start);
        // end includes the newline, so cutting text from start to end drops the line together with
        // its line break.
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
        auto line = trimmed(text.substr(start, end - start));
        if (!line.empty()) {
            answer.line = std::string(line);
            answer.kind = takeKind(line);
            answer.result = readAnswer(std::string(line));
            // Blank lines before the answer stay in remaining; only the answer's own line is
            // removed.
            answer.remaining = std::string(text.substr(0, start)) + std::string(text.substr(end));
            return answer;
        }
        start = end;
    }
    // No non-empty line: result stays empty and the text is kept unchanged.
    answer.remaining = std::string(text);
    return answer;
}

ScriptedFileDialogs::ScriptedFileDialogs(std::string answersFile, platform::EventLoop& loop, platform::Logger& log)
    : answersFile_(std::move(answersFile)), loop_(loop), log_(log) {}

// The file holds a few lines written by a test: taking the answer right here
// keeps answers in the order the dialogs were asked.
void ScriptedFileDialogs::show(const platform::FileDialogRequest& request, Done done) {
    const std::string kind = kindName(request.kind);
    const auto text = readWholeFile(answersFile_);
    // A missing or unreadable file is read as empty text, which cancels the dialog.
    ScriptedAnswer answer = takeScriptedAnswer(text.value_or(""));
    FileDialogResult result;
    if (!answer.result) {
        log_.warning(std::string(kLogText) + " no answer left, cancelling", kind + " → cancel");
        result.status = FileDialogResult::Status::Cancelled;
    } else {
        result = std::move(*answer.result);
        // An answer for the other kind of dialog turns into a failure but is still used up, so the
        // next dialog reads the next line.
        if (answer.kind && *answer.kind != request.kind) {
            result = FileDialogResult{FileDialogResult::Status::Failed,
                                      {},
                                      std::string("scripted answer for a ") + kindName(*answer.kind) +
                                          " dialog, given to " + kind + ": " + answer.line};
        }
        // If the rewrite fails, the file keeps the line, so the next dialog reads the same answer
        // again; this one is still used.
        if (!writeWholeFile(answersFile_, answer.remaining))
            log_.warning(std::string(kLogText) + " could not rewrite the answers file", answersFile_);
        if (result.status == FileDialogResult::Status::Failed)
            log_.warning(kLogText, kind + " → " + result.error);
        else
            log_.debug(kLogText, kind + " → " + answer.line);
    }
    // done is run later from the event loop, not from inside show.
    loop_.post([done = std::move(done), result = std::move(result)] { done(result); });
}

} // namespace quavel::host

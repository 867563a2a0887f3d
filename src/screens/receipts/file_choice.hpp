#pragma once
// A file picked in the native chooser for a scan or a statement: the name is
// checked first (a refused file is never read), the bytes are read off the
// interface thread and held in the page uploads, and the page receives only
// the id it is held under.
#include "platform/event_loop.hpp"
#include "platform/file_dialogs.hpp"
#include "platform/page_uploads.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::screens::receipts {

inline constexpr const char* kFileTooLargeMessage = "This file is too large.";

struct PendingFile {
    std::string id;
    std::string name;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(PendingFile, id, name)

// A file, a refusal, or neither when the user cancelled.
struct FileChoice {
    std::optional<PendingFile> file;
    std::optional<std::string> error;
};
void to_json(nlohmann::json& j, const FileChoice& choice);

// The type a file's name ending stands for: the photo types, "application/pdf",
// or "" for any other name. A picked file has only its name to go by.
std::string mimeTypeOfName(std::string_view fileName);

// Chooser patterns for file-name endings in both letter cases ("*.jpg",
// "*.JPG"): a chooser's patterns are matched case by case.
std::vector<std::string> namePatterns(std::initializer_list<std::string_view> endings);

struct FileChooser {
    platform::FileDialogs* dialogs; // none: no chooser on this platform
    platform::EventLoop& loop;
    platform::PageUploads& uploads;
    // Expires with the owner of `uploads`: a read that ends later holds nothing.
    std::weak_ptr<char> alive;
};

struct FileChoiceRules {
    platform::FileDialogRequest request;
    // The refusal text for a file of this name and type, none to take it.
    std::function<std::optional<std::string>(std::string_view name, std::string_view mimeType)> refusal;
    // What a file that cannot be read says.
    std::string unreadable;
};

// Shows the chooser and answers once on the loop. The chooser's folder and
// the file's path stay in the core.
void chooseFile(FileChooser chooser, FileChoiceRules rules, std::function<void(FileChoice)> done);

} // namespace quavel::screens::receipts

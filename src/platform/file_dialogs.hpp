#pragma once
// Native open and save dialogs for ledger files. The page never names a path:
// files reach the core only through these dialogs. Completions run on the
// event loop.
#include <functional>
#include <string>
#include <vector>

namespace quavel::platform {

struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    std::string title;
    std::string filterName;               // e.g. "SQLite database"
    std::vector<std::string> patterns;    // e.g. "*.sqlite"
    std::vector<std::string> mimeTypes;   // e.g. "application/octet-stream"
    std::string suggestedName;            // save dialogs only
    std::string startFolder;              // folder the dialog opens in
};

struct FileDialogResult {
    enum class Status {
        Chosen,    // `path` is the chosen file
        Cancelled, // the user closed the dialog without a choice
        Refused,   // the platform does not allow dialogs here
        Failed     // the dialog could not be shown; `error` says why
    };
    Status status = Status::Cancelled;
    std::string path;
    std::string error;
};

class FileDialogs {
public:
    using Done = std::function<void(FileDialogResult)>;
    virtual ~FileDialogs() = default;
    // Whether dialogs can be shown at all (a display, a toolkit).
    virtual bool available() const = 0;
    virtual void show(const FileDialogRequest& request, Done done) = 0;
};


} // namespace quavel::platform

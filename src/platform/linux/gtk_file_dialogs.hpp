#pragma once
// Native GTK 3 open and save dialogs (through the desktop portal when the
// program runs sandboxed). Shown modal to the main window; the answer arrives
// on the GTK main loop.
#include "platform/file_dialogs.hpp"

typedef struct _GtkWindow GtkWindow;

namespace quavel::platform::linux_impl {

class GtkFileDialogs : public FileDialogs {
public:
    // `parent` may be null (no main window yet); it must outlive the dialogs.
    explicit GtkFileDialogs(GtkWindow* parent = nullptr) : parent_(parent) {}

    void setParent(GtkWindow* parent) { parent_ = parent; }
    bool available() const override;
    void show(const FileDialogRequest& request, Done done) override;

private:
    GtkWindow* parent_;
};

} // namespace quavel::platform::linux_impl

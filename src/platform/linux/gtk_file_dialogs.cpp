/*
 * Shows GTK native open and save dialogs and reports each outcome through a Done callback. show
 * sets up the chooser and hands a heap PendingDialog to the "response" signal. onResponse takes it
 * back, builds the result, hides the dialog and releases it from an idle callback before calling
 * done. Without a display, show answers Refused, also from an idle callback, so done never runs
 * inside show itself.
 */
#include "platform/linux/gtk_file_dialogs.hpp"

#include <gtk/gtk.h>

#include <memory>

namespace quavel::platform::linux_impl {

namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GFree {
    void operator()(gpointer p) const { g_free(p); }
};

// One dialog waiting for its answer. Owned by the "response" handler, which
// runs exactly once; dropping it releases the dialog.
struct PendingDialog {
    std::unique_ptr<GtkFileChooserNative, GObjectUnref> dialog;
    FileDialogs::Done done;
};

void onResponse(GtkNativeDialog* native, gint response, gpointer data) {
    // Takes back the ownership that show released into the signal's user data.
    std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
    // Disconnected first, so a later emission cannot reach the freed data.
    g_signal_handlers_disconnect_by_data(native, data);
    FileDialogResult result;
    if (response == GTK_RESPONSE_ACCEPT) {
        std::unique_ptr<GFile, GObjectUnref> file(gtk_file_chooser_get_file(GTK_FILE_CHOOSER(native)));
        // Null for a location without a local path; the string is freed with g_free.
        std::unique_ptr<char, GFree> path(file ? g_file_get_path(file.get()) : nullptr);
        if (path) {
            result.status = FileDialogResult::Status::Chosen;
            result.path = path.get();
        } else {
            // A location without a local path (a remote share) cannot be
            // written through ordinary file calls.
            result.status = FileDialogResult::Status::Failed;
            result.error = "the chosen location is not a local file";
        }
    } else {
        result.status = FileDialogResult::Status::Cancelled;
    }
    // Taken out before pending is handed to the idle delete.
    auto done = std::move(pending->done);
    gtk_native_dialog_hide(native);
    // Release the dialog after its signal emission has returned.
    g_idle_add(
        [](gpointer p) -> gboolean {
            delete static_cast<PendingDialog*>(p); // NOLINT: handed over below
            return G_SOURCE_REMOVE;
        },
        pending.release());
    // Called last, after the dialog is hidden.
    done(std::move(result));
}

gboolean deliverUnavailable(gpointer data) {
    // Owns the Done that show allocated for the idle source, and frees it after the call.
    std::unique_ptr<FileDialogs::Done> done(static_cast<FileDialogs::Done*>(data));
    (*done)(FileDialogResult{FileDialogResult::Status::Refused, {}, {}});
    return G_SOURCE_REMOVE;
}

} // namespace

// Dialogs need a default display.
bool GtkFileDialogs::available() const { return gdk_display_get_default() != nullptr; }

void GtkFileDialogs::show(const FileDialogRequest& request, Done done) {
    if (!available()) {
        // Answer on the loop, as a shown dialog would.
        g_idle_add(deliverUnavailable, new Done(std::move(done))); // NOLINT: owned by the idle source
        return;
    }
    const bool save = request.kind == FileDialogRequest::Kind::Save;
    auto pending = std::make_unique<PendingDialog>();
    pending->dialog.reset(gtk_file_chooser_native_new(
        request.title.c_str(), parent_, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
        save ? "_Save" : "_Open", "_Cancel"));
    auto* chooser = GTK_FILE_CHOOSER(pending->dialog.get());
    // Modal only when there is a parent window.
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(pending->dialog.get()), parent_ != nullptr);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, FALSE);

    // Patterns and MIME types are used only when the filter has a name.
    if (!request.filterName.empty()) {
        GtkFileFilter* filter = gtk_file_filter_new(); // floating; the chooser takes it
        gtk_file_filter_set_name(filter, request.filterName.c_str());
        for (const auto& pattern : request.patterns) gtk_file_filter_add_pattern(filter, pattern.c_str());
        for (const auto& mime : request.mimeTypes) gtk_file_filter_add_mime_type(filter, mime.c_str());
        gtk_file_chooser_add_filter(chooser, filter);
    }
    if (!request.startFolder.empty()) gtk_file_chooser_set_current_folder(chooser, request.startFolder.c_str());
    if (save) {
        // GTK asks before replacing an existing file.
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        if (!request.suggestedName.empty()) gtk_file_chooser_set_current_name(chooser, request.suggestedName.c_str());
    }

    // done is stored last, once every setting is in place.
    pending->done = std::move(done);
    GtkNativeDialog* native = GTK_NATIVE_DIALOG(pending->dialog.get());
    g_signal_connect(native, "response", G_CALLBACK(onResponse), pending.release());
    // Returns at once; the answer arrives later through onResponse.
    gtk_native_dialog_show(native);
}

} // namespace quavel::platform::linux_impl

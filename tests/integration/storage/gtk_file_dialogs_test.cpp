// The native GTK dialogs under Xvfb: the dialog is found among the toplevel
// windows and answered the way a user would, through its buttons.
#include "platform/linux/gtk_file_dialogs.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace quavel::platform::linux_impl {
namespace {

// Iterates the GTK main context until `ready` or about ten seconds passed.
template <typename Ready>
bool iterateUntil(Ready ready) {
    // Each pass dispatches at most one event without blocking (FALSE), and sleeps 1 ms only when
    // nothing was pending. ready() is checked once more at the end, so a condition met on the
    // final pass still counts.
    for (int i = 0; i < 10000 && !ready(); ++i) {
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    return ready();
}

GtkFileChooserDialog* shownChooser() {
    GList* windows = gtk_window_list_toplevels();
    GtkFileChooserDialog* found = nullptr;
    // Keeps the last visible file chooser in the toplevel list and returns nullptr when none is
    // shown.
    for (GList* it = windows; it; it = it->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data)))
            found = GTK_FILE_CHOOSER_DIALOG(it->data);
    // Only the list is freed; the windows in it are not referenced by gtk_window_list_toplevels.
    g_list_free(windows);
    return found;
}

// Lets the chooser load its folder, as it has by the time a person clicks.
void settle() {
    // 500000 µs, half a second, measured on the monotonic clock so wall-clock changes do not
    // shorten it.
    const gint64 until = g_get_monotonic_time() + 500000;
    iterateUntil([&] { return g_get_monotonic_time() > until; });
}

void press(GtkFileChooserDialog* dialog, int response) {
    // An ASSERT failure here returns from press only; the calling test goes on and then fails
    // waiting for a result.
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
    ASSERT_NE(button, nullptr);
    gtk_button_clicked(GTK_BUTTON(button));
}

class GtkFileDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test binaries running at the same time from sharing one folder.
        folder = std::filesystem::temp_directory_path() / ("quavel-dialogs-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    FileDialogRequest ledgerRequest(FileDialogRequest::Kind kind) {
        FileDialogRequest request;
        request.kind = kind;
        request.title = "Save Quavel database";
        request.filterName = "SQLite database";
        request.patterns = {"*.sqlite"};
        request.mimeTypes = {"application/octet-stream"};
        // Only Save requests get a suggested name; Open requests leave it unset.
        if (kind == FileDialogRequest::Kind::Save) request.suggestedName = "quavel.sqlite";
        request.startFolder = folder.string();
        return request;
    }

    std::filesystem::path folder;
    GtkFileDialogs dialogs;
};

TEST_F(GtkFileDialogsTest, SaveDialogSuggestsTheNameAndFolderAndGivesThePath) {
    ASSERT_TRUE(dialogs.available());
    std::optional<FileDialogResult> result;
    dialogs.show(ledgerRequest(FileDialogRequest::Kind::Save), [&](FileDialogResult r) { result = std::move(r); });
    GtkFileChooserDialog* chooser = nullptr;
    // The assignment inside the predicate keeps the chooser that was found for the checks below.
    ASSERT_TRUE(iterateUntil([&] { return (chooser = shownChooser()) != nullptr; }));
    EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(chooser)), GTK_FILE_CHOOSER_ACTION_SAVE);
    gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser));
    EXPECT_STREQ(name, "quavel.sqlite");
    g_free(name);
    GtkFileFilter* filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser));
    ASSERT_NE(filter, nullptr);
    EXPECT_STREQ(gtk_file_filter_get_name(filter), "SQLite database");
    // The callback is not called while the dialog is up; a result arrives only after a button is
    // pressed.
    EXPECT_FALSE(result); // nothing until the user answers

    // Accepting before the folder loads could give a path outside folder, and the test expects
    // folder/quavel.sqlite.
    settle();
    press(chooser, GTK_RESPONSE_ACCEPT);
    iterateUntil([&] { return result.has_value(); });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, FileDialogResult::Status::Chosen);
    EXPECT_EQ(result->path, (folder / "quavel.sqlite").string());
}

TEST_F(GtkFileDialogsTest, CancellingGivesCancelled) {
    // One dialogs object serves both kinds. The final wait for no visible chooser keeps the Save
    // pass from picking up the Open dialog.
    for (auto kind : {FileDialogRequest::Kind::Open, FileDialogRequest::Kind::Save}) {
        std::optional<FileDialogResult> result;
        dialogs.show(ledgerRequest(kind), [&](FileDialogResult r) { result = std::move(r); });
        GtkFileChooserDialog* chooser = nullptr;
        ASSERT_TRUE(iterateUntil([&] { return (chooser = shownChooser()) != nullptr; }));
        settle();
        press(chooser, GTK_RESPONSE_CANCEL);
        ASSERT_TRUE(iterateUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result->status, FileDialogResult::Status::Cancelled);
        EXPECT_TRUE(iterateUntil([] { return shownChooser() == nullptr; })) << "the dialog stays open";
    }
}

} // namespace
} // namespace quavel::platform::linux_impl

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // No portal, no settings or accessibility daemons that would outlive the test.
    g_setenv("GTK_USE_PORTAL", "0", TRUE);
    g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
    g_setenv("NO_AT_BRIDGE", "1", TRUE);
    // With no display the binary exits with 1 and runs no tests.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}

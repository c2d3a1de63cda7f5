// The photo album's picture chooser as the user sees it: its one filter carries a name (GTK
// shows an unnamed one as "Untitled filter"), it opens in the folder it is given, and closing it
// answers with no picture.
#include "common/ScratchFolder.h"
#include "gtk/GtkImageChooser.h"
#include "support/GtkTestLoop.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <optional>

namespace {

GtkWidget* visibleFileChooser()
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* window = windows; window; window = window->next) {
        if (GTK_IS_FILE_CHOOSER(window->data) && gtk_widget_get_visible(GTK_WIDGET(window->data)))
            found = GTK_WIDGET(window->data);
    }
    g_list_free(windows);
    return found;
}

TEST(ImageChooserGtk, OffersANamedPictureFilterInTheGivenFolder)
{
    ASSERT_TRUE(testsupport::installGtkBackend()) << "no display";
    testsupport::ScratchFolder album("siteshell-chooser-it");
    gtkbackend::GtkImageChooser chooser;
    std::optional<std::optional<std::filesystem::path>> answer;
    chooser.chooseImage(album.path(), [&](std::optional<std::filesystem::path> file) { answer = std::move(file); });
    GtkWidget* dialog = nullptr;
    ASSERT_TRUE(testsupport::runUntil([&] { return (dialog = visibleFileChooser()) != nullptr; })) << "the chooser shows";

    GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(dialog));
    ASSERT_EQ(g_slist_length(filters), 1u);
    const char* name = gtk_file_filter_get_name(GTK_FILE_FILTER(filters->data));
    EXPECT_STREQ(name, "图片");
    g_slist_free(filters);
    ASSERT_TRUE(testsupport::runUntil([&] {
        g_autofree gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
        return folder && std::filesystem::path(folder) == album.path();
    })) << "it opens in the album's folder";

    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(testsupport::runUntil([&] { return answer.has_value(); })) << "closing it answers";
    EXPECT_FALSE(*answer) << "with no picture";
}

} // namespace

#include "gtk/GtkImageChooser.h"

#include "base/RunLoop.h"
#include "gtk/GObjectHandles.h"

#include <gtk/gtk.h>

namespace gtkbackend {

void GtkImageChooser::chooseImage(const std::filesystem::path& startFolder, std::function<void(std::optional<std::filesystem::path>)> done)
{
    // The dialog lives until it answers: the pending choice holds it, and the answer lets both go.
    struct Pending {
        GRefPtr<GtkFileChooserNative> dialog;
        std::function<void(std::optional<std::filesystem::path>)> done;
    };
    auto* pending = new Pending { adoptGRef(gtk_file_chooser_native_new("相册", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr)), std::move(done) };
    GtkFileChooserNative* chooser = pending->dialog;
    GtkFileFilter* pictures = gtk_file_filter_new();
    // Named: the chooser shows its filter's name, and an unnamed one as "Untitled filter".
    gtk_file_filter_set_name(pictures, "图片");
    gtk_file_filter_add_pixbuf_formats(pictures);
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), pictures);
    if (!startFolder.empty())
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), startFolder.c_str());
    g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        std::optional<std::filesystem::path> file;
        if (response == GTK_RESPONSE_ACCEPT) {
            if (GUniquePtr<gchar> name { gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)) })
                file = std::filesystem::path(name.get());
        }
        base::MainQueue::async([callback = std::move(pending->done), file] { callback(file); });
    }),
        pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

} // namespace gtkbackend

#include "gtk/GtkPasteboard.h"

#include "gtk/GObjectHandles.h"

#include <gtk/gtk.h>

namespace gtkbackend {

static GtkClipboard* clipboard()
{
    return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
}

std::optional<std::string> GtkPasteboard::string() const
{
    GUniquePtr<gchar> text(gtk_clipboard_wait_for_text(clipboard()));
    if (!text)
        return std::nullopt;
    return std::string(text.get());
}

void GtkPasteboard::setString(const std::string& text)
{
    auto* board = clipboard();
    gtk_clipboard_set_text(board, text.data(), static_cast<gint>(text.size()));
    // Every target may be kept by the clipboard manager; without one, storing does nothing.
    gtk_clipboard_set_can_store(board, nullptr, 0);
    gtk_clipboard_store(board);
}

} // namespace gtkbackend

#pragma once

// Shows the application's window in a GTK window of the device profile's screen size: the view
// tree is drawn with Cairo, and each web view's widget is placed at its frame.
#include "ui/Window.h"

#include <gtk/gtk.h>

namespace gtkbackend {

class GtkWindowHost final : public ui::WindowHost {
public:
    GtkWindowHost();
    ~GtkWindowHost() override;

    void windowDidBecomeVisible(ui::Window&) override;
    void viewNeedsDisplay(ui::Window&, ui::View&) override;

    GtkWidget* toplevel() const { return m_toplevel; }
    // Writes a PNG of the whole window; false on failure.
    bool writeScreenshot(const std::string& path);

private:
    static gboolean draw(GtkWidget*, cairo_t*, gpointer);
    void scheduleSync();
    void syncWebViews();

    GtkWidget* m_toplevel { nullptr };
    GtkWidget* m_fixed { nullptr };
    GtkWidget* m_canvas { nullptr };
    ui::Window* m_window { nullptr };
    guint m_syncSource { 0 };
};

} // namespace gtkbackend

/*
 * Turns GDK's frame synchronisation for one toplevel on or off to match whether the window manager
 * advertises _NET_WM_FRAME_DRAWN. The choice is made again when the widget is realized, when its
 * WM_STATE property changes, and, on X11 screens only, when the window manager changes. The
 * handlers receive this object as their data and are disconnected when its SignalConnection
 * members go. update() does nothing before the widget has a window, or when that window is not an
 * X11 window.
 */
#include "gtk/FrameSyncWatch.h"

#include <gdk/gdkx.h>

namespace gtkbackend {

FrameSyncWatch::FrameSyncWatch(GtkWidget* toplevel)
    : m_toplevel(toplevel)
{
    // Property-notify events reach the widget only with this mask, so without it a window manager
    // taking over the window would go unnoticed.
    gtk_widget_add_events(toplevel, GDK_PROPERTY_CHANGE_MASK);
    m_realize = connectSignal(toplevel, "realize", G_CALLBACK(+[](GtkWidget*, gpointer data) {
        static_cast<FrameSyncWatch*>(data)->update();
    }),
        this);
    m_property = connectSignal(toplevel, "property-notify-event", G_CALLBACK(+[](GtkWidget*, GdkEventProperty* event, gpointer data) -> gboolean {
        if (event->atom == gdk_atom_intern_static_string("WM_STATE"))
            static_cast<FrameSyncWatch*>(data)->update();
        // FALSE lets other handlers of the widget still see the property event.
        return FALSE;
    }),
        this);
    GdkScreen* screen = gtk_widget_get_screen(toplevel);
    if (GDK_IS_X11_SCREEN(screen)) {
        m_managerChanged = connectSignal(screen, "window-manager-changed", G_CALLBACK(+[](GdkScreen*, gpointer data) {
            static_cast<FrameSyncWatch*>(data)->update();
        }),
            this);
    }
    // A widget that is already realized gets no further realize signal, so the current state is
    // applied here.
    if (gtk_widget_get_realized(toplevel))
        update();
}

void FrameSyncWatch::update()
{
    GdkWindow* window = gtk_widget_get_window(m_toplevel);
    if (!window || !GDK_IS_X11_WINDOW(window))
        return;
    // False with no window manager (GDK keeps no answer then) and with one that does not
    // synchronise frames; GDK synchronises only when this is true.
    const bool offered = gdk_x11_screen_supports_net_wm_hint(gdk_window_get_screen(window), gdk_atom_intern_static_string("_NET_WM_FRAME_DRAWN"));
    gdk_x11_window_set_frame_sync_enabled(window, offered);
}

} // namespace gtkbackend

#pragma once

// Keeps GDK's frame synchronisation with the window manager on only while the window manager
// offers it.
//
// Under X11, GDK ends each frame of a toplevel by asking whether the window manager takes part
// in frame synchronisation (_NET_WM_FRAME_DRAWN). A window manager's answer is kept; with no
// window manager running, GDK asks the X server again at the end of every frame, a round trip
// that waits until the server has drawn everything the frame sent (5-15 ms in a frame of a
// sliding panel on a busy machine). Without a window manager there is nothing to synchronise
// with, so the window's frame synchronisation is off while none offers it, and is asked for
// again when a window manager starts (it marks the window it takes over: WM_STATE) or goes.
// Other backends than X11 are left alone.
#include "gtk/GObjectHandles.h"

#include <gtk/gtk.h>

namespace gtkbackend {

class FrameSyncWatch {
public:
    explicit FrameSyncWatch(GtkWidget* toplevel);
    FrameSyncWatch(const FrameSyncWatch&) = delete;
    FrameSyncWatch& operator=(const FrameSyncWatch&) = delete;

private:
    void update();

    GtkWidget* m_toplevel;
    SignalConnection m_realize;
    SignalConnection m_property;
    SignalConnection m_managerChanged;
};

} // namespace gtkbackend

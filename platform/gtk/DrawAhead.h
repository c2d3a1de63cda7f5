#pragma once

// Draws views once, off the screen, before they first come into sight: a panel waiting beyond
// the window's edge shows its rows for the first time in a frame of its slide, and that frame
// would otherwise load the rows' font and render their glyphs, and take a few milliseconds
// more than the frames around it. Drawn ahead on a surface like the window's, so that the
// same caches fill (Pango's fonts, Cairo's glyphs, the glyphs and images held by the X
// server), those frames find them ready.
//
// The views wait for the main loop's idle priority (after input, frames and the engine's
// messages) and are drawn then, once; nothing stays scheduled afterwards.
#include "gtk/GObjectHandles.h"

#include <gtk/gtk.h>

#include <memory>
#include <vector>

namespace ui {
class Object;
class View;
}

namespace gtkbackend {

class DrawAhead {
public:
    explicit DrawAhead(GtkWidget* toplevel);
    DrawAhead(const DrawAhead&) = delete;
    DrawAhead& operator=(const DrawAhead&) = delete;

    // The view is drawn at the next idle time, once however often it was asked for; views gone
    // by then are left out.
    void add(ui::View&);

private:
    void drawWaiting();

    GtkWidget* m_toplevel;
    std::vector<std::weak_ptr<ui::Object>> m_waiting;
    IdleCall m_idle { G_PRIORITY_DEFAULT_IDLE, [this] { drawWaiting(); } };
};

} // namespace gtkbackend

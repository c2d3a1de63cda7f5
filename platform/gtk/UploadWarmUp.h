#pragma once

// Makes the memory through which the window's drawings reach the X server ready before a
// movement needs it.
//
// The engine hands GTK its page as an image in the app's memory, and Cairo sends such an image
// to the X server through shared memory: it copies the image into a block of a shared segment
// it keeps (a few megabytes, created at the first such drawing) and the server reads it from
// there. A block used for the first time has no pages yet: the copy takes a page fault for
// each 4 KiB, each page cleared by the kernel, and the server maps each page as it first reads
// it. The first frames of a scroll, the frame in which a sliding side menu's damage first
// passes half the page and the first frames after the window turns each took a block for the
// first time: 2.5-16 ms of the main thread in that one frame, where the same copy into pages
// already there takes a fraction of a millisecond. Blocks freed are handed out again, the last
// freed first, so the blocks those drawings take are filled once and sent to the server once,
// at the main loop's idle priority after the page's first frame, and let go; a small block
// stays taken so that Cairo keeps the segment. About three megabytes of the shared segment stay
// in use (a scroll used two to three of them before).
#include "gtk/GObjectHandles.h"
#include "ui/CairoHandle.h"

#include <gtk/gtk.h>

namespace gtkbackend {

class UploadWarmUp {
public:
    explicit UploadWarmUp(GtkWidget* toplevel);
    UploadWarmUp(const UploadWarmUp&) = delete;
    UploadWarmUp& operator=(const UploadWarmUp&) = delete;

    // Called once the window has drawn a page: the blocks are filled at the next idle time, once
    // in the window's life.
    void pageDrawn();
    bool isAsked() const { return m_asked; }
    // How many times the blocks were filled (tests).
    unsigned warmUps() const { return m_warmUps; }

private:
    void warmUp();

    GtkWidget* m_toplevel;
    bool m_asked { false };
    unsigned m_warmUps { 0 };
    IdleCall m_idle { G_PRIORITY_DEFAULT_IDLE, [this] { warmUp(); } };
    ui::CairoPtr<cairo_surface_t> m_keeper;
};

} // namespace gtkbackend

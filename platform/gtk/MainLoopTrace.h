#pragma once

// A benchmark's view of the main thread, off unless SITESHELL_MAIN_LOOP_TRACE names a file: each
// stretch the main loop spends awake (from a poll's return to the next poll: the tasks, events and
// drawing of one iteration) of a millisecond or more, and each frame the window paints, one line
// each, written as they happen ("busy <start ms> <duration ms>", "frame <ms>", on the monotonic
// clock). Nothing of it runs when the variable is not set.
#include <gtk/gtk.h>

namespace gtkbackend::MainLoopTrace {

// Starts the trace of the main loop when the variable asks for it.
void installIfAsked();
// Adds the window's painted frames to the trace (nothing when no trace runs).
void watchWindow(GtkWidget* toplevel);

} // namespace gtkbackend::MainLoopTrace

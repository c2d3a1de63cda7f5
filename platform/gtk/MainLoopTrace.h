#pragma once

// A benchmark's view of the main thread, off unless SITESHELL_MAIN_LOOP_TRACE names a file: each
// stretch the main loop spends awake (from a poll's return to the next poll: the tasks, events and
// drawing of one iteration) of a millisecond or more, and each frame the window paints, one line
// each, written as they happen ("busy <start ms> <duration ms>", "frame <ms>", on the monotonic
// clock). A frame that shows a view of ours changed as a whole since the last one (moved, resized,
// turned, faded or restyled, not only content drawn inside it, and not the page's own painting)
// is written "frame <ms> changed", so that a benchmark can count the frames of a movement from
// the first that shows it to the last.
// With SITESHELL_MAIN_LOOP_TRACE_STACKS=1 as well, a helper thread samples the main thread's stack
// every 4 ms of a stretch that has lasted 12 ms ("stack <stretch start ms> <ms> <frames>...", each
// frame a module and offset or exported symbol), to name what a long stretch spends its time on;
// the sampling itself costs the stretch a little. Nothing of it runs when the variable is not set.
#include <gtk/gtk.h>

namespace gtkbackend::MainLoopTrace {

// Starts the trace of the main loop when the variable asks for it.
void installIfAsked();
// Adds the window's painted frames to the trace (nothing when no trace runs).
void watchWindow(GtkWidget* toplevel);
// A view of the window changed as a whole; the next frame painted shows it.
void noteViewChanged();

} // namespace gtkbackend::MainLoopTrace

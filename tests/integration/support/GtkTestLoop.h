#pragma once

// The desktop backend and its GLib run loop inside the test process.
//
//     ASSERT_TRUE(testsupport::installGtkBackend()) << "no display";
//     ... start something asynchronous ...
//     ASSERT_TRUE(testsupport::runUntil([&] { return done; }));
#include "gtk/GLibRunLoop.h"

#include <functional>

namespace testsupport {

// Installs the whole desktop backend once per process; false when no display can be opened.
// Simulated clicks are core X events, which GDK reads only without XInput 2, so the process (and
// what it starts) uses core device events.
bool installGtkBackend();

// The main run loop as a GLib run loop: the installed backend's, or else one installed now.
gtkbackend::GLibRunLoop& mainLoop();

// Turns the main loop until `done` holds; false when `timeoutSeconds` pass first. The time-out
// bounds the wait, it is not a measured time. `done` is also asked every 20 ms, so it may read
// what changes outside the loop (another thread, another process, a file).
bool runUntil(const std::function<bool()>& done, double timeoutSeconds = 20);

} // namespace testsupport

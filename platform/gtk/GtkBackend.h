#pragma once

// The desktop backend: installs the GLib run loop, the GTK window host, the Pango text measurer,
// the gdk-pixbuf image decoder, the WebKitGTK web engine and the libcurl HTTP transport. The one place that knows GTK,
// WebKit and GLib types.
#include <string>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;

namespace gtkbackend {

struct Options {
    // When set, the app writes a PNG of the whole window once the first page load has
    // finished and the engine has painted the page, then quits with status 0.
    std::string screenshotPath;
    // When no page finishes loading in this time, the window is taken as it is.
    double screenshotTimeout { 30 };
    // How long a finished page may take to report a painted frame before the window is taken.
    double screenshotPaintTimeout { 5 };
    // The engine's processes start at once and every web view runs in that one web process;
    // off, each web view starts a web process of its own at its first load (the kit-pool
    // benchmark measures both).
    bool sharedWebProcess { true };
};

// Publishes the session bus's address in the environment when the environment names none: the
// session's bus in the runtime folder when there is one, else an address that reaches no bus,
// so that no library starts a bus of its own (dbus-launch) that would outlive the app. Call it
// first in main, before any thread runs: it changes the environment.
void shareSessionBusAddress();

// Initialises GTK and installs every piece of the backend. False when no display can be opened.
bool install(int& argc, char**& argv, const Options&);

// Brings the app's window to the front, as when the user starts the app again.
void presentWindow();

// The environment variables that install() and shareSessionBusAddress() set for the app and its
// web engine alone (a value the user gave is not among them): the programs the app opens do not
// inherit them.
const std::vector<std::string>& engineOnlyEnvironment();

// Called by a web engine when a main-frame load finished (drives --screenshot); loads of web
// views outside the window (a pre-warmed kit web view) do not count.
void noteLoadFinished(WebKitWebView*, bool inWindow);

} // namespace gtkbackend

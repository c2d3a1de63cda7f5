#pragma once

// Keeps GTK from asking a web view to draw before its engine has handed it a first frame.
//
// A web view that holds no frame yet answers a draw by asking its web process for one and
// waiting for it on the main thread, up to half a second. While the first page's load is on its
// way the web process paints nothing (the page is between documents), and before it can commit
// the page it waits for the main thread to accept the response: each such draw stalls the app
// and holds the page for the whole wait. Chrome that repaints over a web view (a turning
// spinner, a progress bar, the status bar's clock) makes GTK redraw what lies beneath it, the
// web view included. Until the first frame there is nothing of the page to show, so the gate
// lets no draw reach the engine (what lies below the web view shows) until the engine, once
// the load has committed, marks its widget for redrawing with its first frame. A new web
// process has no frame of its own either: the gate closes again when one ends.
#include "gtk/GObjectHandles.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

namespace gtkbackend {

class FirstFrameGate {
public:
    explicit FirstFrameGate(WebKitWebView*);
    ~FirstFrameGate();
    FirstFrameGate(const FirstFrameGate&) = delete;
    FirstFrameGate& operator=(const FirstFrameGate&) = delete;

    // Whether draws of the web view reach its engine.
    bool isOpen() const { return m_state == State::Open; }

private:
    enum class State { WaitingForCommit,
        WaitingForFrame,
        Open };

    static gboolean draw(GtkWidget*, cairo_t*, gpointer);
    static void realized(GtkWidget*, gpointer);
    static void unrealized(GtkWidget*, gpointer);
    static void loadChanged(WebKitWebView*, WebKitLoadEvent, gpointer);
    static void webProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
    static void windowInvalidated(GdkWindow*, cairo_region_t*);

    void watchWindow();
    void forgetWindow();

    WebKitWebView* m_webView;
    State m_state { State::WaitingForCommit };
    // The web view's own window, whose invalidations the gate watches.
    GdkWindow* m_window { nullptr };
    std::vector<SignalConnection> m_connections;
};

} // namespace gtkbackend

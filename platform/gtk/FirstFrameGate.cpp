#include "gtk/FirstFrameGate.h"

namespace gtkbackend {

static constexpr const char* gateKey = "siteshell-first-frame-gate";

FirstFrameGate::FirstFrameGate(WebKitWebView* webView)
    : m_webView(webView)
{
    // Connected before the engine's own drawing, which a handled draw never reaches.
    m_connections.push_back(connectSignal(webView, "draw", G_CALLBACK(&FirstFrameGate::draw), this));
    m_connections.push_back(connectSignal(webView, "realize", G_CALLBACK(&FirstFrameGate::realized), this));
    m_connections.push_back(connectSignal(webView, "unrealize", G_CALLBACK(&FirstFrameGate::unrealized), this));
    m_connections.push_back(connectSignal(webView, "load-changed", G_CALLBACK(&FirstFrameGate::loadChanged), this));
    m_connections.push_back(connectSignal(webView, "web-process-terminated", G_CALLBACK(&FirstFrameGate::webProcessTerminated), this));
    if (gtk_widget_get_realized(GTK_WIDGET(webView)))
        watchWindow();
}

FirstFrameGate::~FirstFrameGate()
{
    forgetWindow();
    m_connections.clear();
}

gboolean FirstFrameGate::draw(GtkWidget*, cairo_t*, gpointer data)
{
    // Handled without the engine: what lies below the web view shows in its place.
    return !static_cast<FirstFrameGate*>(data)->isOpen();
}

void FirstFrameGate::realized(GtkWidget*, gpointer data)
{
    static_cast<FirstFrameGate*>(data)->watchWindow();
}

void FirstFrameGate::unrealized(GtkWidget*, gpointer data)
{
    static_cast<FirstFrameGate*>(data)->forgetWindow();
}

void FirstFrameGate::loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    auto* self = static_cast<FirstFrameGate*>(data);
    // Without a window of its own the widget's invalidations cannot be told from its
    // neighbours': the commit has to do, and a draw before the first frame then waits only for
    // the engine's first paint of the committed page.
    if (event == WEBKIT_LOAD_COMMITTED && self->m_state == State::WaitingForCommit)
        self->m_state = gtk_widget_get_has_window(GTK_WIDGET(self->m_webView)) ? State::WaitingForFrame : State::Open;
    // A load that has ended, committed or not, leaves the web process between no documents: it
    // answers at once when asked for a frame. Never keep a page from showing past that.
    if (event == WEBKIT_LOAD_FINISHED && self->m_state != State::Open) {
        self->m_state = State::Open;
        gtk_widget_queue_draw(GTK_WIDGET(self->m_webView));
    }
}

void FirstFrameGate::webProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data)
{
    static_cast<FirstFrameGate*>(data)->m_state = State::WaitingForCommit;
}

void FirstFrameGate::windowInvalidated(GdkWindow* window, cairo_region_t*)
{
    // The engine marks its widget for redrawing when a frame arrives. Before the commit the
    // widget's own invalidations (its window being shown, resized) bring no frame.
    auto* self = static_cast<FirstFrameGate*>(g_object_get_data(G_OBJECT(window), gateKey));
    if (self && self->m_state == State::WaitingForFrame)
        self->m_state = State::Open;
}

void FirstFrameGate::watchWindow()
{
    forgetWindow();
    GtkWidget* widget = GTK_WIDGET(m_webView);
    if (!gtk_widget_get_has_window(widget))
        return;
    m_window = gtk_widget_get_window(widget);
    if (!m_window)
        return;
    g_object_set_data(G_OBJECT(m_window), gateKey, this);
    gdk_window_set_invalidate_handler(m_window, &FirstFrameGate::windowInvalidated);
}

void FirstFrameGate::forgetWindow()
{
    if (!m_window)
        return;
    gdk_window_set_invalidate_handler(m_window, nullptr);
    g_object_set_data(G_OBJECT(m_window), gateKey, nullptr);
    m_window = nullptr;
}

} // namespace gtkbackend

// The yardstick of the launch benchmark: the least a program can do to show a page with this
// engine. One GTK window of the app's default size holding one web view that loads the address
// given on the command line; no settings, no chrome, no user agent of its own.
// For the smoothness benchmark, when SITESHELL_MAIN_LOOP_TRACE names a file it writes the same
// trace as the app does ("busy <start ms> <duration ms>" for each stretch of a millisecond or more
// its main loop spends awake, "frame <ms>" for each frame the window paints): the engine's own
// frames, to hold the app's against. Nothing of it runs otherwise.
#include <cstdio>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

FILE* trace = nullptr;
GPollFunc originalPoll = nullptr;
gint64 awakeSince = 0;

gint tracedPoll(GPollFD* fds, guint count, gint timeout)
{
    const gint64 asleep = g_get_monotonic_time();
    if (awakeSince && asleep - awakeSince >= 1000)
        std::fprintf(trace, "busy %.3f %.3f\n", awakeSince / 1000.0, (asleep - awakeSince) / 1000.0);
    gint result = originalPoll(fds, count, timeout);
    awakeSince = g_get_monotonic_time();
    return result;
}

void traceIfAsked(GtkWidget* window)
{
    const char* path = g_getenv("SITESHELL_MAIN_LOOP_TRACE");
    if (!path || !*path || !(trace = std::fopen(path, "w")))
        return;
    // Line-buffered: the benchmark ends the window by a signal and reads what was written.
    std::setvbuf(trace, nullptr, _IOLBF, 0);
    originalPoll = g_main_context_get_poll_func(nullptr);
    g_main_context_set_poll_func(nullptr, tracedPoll);
    g_signal_connect(window, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
        g_signal_connect(gtk_widget_get_frame_clock(widget), "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer) {
            std::fprintf(trace, "frame %.3f\n", g_get_monotonic_time() / 1000.0);
        }),
            nullptr);
    }),
        nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        g_printerr("usage: bare-webkit-window URL\n");
        return 2;
    }
    // Traced, the window makes its frames as the app does: the engine composites without GL.
    const bool traced = g_getenv("SITESHELL_MAIN_LOOP_TRACE");
    if (traced) {
        g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
        g_setenv("GDK_GL", "disable", FALSE);
    }
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 375, 667);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    traceIfAsked(window);
    GtkWidget* webView = webkit_web_view_new();
    if (traced)
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(webView)), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    gtk_container_add(GTK_CONTAINER(window), webView);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(webView), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

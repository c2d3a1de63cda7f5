#include "gtk/MainLoopTrace.h"

#include <cstdio>

namespace gtkbackend::MainLoopTrace {

namespace {

    FILE*& output()
    {
        static FILE* file = nullptr;
        return file;
    }

    GPollFunc& originalPoll()
    {
        static GPollFunc poll = nullptr;
        return poll;
    }

    gint64& awakeSince()
    {
        static gint64 since = 0;
        return since;
    }

    gint tracedPoll(GPollFD* fds, guint count, gint timeout)
    {
        const gint64 asleep = g_get_monotonic_time();
        if (const gint64 since = awakeSince(); since && asleep - since >= 1000)
            std::fprintf(output(), "busy %.3f %.3f\n", since / 1000.0, (asleep - since) / 1000.0);
        gint result = originalPoll()(fds, count, timeout);
        awakeSince() = g_get_monotonic_time();
        return result;
    }

    void afterPaint(GdkFrameClock*, gpointer)
    {
        std::fprintf(output(), "frame %.3f\n", g_get_monotonic_time() / 1000.0);
    }

} // namespace

void installIfAsked()
{
    const char* path = g_getenv("SITESHELL_MAIN_LOOP_TRACE");
    if (!path || !*path || output())
        return;
    output() = std::fopen(path, "w");
    if (!output())
        return;
    // Line-buffered: a benchmark ends the app by a signal and reads what was written.
    std::setvbuf(output(), nullptr, _IOLBF, 0);
    GMainContext* context = g_main_context_default();
    originalPoll() = g_main_context_get_poll_func(context);
    g_main_context_set_poll_func(context, tracedPoll);
}

void watchWindow(GtkWidget* toplevel)
{
    if (!output())
        return;
    auto connect = +[](GtkWidget* widget, gpointer) {
        if (GdkFrameClock* clock = gtk_widget_get_frame_clock(widget))
            g_signal_connect(clock, "after-paint", G_CALLBACK(afterPaint), nullptr);
    };
    if (gtk_widget_get_realized(toplevel))
        connect(toplevel, nullptr);
    else
        g_signal_connect(toplevel, "realize", G_CALLBACK(connect), nullptr);
}

} // namespace gtkbackend::MainLoopTrace

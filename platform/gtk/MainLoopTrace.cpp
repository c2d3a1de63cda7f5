#include "gtk/MainLoopTrace.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <thread>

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

    // When the main loop woke (0 while it sleeps in poll); read by the stack sampler's thread.
    std::atomic<gint64>& awakeSince()
    {
        static std::atomic<gint64> since { 0 };
        return since;
    }

    // Stacks of the main thread taken during one awake stretch, by a signal the sampler sends
    // once the stretch has lasted longer than a frame. Written by the signal handler on the main
    // thread, read back by the main thread at the stretch's end.
    constexpr gint64 sampleAfter = 12000; // microseconds awake before the first sample
    constexpr gint64 sampleEvery = 4000;
    constexpr int sampleDepth = 40;
    constexpr int sampleLimit = 32;
    struct Sample {
        gint64 time;
        int depth;
        std::array<void*, sampleDepth> frames;
    };
    std::array<Sample, sampleLimit> samples;
    std::atomic<int> sampleCount { 0 };
    pthread_t mainThread;

    void takeSample(int)
    {
        const int index = sampleCount.load(std::memory_order_relaxed);
        if (index >= sampleLimit)
            return;
        Sample& sample = samples[static_cast<size_t>(index)];
        sample.time = g_get_monotonic_time();
        sample.depth = backtrace(sample.frames.data(), sampleDepth);
        sampleCount.store(index + 1, std::memory_order_release);
    }

    void sampleLongStretches()
    {
        gint64 sampledStretch = 0, lastSample = 0;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const gint64 since = awakeSince().load(std::memory_order_acquire);
            const gint64 now = g_get_monotonic_time();
            if (!since || now - since < sampleAfter)
                continue;
            if (since == sampledStretch && now - lastSample < sampleEvery)
                continue;
            sampledStretch = since;
            lastSample = now;
            pthread_kill(mainThread, SIGPROF);
        }
    }

    // Each frame as "<module>+0x<offset>" (or "<module>:<symbol>" where the module exports it),
    // for addr2line to name afterwards.
    void writeSamples(gint64 stretchStart)
    {
        const int count = sampleCount.load(std::memory_order_acquire);
        for (int i = 0; i < count; ++i) {
            const Sample& sample = samples[static_cast<size_t>(i)];
            std::fprintf(output(), "stack %.3f %.3f", stretchStart / 1000.0, sample.time / 1000.0);
            // The first two frames are the handler and the signal trampoline.
            for (int f = 2; f < sample.depth; ++f) {
                Dl_info info {};
                if (dladdr(sample.frames[static_cast<size_t>(f)], &info) && info.dli_fname) {
                    const auto offset = reinterpret_cast<uintptr_t>(sample.frames[static_cast<size_t>(f)]) - reinterpret_cast<uintptr_t>(info.dli_fbase);
                    if (info.dli_sname)
                        std::fprintf(output(), " %s:%s", info.dli_fname, info.dli_sname);
                    else
                        std::fprintf(output(), " %s+0x%zx", info.dli_fname, static_cast<size_t>(offset) - 1);
                } else {
                    std::fprintf(output(), " ?");
                }
            }
            std::fprintf(output(), "\n");
        }
        sampleCount.store(0, std::memory_order_release);
    }

    gint tracedPoll(GPollFD* fds, guint count, gint timeout)
    {
        const gint64 asleep = g_get_monotonic_time();
        const gint64 since = awakeSince().exchange(0, std::memory_order_acq_rel);
        if (since && asleep - since >= 1000)
            std::fprintf(output(), "busy %.3f %.3f\n", since / 1000.0, (asleep - since) / 1000.0);
        if (sampleCount.load(std::memory_order_acquire))
            writeSamples(since);
        gint result = originalPoll()(fds, count, timeout);
        awakeSince().store(g_get_monotonic_time(), std::memory_order_release);
        return result;
    }

    bool& viewChanged()
    {
        static bool changed = false;
        return changed;
    }

    void afterPaint(GdkFrameClock*, gpointer)
    {
        std::fprintf(output(), viewChanged() ? "frame %.3f changed\n" : "frame %.3f\n", g_get_monotonic_time() / 1000.0);
        viewChanged() = false;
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

    const char* stacks = g_getenv("SITESHELL_MAIN_LOOP_TRACE_STACKS");
    if (!stacks || g_strcmp0(stacks, "1"))
        return;
    // The first backtrace loads the unwinder; the signal handler must not be the one to do it.
    std::array<void*, 4> warm;
    backtrace(warm.data(), static_cast<int>(warm.size()));
    mainThread = pthread_self();
    struct sigaction action {};
    action.sa_handler = takeSample;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPROF, &action, nullptr);
    std::thread(sampleLongStretches).detach();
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

void noteViewChanged()
{
    if (output())
        viewChanged() = true;
}

} // namespace gtkbackend::MainLoopTrace

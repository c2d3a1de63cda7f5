/*
 * Runs main-queue tasks as idle or timeout sources on GLib's default context. Each source owns a
 * Pending that holds the task, and a destroy notify frees it whether the source fires or is
 * destroyed. m_sources, guarded by m_mutex, maps task ids to source ids so cancel() and the
 * destructor can destroy sources still waiting. While a nested wait is active, m_nesting is above
 * zero, so dispatch() moves due tasks into m_held instead of running them. The outermost
 * runNestedUntil() then re-attaches them as idle sources under their old ids. Background tasks go
 * to a thread pool of up to four threads.
 */
#include "gtk/GLibRunLoop.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

namespace gtkbackend {

// Owned by its GSource and deleted by the destroy notify set in attach().
struct GLibRunLoop::Pending {
    GLibRunLoop* loop;
    base::TaskId id;
    base::Task task;
};

GLibRunLoop::GLibRunLoop()
    : m_loop(adoptGRef(g_main_loop_new(nullptr, FALSE)))
    , m_start(g_get_monotonic_time())
{
    // Each item is a heap copy made by postBackground(), deleted here once it has run.
    m_pool.reset(g_thread_pool_new([](gpointer data, gpointer) {
        auto* task = static_cast<base::Task*>(data);
        (*task)();
        delete task;
    },
        nullptr, 4, FALSE, nullptr));
}

GLibRunLoop::~GLibRunLoop()
{
    // Workers finish first (they may still post here), then every task still waiting goes:
    // its source would otherwise fire later on the default context with this loop gone.
    m_pool.reset();
    std::map<base::TaskId, unsigned> sources;
    {
        std::lock_guard lock(m_mutex);
        sources.swap(m_sources);
    }
    for (auto& [id, sourceId] : sources) {
        if (GSource* source = g_main_context_find_source_by_id(g_main_context_default(), sourceId))
            g_source_destroy(source);
    }
}

double GLibRunLoop::now() const
{
    // Seconds since construction; 1,500,000 µs elapsed gives 1.5.
    return static_cast<double>(g_get_monotonic_time() - m_start) / 1e6;
}

int GLibRunLoop::dispatch(void* data)
{
    auto* pending = static_cast<Pending*>(data);
    auto* loop = pending->loop;
    {
        std::lock_guard lock(loop->m_mutex);
        // The entry is erased before the task runs, so a cancel() of this id from now on finds no
        // source to destroy.
        loop->m_sources.erase(pending->id);
        if (loop->m_nesting > 0) {
            // The id travels with the task so cancel() can still drop it from m_held.
            loop->m_held.emplace_back(pending->id, std::move(pending->task));
            return G_SOURCE_REMOVE;
        }
    }
    // Runs outside the lock, since the task may post or cancel, and std::mutex is not recursive.
    pending->task();
    return G_SOURCE_REMOVE;
}

base::TaskId GLibRunLoop::post(base::Task task, double delay)
{
    std::lock_guard lock(m_mutex);
    return attach(m_nextId++, std::move(task), delay);
}

base::TaskId GLibRunLoop::attach(base::TaskId id, base::Task task, double delay)
{
    auto* pending = new Pending { this, id, std::move(task) };
    // Delay is in seconds, rounded to the nearest millisecond: 0.0104 gives 10 ms. A delay of zero
    // or less becomes an idle source.
    GSource* source = delay > 0 ? g_timeout_source_new(static_cast<guint>(delay * 1000 + 0.5)) : g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, reinterpret_cast<GSourceFunc>(&GLibRunLoop::dispatch), pending,
        [](gpointer data) { delete static_cast<Pending*>(data); });
    unsigned sourceId = g_source_attach(source, g_main_context_default());
    // The context holds its own reference from g_source_attach.
    g_source_unref(source);
    // Callers hold m_mutex, so a dispatch on another thread waits until this entry exists before
    // erasing it.
    m_sources[id] = sourceId;
    return id;
}

void GLibRunLoop::cancel(base::TaskId id)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_held, [id](const auto& held) { return held.first == id; });
    auto it = m_sources.find(id);
    if (it == m_sources.end())
        return;
    if (GSource* source = g_main_context_find_source_by_id(g_main_context_default(), it->second))
        g_source_destroy(source);
    m_sources.erase(it);
}

void GLibRunLoop::postBackground(base::Task task)
{
    g_thread_pool_push(m_pool.get(), new base::Task(std::move(task)), nullptr);
}

int GLibRunLoop::run()
{
    g_main_loop_run(m_loop.get());
    return m_status;
}

void GLibRunLoop::quit(int status)
{
    m_status = status;
    g_main_loop_quit(m_loop.get());
}

bool GLibRunLoop::runUntil(const std::function<bool()>& done, double timeout)
{
    gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(timeout * 1e6);
    // Every dispatch returns from the blocking iteration and `done` is asked again, so only an
    // otherwise idle wait needs waking: once, at the deadline, rather than by a ticking source.
    GSourceHandle wake;
    auto arm = [&] {
        // Time left, rounded up with one millisecond added so the wake comes after the deadline:
        // 2.3 ms left gives 3 + 1 = 4 ms.
        double milliseconds = std::ceil(double(deadline - g_get_monotonic_time()) / 1000) + 1;
        wake = GSourceHandle(g_timeout_add(
            static_cast<guint>(std::clamp(milliseconds, 1.0, double(G_MAXUINT))), [](gpointer data) -> gboolean {
                // The id is cleared before the source ends itself, so the loop sees an empty
                // handle and re-arms, and reset() never destroys an ended source.
                static_cast<GSourceHandle*>(data)->forget();
                return G_SOURCE_REMOVE;
            },
            &wake));
    };
    arm();
    while (!done() && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
        if (!wake)
            arm();
    }
    wake.reset();
    return done();
}

bool GLibRunLoop::runNestedUntil(const std::function<bool()>& done, double timeout)
{
    {
        std::lock_guard lock(m_mutex);
        ++m_nesting;
    }
    bool result = runUntil(done, timeout);
    std::lock_guard lock(m_mutex);
    // Only the outermost nested wait releases the held tasks.
    if (--m_nesting == 0) {
        // Back in order, under their own ids, so they can still be cancelled.
        auto held = std::move(m_held);
        // Clears the moved-from vector so it is in a known empty state.
        m_held.clear();
        for (auto& [id, task] : held)
            attach(id, std::move(task), 0);
    }
    return result;
}

} // namespace gtkbackend

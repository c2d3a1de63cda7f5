#include "gtk/GLibRunLoop.h"

#include <glib.h>

namespace gtkbackend {

struct GLibRunLoop::Pending {
    GLibRunLoop* loop;
    base::TaskId id;
    base::Task task;
};

GLibRunLoop::GLibRunLoop()
    : m_loop(g_main_loop_new(nullptr, FALSE))
    , m_start(g_get_monotonic_time())
{
    m_pool = g_thread_pool_new([](gpointer data, gpointer) {
        auto* task = static_cast<base::Task*>(data);
        (*task)();
        delete task;
    }, nullptr, 4, FALSE, nullptr);
}

GLibRunLoop::~GLibRunLoop()
{
    // Workers finish first (they may still post here), then every task still waiting goes:
    // its source would otherwise fire later on the default context with this loop gone.
    g_thread_pool_free(static_cast<GThreadPool*>(m_pool), FALSE, TRUE);
    std::map<base::TaskId, unsigned> sources;
    {
        std::lock_guard lock(m_mutex);
        sources.swap(m_sources);
    }
    for (auto& [id, sourceId] : sources) {
        if (GSource* source = g_main_context_find_source_by_id(g_main_context_default(), sourceId))
            g_source_destroy(source);
    }
    g_main_loop_unref(static_cast<GMainLoop*>(m_loop));
}

double GLibRunLoop::now() const
{
    return static_cast<double>(g_get_monotonic_time() - m_start) / 1e6;
}

int GLibRunLoop::dispatch(void* data)
{
    auto* pending = static_cast<Pending*>(data);
    {
        std::lock_guard lock(pending->loop->m_mutex);
        pending->loop->m_sources.erase(pending->id);
    }
    pending->task();
    return G_SOURCE_REMOVE;
}

base::TaskId GLibRunLoop::post(base::Task task, double delay)
{
    std::lock_guard lock(m_mutex);
    base::TaskId id = m_nextId++;
    auto* pending = new Pending { this, id, std::move(task) };
    GSource* source = delay > 0 ? g_timeout_source_new(static_cast<guint>(delay * 1000 + 0.5)) : g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, reinterpret_cast<GSourceFunc>(&GLibRunLoop::dispatch), pending,
        [](gpointer data) { delete static_cast<Pending*>(data); });
    unsigned sourceId = g_source_attach(source, g_main_context_default());
    g_source_unref(source);
    m_sources[id] = sourceId;
    return id;
}

void GLibRunLoop::cancel(base::TaskId id)
{
    std::lock_guard lock(m_mutex);
    auto it = m_sources.find(id);
    if (it == m_sources.end())
        return;
    if (GSource* source = g_main_context_find_source_by_id(g_main_context_default(), it->second))
        g_source_destroy(source);
    m_sources.erase(it);
}

void GLibRunLoop::postBackground(base::Task task)
{
    g_thread_pool_push(static_cast<GThreadPool*>(m_pool), new base::Task(std::move(task)), nullptr);
}

int GLibRunLoop::run()
{
    g_main_loop_run(static_cast<GMainLoop*>(m_loop));
    return m_status;
}

void GLibRunLoop::quit(int status)
{
    m_status = status;
    g_main_loop_quit(static_cast<GMainLoop*>(m_loop));
}

bool GLibRunLoop::runUntil(const std::function<bool()>& done, double timeout)
{
    gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(timeout * 1e6);
    // A ticking source wakes the blocking iteration so the deadline is seen even when idle.
    guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done() && g_get_monotonic_time() < deadline)
        g_main_context_iteration(nullptr, TRUE);
    g_source_remove(tick);
    return done();
}

} // namespace gtkbackend

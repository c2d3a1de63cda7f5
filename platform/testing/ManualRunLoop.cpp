/*
 * Runs tasks on a simulated clock. Tasks sit in a map ordered by due time and then by post id, so
 * tasks due at the same time run in posting order. runOneDue takes the earliest task due by a
 * limit, raises the clock to its due time and runs it outside the lock, so the task may post or
 * cancel. runPending, advance and run all loop over runOneDue with different limits.
 */
#include "testing/ManualRunLoop.h"

namespace testbackend {

std::shared_ptr<ManualRunLoop> ManualRunLoop::install()
{
    auto loop = std::make_shared<ManualRunLoop>();
    base::RunLoop::setMain(loop);
    return loop;
}

base::TaskId ManualRunLoop::post(base::Task task, double delay)
{
    std::lock_guard lock(m_mutex);
    base::TaskId id = m_nextId++;
    // Negative delays count as zero: post(t, -5) at now 3 is due at 3.
    m_tasks.emplace(Key { m_now + (delay > 0 ? delay : 0), id }, std::move(task));
    return id;
}

void ManualRunLoop::cancel(base::TaskId id)
{
    std::lock_guard lock(m_mutex);
    // A linear search, since the map is keyed by time rather than id; an unknown or already run id
    // changes nothing.
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
        if (it->first.second == id) {
            m_tasks.erase(it);
            return;
        }
    }
}

bool ManualRunLoop::runOneDue(double limit)
{
    base::Task task;
    {
        std::lock_guard lock(m_mutex);
        if (m_tasks.empty() || m_tasks.begin()->first.first > limit)
            return false;
        auto node = m_tasks.extract(m_tasks.begin());
        // The clock only moves forward, never back to an earlier due time.
        if (node.key().first > m_now)
            m_now = node.key().first;
        task = std::move(node.mapped());
    }
    task();
    return true;
}

size_t ManualRunLoop::runPending()
{
    size_t count = 0;
    // The limit is the current time, so tasks posted for now run in the same drain but later ones
    // stay queued.
    while (runOneDue(m_now))
        ++count;
    return count;
}

void ManualRunLoop::advance(double seconds)
{
    // Example: at now 2, advance(3) with tasks at 4 and 6 runs the first with now 4, leaves the
    // second queued, and ends with now 5.
    double target = m_now + seconds;
    while (runOneDue(target)) { }
    m_now = target;
}

size_t ManualRunLoop::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_tasks.size();
}

std::optional<double> ManualRunLoop::nextDueTime() const
{
    std::lock_guard lock(m_mutex);
    if (m_tasks.empty())
        return std::nullopt;
    return m_tasks.begin()->first.first;
}

int ManualRunLoop::run()
{
    // Runs to completion on the manual clock: jumps from due time to due time until quit().
    m_quit = false;
    // A limit of 1e300 takes every task. The loop ends on quit(), on an empty queue, or after a
    // million tasks.
    for (int guard = 0; !m_quit && guard < 1000000; ++guard) {
        if (!runOneDue(1e300))
            break;
    }
    return m_status;
}

void ManualRunLoop::quit(int status)
{
    m_quit = true;
    m_status = status;
}

} // namespace testbackend

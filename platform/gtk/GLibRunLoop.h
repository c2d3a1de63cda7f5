#pragma once

// The application's run loop on GLib's default main context: main-queue tasks are idle or
// timeout sources, background tasks go to a GLib thread pool.
#include "base/RunLoop.h"
#include "gtk/GObjectHandles.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace gtkbackend {

class GLibRunLoop final : public base::RunLoop {
public:
    GLibRunLoop();
    ~GLibRunLoop() override;

    double now() const override;
    base::TaskId post(base::Task, double delay) override;
    void cancel(base::TaskId) override;
    void postBackground(base::Task) override;
    int run() override;
    void quit(int status) override;

    // Runs the main context until `done` answers true or `timeout` seconds pass. Returns done().
    bool runUntil(const std::function<bool()>& done, double timeout);
    // The same from inside a task, for a call that must wait for the engine (a synchronous
    // script): the engine's own events and input go on, but main-queue tasks and timers that
    // come due meanwhile are held and run, in their order, after the outermost nested wait,
    // so no work queued for later runs in the middle of the task that waits.
    bool runNestedUntil(const std::function<bool()>& done, double timeout);

private:
    struct Pending;
    static int dispatch(void* data);
    base::TaskId attach(base::TaskId, base::Task, double delay);

    mutable std::mutex m_mutex;
    std::map<base::TaskId, unsigned> m_sources;
    int m_nesting { 0 };
    std::vector<std::pair<base::TaskId, base::Task>> m_held;
    base::TaskId m_nextId { 1 };
    GRefPtr<GMainLoop> m_loop;
    GUniquePtr<GThreadPool> m_pool;
    int m_status { 0 };
    long long m_start { 0 };
};

} // namespace gtkbackend

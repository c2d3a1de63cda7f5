#pragma once

// The application's run loop on GLib's default main context: main-queue tasks are idle or
// timeout sources, background tasks go to a GLib thread pool.
#include "base/RunLoop.h"

#include <map>
#include <mutex>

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

private:
    struct Pending;
    static int dispatch(void* data);

    mutable std::mutex m_mutex;
    std::map<base::TaskId, unsigned> m_sources;
    base::TaskId m_nextId { 1 };
    void* m_loop { nullptr };   // GMainLoop
    void* m_pool { nullptr };   // GThreadPool
    int m_status { 0 };
    long long m_start { 0 };
};

} // namespace gtkbackend

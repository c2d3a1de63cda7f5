#pragma once

// The test backend's run loop: a manual clock that tests advance. Nothing runs until the test
// drains the loop or moves the clock; background work runs on the loop, in order.
#include "base/RunLoop.h"

#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace testbackend {

class ManualRunLoop final : public base::RunLoop {
public:
    // Installs a fresh loop as the main loop and returns it.
    static std::shared_ptr<ManualRunLoop> install();

    double now() const override { return m_now; }
    base::TaskId post(base::Task, double delay) override;
    void cancel(base::TaskId) override;
    void postBackground(base::Task task) override { post(std::move(task), 0); }
    int run() override;
    void quit(int status) override;

    // Runs every task due now, including ones they post for now. Returns how many ran.
    size_t runPending();
    // Moves the clock forward by `seconds`, running each task at its due time, in order.
    void advance(double seconds);
    size_t pendingCount() const;
    // The due time of the next task, if any.
    std::optional<double> nextDueTime() const;

private:
    using Key = std::pair<double, base::TaskId>;
    bool runOneDue(double limit);

    mutable std::mutex m_mutex;
    std::map<Key, base::Task> m_tasks;
    base::TaskId m_nextId { 1 };
    double m_now { 0 };
    bool m_quit { false };
    int m_status { 0 };
};

} // namespace testbackend

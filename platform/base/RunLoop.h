#pragma once

// The main run loop of the process, behind an interface: a GLib loop in the application, a
// manual clock in tests. All work of the system's classes runs on it; other threads hand
// results back through MainQueue.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace base {

using Task = std::function<void()>;
using TaskId = std::uint64_t;

class RunLoop {
public:
    virtual ~RunLoop() = default;

    // The loop every queue posts to. Installed once at start by the chosen backend.
    static RunLoop& main();
    static void setMain(std::shared_ptr<RunLoop>);
    static bool hasMain();

    // Seconds on the loop's own clock (monotonic; manual in tests).
    virtual double now() const = 0;

    // Runs the task on the loop's thread after `delay` seconds (0: as soon as possible).
    // Safe to call from any thread. Returns an id that cancel() takes.
    virtual TaskId post(Task, double delay = 0) = 0;
    virtual void cancel(TaskId) = 0;

    // Runs the task on a worker (a background queue). The test backend runs such tasks on the
    // loop itself, in order, so tests stay deterministic.
    virtual void postBackground(Task) = 0;

    // Runs until quit(); returns quit's status.
    virtual int run() = 0;
    virtual void quit(int status) = 0;
};

// The platform's main queue.
struct MainQueue {
    static void async(Task task) { RunLoop::main().post(std::move(task)); }
    static TaskId after(std::chrono::duration<double> delay, Task task) { return RunLoop::main().post(std::move(task), delay.count()); }
};

// The platform's global queues (of any priority): background workers.
struct GlobalQueue {
    static void async(Task task) { RunLoop::main().postBackground(std::move(task)); }
};

// A timer on the main loop: fires after its interval and, when repeating, every interval after
// that until invalidated. Destroying the handle invalidates it.
class Timer {
public:
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, std::function<void(Timer&)> fire);
    ~Timer();

    void invalidate();
    bool isValid() const { return m_valid; }
    double interval() const { return m_interval; }

private:
    Timer(double interval, bool repeats, std::function<void(Timer&)> fire);
    void schedule();

    double m_interval;
    bool m_repeats;
    bool m_valid { true };
    TaskId m_pending { 0 };
    std::function<void(Timer&)> m_fire;
    std::shared_ptr<bool> m_alive;
};

} // namespace base

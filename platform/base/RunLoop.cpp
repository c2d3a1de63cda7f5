/*
 * Keeps the process's run loop in one static slot and runs timers on it. Each firing of a timer is
 * one delayed task that checks a weak flag the timer owns, so a task still queued after the timer
 * is destroyed does nothing.
 */
#include "base/RunLoop.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace base {

static std::shared_ptr<RunLoop>& mainLoop()
{
    static std::shared_ptr<RunLoop> loop;
    return loop;
}

RunLoop& RunLoop::main()
{
    auto& loop = mainLoop();
    if (!loop) {
        std::fprintf(stderr, "siteshell: no run loop installed\n");
        std::abort();
    }
    return *loop;
}

void RunLoop::setMain(std::shared_ptr<RunLoop> loop)
{
    mainLoop() = std::move(loop);
}

bool RunLoop::hasMain()
{
    return static_cast<bool>(mainLoop());
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, std::function<void(Timer&)> fire)
{
    std::shared_ptr<Timer> timer(new Timer(interval, repeats, std::move(fire)));
    timer->schedule();
    return timer;
}

Timer::Timer(double interval, bool repeats, std::function<void(Timer&)> fire)
    : m_interval(interval > 0 ? interval : 0.0001)
    , m_repeats(repeats)
    , m_fire(std::move(fire))
    , m_alive(std::make_shared<bool>(true))
{
}

Timer::~Timer()
{
    *m_alive = false;
    invalidate();
}

void Timer::invalidate()
{
    m_valid = false;
    // hasMain is checked first, so destroying a timer after the loop was removed does not abort.
    if (m_pending && RunLoop::hasMain())
        RunLoop::main().cancel(m_pending);
    m_pending = 0;
}

void Timer::schedule()
{
    std::weak_ptr<bool> alive = m_alive;
    m_pending = RunLoop::main().post([this, alive] {
        if (alive.expired() || !m_valid)
            return;
        m_pending = 0;
        // The next firing is posted before the callback runs, so the callback can still invalidate
        // it.
        if (m_repeats)
            schedule();
        else
            m_valid = false;
        auto fire = m_fire;
        fire(*this);
    },
        m_interval);
}

} // namespace base

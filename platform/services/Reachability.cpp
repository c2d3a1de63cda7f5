#include "services/Reachability.h"

#include "base/RunLoop.h"

namespace services {

namespace {

    // With no backend source there is nothing to watch: one report of "not yet determined".
    class NoReachabilitySource final : public ReachabilitySource {
    public:
        void start(std::function<void(ReachabilityStatus)> report) override { report(ReachabilityStatus::Unknown); }
        void stop() override { }
    };

    std::shared_ptr<ReachabilitySource>& source()
    {
        static std::shared_ptr<ReachabilitySource> value = std::make_shared<NoReachabilitySource>();
        return value;
    }

} // namespace

Reachability& Reachability::sharedManager()
{
    static Reachability manager;
    return manager;
}

void Reachability::installSource(std::shared_ptr<ReachabilitySource> value)
{
    auto& manager = sharedManager();
    bool monitoring = manager.m_monitoring;
    if (monitoring)
        manager.stopMonitoring();
    source() = value ? std::move(value) : std::make_shared<NoReachabilitySource>();
    if (monitoring)
        manager.startMonitoring();
}

void Reachability::startMonitoring()
{
    stopMonitoring();
    m_monitoring = true;
    m_reportedSinceStart = false;
    unsigned generation = ++m_generation;
    // Reports may come from any thread; each is delivered on the main queue, and reports of an
    // earlier start are dropped.
    source()->start([this, generation](ReachabilityStatus status) {
        base::MainQueue::async([this, status, generation] { deliver(status, generation); });
    });
}

void Reachability::stopMonitoring()
{
    if (!m_monitoring)
        return;
    m_monitoring = false;
    ++m_generation;
    source()->stop();
}

void Reachability::setReachabilityStatusChangeBlock(StatusChangeBlock block)
{
    m_block = std::move(block);
}

void Reachability::deliver(ReachabilityStatus status, unsigned generation)
{
    if (!m_monitoring || generation != m_generation)
        return;
    if (m_reportedSinceStart && status == m_status)
        return;
    m_reportedSinceStart = true;
    m_status = status;
    // A copy: the block may replace itself.
    if (auto block = m_block)
        block(status);
}

void Reachability::reset()
{
    stopMonitoring();
    m_block = nullptr;
    m_status = ReachabilityStatus::Unknown;
}

} // namespace services

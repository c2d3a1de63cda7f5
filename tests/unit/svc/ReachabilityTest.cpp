// The shared reachability monitor: reports on the main queue, the first one right after the
// start, then every change, and nothing before the start or after the stop.
#include "SvcFixture.h"

#include <vector>

using namespace svctest;
using services::Reachability;
using Status = services::ReachabilityStatus;

namespace {

// listen installs a block that appends each report, so m_reports keeps the order of delivery.
class ReachabilityMonitor : public ServiceTest {
protected:
    void listen()
    {
        Reachability::sharedManager().setReachabilityStatusChangeBlock([this](Status status) { m_reports.push_back(status); });
    }
    std::vector<Status> m_reports;
};

// The numbers are fixed because readers compare them directly.
TEST_F(ReachabilityMonitor, StatusesKeepTheNumbersTheirReadersCompare)
{
    EXPECT_EQ(static_cast<int>(Status::Unknown), -1);
    EXPECT_EQ(static_cast<int>(Status::NotReachable), 0);
    EXPECT_EQ(static_cast<int>(Status::ReachableViaWWAN), 1);
    EXPECT_EQ(static_cast<int>(Status::ReachableViaWiFi), 2);
}

TEST_F(ReachabilityMonitor, FirstReportAfterStartComesOnTheMainQueue)
{
    listen();
    auto& monitor = Reachability::sharedManager();
    // Before the start, the status is Unknown.
    EXPECT_EQ(monitor.networkReachabilityStatus(), Status::Unknown);
    monitor.startMonitoring();
    // The report is queued on the main queue, so none arrives until runPending.
    EXPECT_TRUE(m_reports.empty()) << "delivered before the main queue ran";
    m_loop->runPending();
    EXPECT_EQ(m_reports, std::vector<Status> { Status::ReachableViaWiFi });
    EXPECT_EQ(monitor.networkReachabilityStatus(), Status::ReachableViaWiFi);
    EXPECT_TRUE(monitor.isReachable());
}

TEST_F(ReachabilityMonitor, EveryChangeIsReported)
{
    listen();
    Reachability::sharedManager().startMonitoring();
    // Every status in the sequence differs from the one before it, so each is expected. The last
    // one, Unknown, leaves isReachable false.
    const Status sequence[] = { Status::NotReachable, Status::ReachableViaWWAN, Status::ReachableViaWiFi, Status::NotReachable, Status::Unknown };
    std::vector<Status> expected { Status::ReachableViaWiFi };
    for (auto status : sequence) {
        m_reachability->setStatus(status);
        expected.push_back(status);
    }
    m_loop->runPending();
    EXPECT_EQ(m_reports, expected);
    EXPECT_FALSE(Reachability::sharedManager().isReachable());
}

TEST_F(ReachabilityMonitor, SilentBeforeStartAndAfterStop)
{
    listen();
    // A change before the start is not reported.
    m_reachability->setStatus(Status::NotReachable);
    m_loop->runPending();
    EXPECT_TRUE(m_reports.empty());

    auto& monitor = Reachability::sharedManager();
    monitor.startMonitoring();
    m_reachability->setStatus(Status::ReachableViaWWAN);
    // Reports queued before the stop are dropped too.
    monitor.stopMonitoring();
    m_reachability->setStatus(Status::ReachableViaWiFi);
    m_loop->runPending();
    EXPECT_TRUE(m_reports.empty());
    // Stopping also stops the underlying source.
    EXPECT_FALSE(m_reachability->isStarted());
}

TEST_F(ReachabilityMonitor, RestartReportsAgain)
{
    listen();
    auto& monitor = Reachability::sharedManager();
    monitor.startMonitoring();
    m_loop->runPending();
    // A second start reports the status again even though it has not changed.
    monitor.startMonitoring();
    m_loop->runPending();
    EXPECT_EQ(m_reports, (std::vector<Status> { Status::ReachableViaWiFi, Status::ReachableViaWiFi }));
}

TEST_F(ReachabilityMonitor, BlockSetAfterStartStillGetsTheFirstReport)
{
    Reachability::sharedManager().startMonitoring();
    // The block is set after the start but before the queue runs. The queued first report still
    // reaches it.
    listen();
    m_loop->runPending();
    EXPECT_EQ(m_reports, std::vector<Status> { Status::ReachableViaWiFi });
}

TEST_F(ReachabilityMonitor, WithoutSourceReportsNotDetermined)
{
    // With no source, the first report is Unknown.
    Reachability::installSource(nullptr);
    listen();
    Reachability::sharedManager().startMonitoring();
    m_loop->runPending();
    EXPECT_EQ(m_reports, std::vector<Status> { Status::Unknown });
}

} // namespace

namespace {

// A system source signals every change of the network configuration (a route, a VPN), most of
// which leave the status as it was: only a different status is reported.
TEST_F(ReachabilityMonitor, RepeatedStatusIsReportedOnce)
{
    listen();
    auto& monitor = Reachability::sharedManager();
    monitor.startMonitoring();
    // Signals that leave the status as it was add no reports.
    m_reachability->signalUnchanged();
    m_reachability->signalUnchanged();
    m_loop->runPending();
    EXPECT_EQ(m_reports, std::vector<Status> { Status::ReachableViaWiFi }) << "the first report, then nothing new";
    m_reachability->setStatus(Status::ReachableViaWWAN);
    m_reachability->signalUnchanged();
    m_reachability->setStatus(Status::ReachableViaWiFi);
    m_reachability->signalUnchanged();
    m_loop->runPending();
    // WWAN and then back to WiFi are two changes, so both are reported. The unchanged signals
    // between them add nothing.
    EXPECT_EQ(m_reports, (std::vector<Status> { Status::ReachableViaWiFi, Status::ReachableViaWWAN, Status::ReachableViaWiFi }));
    // After a restart the first report comes again, even when nothing changed.
    monitor.startMonitoring();
    m_loop->runPending();
    // Three reports before the restart plus the new first one make four.
    EXPECT_EQ(m_reports.size(), 4u);
    EXPECT_EQ(m_reports.back(), Status::ReachableViaWiFi);
}

} // namespace

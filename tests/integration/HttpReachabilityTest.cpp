// Reachability from GIO's network monitor: the mapping of its two properties to the statuses,
// and the first report after the start arriving on the main loop.
#include "gtk/GioNetworkMonitor.h"
#include "common/CaseName.h"
#include "support/GtkTestLoop.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using Status = services::ReachabilityStatus;

// One row of the mapping table: the two GIO property values and the status expected from them.
struct MappingCase {
    bool available;
    bool metered;
    Status status;
};

std::string caseName(const MappingCase& c)
{
    return std::string(c.available ? "Available" : "NotAvailable") + (c.metered ? "Metered" : "NotMetered");
}

class GioReachabilityMapping : public testing::TestWithParam<MappingCase> { };

TEST_P(GioReachabilityMapping, AvailabilityAndMeteringGiveTheStatus)
{
    EXPECT_EQ(gtkbackend::GioNetworkMonitor::statusFor(GetParam().available, GetParam().metered), GetParam().status);
}

// When the network is not available the result is NotReachable whatever the metering. When it is
// available, metered gives ReachableViaWWAN and unmetered gives ReachableViaWiFi.
INSTANTIATE_TEST_SUITE_P(Properties, GioReachabilityMapping, testing::Values(MappingCase { false, false, Status::NotReachable }, MappingCase { false, true, Status::NotReachable }, MappingCase { true, true, Status::ReachableViaWWAN }, MappingCase { true, false, Status::ReachableViaWiFi }), testsupport::CaseName());

TEST(GioReachability, FirstReportAfterStartOnTheMainThread)
{
    auto& loop = testsupport::mainLoop();
    auto& monitor = services::Reachability::sharedManager();
    // The shared manager is reset before and after the test, and the source is removed at the end,
    // so state does not carry over into other tests.
    monitor.reset();
    services::Reachability::installSource(std::make_shared<gtkbackend::GioNetworkMonitor>());
    std::vector<Status> reports;
    bool onMainThread = true;
    auto mainThread = std::this_thread::get_id();
    // Records every report, and onMainThread stays true only while every report arrives on the
    // calling thread.
    monitor.setReachabilityStatusChangeBlock([&](Status status) {
        reports.push_back(status);
        onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
    });
    monitor.startMonitoring();
    // Runs the main loop for up to 10 seconds, waiting for the first report.
    ASSERT_TRUE(loop.runUntil([&] { return !reports.empty(); }, 10));
    // Whatever this machine's network, GIO always determines a status.
    EXPECT_NE(reports.front(), Status::Unknown);
    // The manager's current status must equal the latest report it delivered.
    EXPECT_EQ(monitor.networkReachabilityStatus(), reports.back());
    EXPECT_TRUE(onMainThread);
    monitor.reset();
    services::Reachability::installSource(nullptr);
}

} // namespace

#pragma once

// The test backend's reachability source: the status is whatever the test sets. While the
// shared monitor is monitoring, starting and every change report through the main queue
// (drain the manual run loop to deliver them).
#include "services/Reachability.h"

namespace testbackend {

class SettableReachability final : public services::ReachabilitySource {
public:
    // Installs a fresh source with the given status as the shared monitor's and returns it.
    static std::shared_ptr<SettableReachability> install(services::ReachabilityStatus initial = services::ReachabilityStatus::ReachableViaWiFi);

    explicit SettableReachability(services::ReachabilityStatus status)
        : m_status(status)
    {
    }

    void start(std::function<void(services::ReachabilityStatus)> report) override;
    void stop() override { m_report = nullptr; }

    // Changes the status; reports it when it differs and someone is listening.
    void setStatus(services::ReachabilityStatus);
    // Reports the status as it stands, as a system source does on any change of the network
    // configuration that leaves the status as it was.
    void signalUnchanged()
    {
        if (m_report)
            m_report(m_status);
    }
    services::ReachabilityStatus status() const { return m_status; }
    bool isStarted() const { return static_cast<bool>(m_report); }

private:
    services::ReachabilityStatus m_status;
    std::function<void(services::ReachabilityStatus)> m_report;
};

} // namespace testbackend

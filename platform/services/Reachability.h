#pragma once

// The network reachability monitor: one shared monitor that, once started, reports the status
// on the main queue: at the start (that first report counts like any other) and on every change.
// A source may signal the same status again (GIO signals any change of the network
// configuration: a route, a VPN); the monitor reports a status only when it differs from the
// last one it reported since the start.
// The backend supplies the source of statuses: GIO's network monitor on the desktop, a settable
// one in tests. With no source installed the monitor reports "not yet determined" once.
#include <functional>
#include <memory>

namespace services {

enum class ReachabilityStatus { Unknown = -1,
    NotReachable = 0,
    ReachableViaWWAN = 1,
    ReachableViaWiFi = 2 };

// Where statuses come from. start() reports the current status and then every change through
// `report`, from any thread; stop() ends the reports.
class ReachabilitySource {
public:
    virtual ~ReachabilitySource() = default;
    virtual void start(std::function<void(ReachabilityStatus)> report) = 0;
    virtual void stop() = 0;
};

class Reachability {
public:
    using StatusChangeBlock = std::function<void(ReachabilityStatus)>;

    static Reachability& sharedManager();
    static void installSource(std::shared_ptr<ReachabilitySource>);

    void startMonitoring();
    void stopMonitoring();
    void setReachabilityStatusChangeBlock(StatusChangeBlock);

    ReachabilityStatus networkReachabilityStatus() const { return m_status; }
    bool isReachable() const { return m_status == ReachabilityStatus::ReachableViaWWAN || m_status == ReachabilityStatus::ReachableViaWiFi; }
    bool isMonitoring() const { return m_monitoring; }

    // Back to the state of a fresh process (tests).
    void reset();

private:
    void deliver(ReachabilityStatus, unsigned generation);

    ReachabilityStatus m_status { ReachabilityStatus::Unknown };
    // Nothing reported yet since the start.
    bool m_reportedSinceStart { false };
    StatusChangeBlock m_block;
    bool m_monitoring { false };
    unsigned m_generation { 0 };
};

} // namespace services

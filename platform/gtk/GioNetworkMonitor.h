#pragma once

// Reachability from GIO's network monitor. GIO knows whether a network is available and
// whether it is metered, not the kind of link, so:
//   network not available          -> not reachable (0)
//   available and metered          -> cellular (1)
//   available and not metered      -> Wi-Fi (2)
// It reports the current status when monitoring starts and again on every change of either
// property. A machine without a default route (a loopback-only container) reads not reachable.
#include "gtk/GObjectHandles.h"
#include "services/Reachability.h"

#include <gio/gio.h>

namespace gtkbackend {

class GioNetworkMonitor final : public services::ReachabilitySource {
public:
    ~GioNetworkMonitor() override;

    void start(std::function<void(services::ReachabilityStatus)> report) override;
    void stop() override;

    static services::ReachabilityStatus statusFor(bool available, bool metered);

private:
    static void changed(void* monitor, void* self);
    void reportCurrent();

    std::function<void(services::ReachabilityStatus)> m_report;
    GNetworkMonitor* m_monitor { nullptr }; // GIO's own, for the life of the process
    SignalConnection m_changedConnection;
    SignalConnection m_meteredConnection;
};

} // namespace gtkbackend

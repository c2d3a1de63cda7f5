/*
 * Reports reachability from GIO's default network monitor. start() connects network-changed and
 * notify::network-metered to reportCurrent() and reports the current state at once; stop()
 * disconnects both and clears the callback.
 */
#include "gtk/GioNetworkMonitor.h"

#include <gio/gio.h>

namespace gtkbackend {

using services::ReachabilityStatus;

GioNetworkMonitor::~GioNetworkMonitor()
{
    stop();
}

ReachabilityStatus GioNetworkMonitor::statusFor(bool available, bool metered)
{
    if (!available)
        return ReachabilityStatus::NotReachable;
    // A metered network counts as WWAN and an unmetered one as WiFi, e.g. an available, unmetered
    // network gives ReachableViaWiFi.
    return metered ? ReachabilityStatus::ReachableViaWWAN : ReachabilityStatus::ReachableViaWiFi;
}

void GioNetworkMonitor::start(std::function<void(ReachabilityStatus)> report)
{
    // A second start() first drops the earlier connections, so no change is reported twice.
    stop();
    m_report = std::move(report);
    m_monitor = g_network_monitor_get_default();
    auto callback = G_CALLBACK(+[](GNetworkMonitor* source, gboolean, gpointer self) { changed(source, self); });
    m_changedConnection = connectSignal(m_monitor, "network-changed", callback, this);
    m_meteredConnection = connectSignal(m_monitor, "notify::network-metered",
        G_CALLBACK(+[](GNetworkMonitor* source, GParamSpec*, gpointer self) { changed(source, self); }), this);
    reportCurrent();
}

void GioNetworkMonitor::stop()
{
    if (!m_monitor)
        return;
    m_changedConnection.disconnect();
    m_meteredConnection.disconnect();
    // A null monitor makes stop() return early next time and makes reportCurrent() do nothing.
    m_monitor = nullptr;
    m_report = nullptr;
}

void GioNetworkMonitor::changed(void*, void* self)
{
    static_cast<GioNetworkMonitor*>(self)->reportCurrent();
}

void GioNetworkMonitor::reportCurrent()
{
    if (!m_monitor || !m_report)
        return;
    m_report(statusFor(g_network_monitor_get_network_available(m_monitor), g_network_monitor_get_network_metered(m_monitor)));
}

} // namespace gtkbackend

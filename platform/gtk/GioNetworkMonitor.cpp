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
    return metered ? ReachabilityStatus::ReachableViaWWAN : ReachabilityStatus::ReachableViaWiFi;
}

void GioNetworkMonitor::start(std::function<void(ReachabilityStatus)> report)
{
    stop();
    m_report = std::move(report);
    auto* monitor = g_network_monitor_get_default(); // owned by GIO
    m_monitor = monitor;
    auto callback = G_CALLBACK(+[](GNetworkMonitor* source, gboolean, gpointer self) { changed(source, self); });
    m_changedHandler = g_signal_connect(monitor, "network-changed", callback, this);
    m_meteredHandler = g_signal_connect(monitor, "notify::network-metered",
        G_CALLBACK(+[](GNetworkMonitor* source, GParamSpec*, gpointer self) { changed(source, self); }), this);
    reportCurrent();
}

void GioNetworkMonitor::stop()
{
    if (!m_monitor)
        return;
    g_signal_handler_disconnect(m_monitor, m_changedHandler);
    g_signal_handler_disconnect(m_monitor, m_meteredHandler);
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
    auto* monitor = static_cast<GNetworkMonitor*>(m_monitor);
    m_report(statusFor(g_network_monitor_get_network_available(monitor), g_network_monitor_get_network_metered(monitor)));
}

} // namespace gtkbackend

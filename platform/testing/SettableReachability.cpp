/*
 * A reachability source whose status a test sets by hand. `install` hands a fresh one to the
 * shared monitor, `start` keeps the monitor's report callback and reports the current status at
 * once, and `setStatus` reports only real changes.
 */
#include "testing/SettableReachability.h"

namespace testbackend {

std::shared_ptr<SettableReachability> SettableReachability::install(services::ReachabilityStatus initial)
{
    auto source = std::make_shared<SettableReachability>(initial);
    services::Reachability::installSource(source);
    return source;
}

void SettableReachability::start(std::function<void(services::ReachabilityStatus)> report)
{
    m_report = std::move(report);
    m_report(m_status);
}

void SettableReachability::setStatus(services::ReachabilityStatus status)
{
    if (status == m_status)
        return;
    m_status = status;
    if (m_report)
        m_report(status);
}

} // namespace testbackend

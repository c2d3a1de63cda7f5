#include "web/KXHandOffLimiter.h"

#include "base/Log.h"
#include "base/RunLoop.h"

bool KXHandOffLimiter::allows(const std::string& address, bool userStarted)
{
    if (userStarted)
        return true;
    double now = base::RunLoop::main().now();
    if (m_lastUnrequested && now - *m_lastUnrequested < unrequestedInterval) {
        ++m_dropped;
        // The address may be long and is the page's own text: only its beginning is logged.
        base::log("KXHandOffLimiter: dropped a hand-off no user action started (" + std::to_string(m_dropped) + " so far): "
            + address.substr(0, 80));
        return false;
    }
    m_lastUnrequested = now;
    return true;
}

#include "web/KXHandOffLimiter.h"

#include "base/Log.h"
#include "base/RunLoop.h"
#include "ui/UserAction.h"

namespace {

// How long after the user's click (or key) the one hand-off it caused may come. The engine
// counts the timers and script clicks that the click started as the user's gesture too; only
// the first hand-off is the click's, the rest are rationed like any other.
constexpr double userActionWindow = 1.0; // seconds

} // namespace

bool KXHandOffLimiter::allows(const std::string& address, bool userStarted)
{
    double now = base::RunLoop::main().now();
    // Any hand-off, the user's too, starts the interval: a click does not open the way for a
    // stream right after it.
    if (userStarted && ui::takeUserAction(userActionWindow)) {
        m_lastUnrequested = now;
        return true;
    }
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

/*
 * Holds the main loop's time of the latest user action. takeUserAction consumes it, so one action
 * grants at most one request.
 */
#include "ui/UserAction.h"

#include "base/RunLoop.h"

#include <optional>

namespace ui {

static std::optional<double>& latestUserAction()
{
    static std::optional<double> time;
    return time;
}

void noteUserAction()
{
    latestUserAction() = base::RunLoop::main().now();
}

bool takeUserAction(double window)
{
    auto& latest = latestUserAction();
    if (!latest || base::RunLoop::main().now() - *latest > window)
        return false;
    latest.reset();
    return true;
}

} // namespace ui

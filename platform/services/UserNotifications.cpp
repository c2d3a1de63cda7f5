#include "services/UserNotifications.h"

#include "base/RunLoop.h"
#include "services/ServiceLog.h"

namespace services {

UserNotificationCenter& UserNotificationCenter::current()
{
    static UserNotificationCenter center;
    return center;
}

void UserNotificationCenter::setDelegate(std::weak_ptr<UserNotificationCenterDelegate> delegate)
{
    m_delegate = std::move(delegate);
    ServiceLog::record(std::string("UserNotificationCenter.setDelegate ") + (m_delegate.expired() ? "none" : "set"));
}

void UserNotificationCenter::requestAuthorizationWithOptions(unsigned options, std::function<void(bool, const std::string&)> completionHandler)
{
    ServiceLog::record("UserNotificationCenter.requestAuthorizationWithOptions " + std::to_string(options));
    if (!completionHandler)
        return;
    base::MainQueue::async([completionHandler = std::move(completionHandler)] {
        completionHandler(false, "notifications are not available on this platform");
    });
}

} // namespace services

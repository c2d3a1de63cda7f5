/*
 * A remote notification is handed over before the delegate hears of it; a local one goes only to
 * the delegate.
 */
#include "app/KXPushMethodProtocol.h"

void reportNotification(std::shared_ptr<KXPushMethodProtocol> delegate, bool remote, PushAppStatus status, const base::Json& userInfo, const std::function<void()>& handOver)
{
    if (remote) {
        handOver();
        if (delegate)
            delegate->getRemoteNotificationAppStatues(status, userInfo);
    } else if (delegate) {
        delegate->getLocalNotificationAppStatues(status, userInfo);
    }
}

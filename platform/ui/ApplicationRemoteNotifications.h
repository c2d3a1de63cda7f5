#pragma once

// The application delegate's remote-notification entry points: the device token, and a
// received payload (with or without a fetch completion). The platform calls the one with the
// fetch completion when the delegate answers to it.
#include "base/Json.h"

#include <functional>
#include <string>

namespace ui {

class Application;

enum class BackgroundFetchResult { NewData = 0,
    NoData = 1,
    Failed = 2 };

class ApplicationRemoteNotificationDelegate {
public:
    virtual ~ApplicationRemoteNotificationDelegate() = default;
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(Application&, const std::string& deviceToken) = 0;
    virtual void didReceiveRemoteNotification(Application&, const base::Json& userInfo) = 0;
};

class ApplicationRemoteNotificationFetchDelegate {
public:
    virtual ~ApplicationRemoteNotificationFetchDelegate() = default;
    virtual void didReceiveRemoteNotification(Application&, const base::Json& userInfo, std::function<void(BackgroundFetchResult)> completionHandler) = 0;
};

} // namespace ui

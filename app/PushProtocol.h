#pragma once

// What every push wrapper offers, whichever push service it wraps: start its client with the
// launch options, reset the icon badge, hand over the device token and received payloads.
// Every operation is optional; one a wrapper leaves out does nothing.
#include "base/Json.h"

#include <string>

namespace ui {
class Application;
}

class PushProtocol {
public:
    virtual ~PushProtocol() = default;

    // Called once on a freshly made wrapper: starts its service client.
    virtual void initWithLaunchOptions(const base::Json& launchOptions) { }
    virtual void setApplicationBadgeNumber(ui::Application&) { }
    virtual void registerDeviceToken(const std::string& deviceToken) { }
    virtual void handleRemoteNotification(const base::Json& userInfo) { }
};

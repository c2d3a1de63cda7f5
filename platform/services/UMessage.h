#pragma once

// The UMeng service's push client: start with an application key and the launch options,
// register for remote notifications, switch its own alert for payloads received in front, take
// a received payload, and switch its logging. A stand-in that records each call is installed
// by default; there is no UMeng service on this platform.
#include "base/Json.h"

#include <memory>

namespace services {

class UMessageClient {
public:
    virtual ~UMessageClient() = default;
    virtual void startWithAppkey(const base::Json& appKey, const base::Json& launchOptions) = 0;
    virtual void registerForRemoteNotifications() = 0;
    virtual void setAutoAlert(bool) = 0;
    virtual void didReceiveRemoteNotification(const base::Json& payload) = 0;
    virtual void setLogEnabled(bool) = 0;

    static UMessageClient& shared();
    static void install(std::shared_ptr<UMessageClient>);
};

} // namespace services

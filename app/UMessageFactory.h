#pragma once

// The push wrapper over the UMeng push client: starts the client when made, becomes the
// notification centre's delegate, hands received payloads to the client and reports the
// notifications the centre calls back with to its delegate (FactoryManager points it at itself).
#include "app/KXPushMethodProtocol.h"
#include "app/PushProtocol.h"
#include "services/UserNotifications.h"
#include "ui/Object.h"

#include <memory>

class UMessageFactory : public ui::Object, public services::UserNotificationCenterDelegate, public PushProtocol {
public:
    // ^PushProtocol
    void initWithLaunchOptions(const base::Json& launchOptions) override;
    void setApplicationBadgeNumber(ui::Application&) override;
    void registerDeviceToken(const std::string& deviceToken) override { }
    void handleRemoteNotification(const base::Json& userInfo) override;

    // Starts the client, registers for remote notifications and asks for permission to notify.
    void initUMessage(const base::Json& launchOptions);

    // ^services::UserNotificationCenterDelegate
    void willPresentNotification(services::UserNotificationCenter&, const services::UserNotification&, std::function<void(unsigned)> completionHandler) override;
    void didReceiveNotificationResponse(services::UserNotificationCenter&, const services::UserNotificationResponse&, std::function<void()> completionHandler) override;

    std::shared_ptr<KXPushMethodProtocol> delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<KXPushMethodProtocol> delegate) { m_delegate = std::move(delegate); }

private:
    std::shared_ptr<KXPushMethodProtocol> m_delegate;
};

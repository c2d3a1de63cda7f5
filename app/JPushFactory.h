#pragma once

// The push wrapper over the JPush client: starts the client when made, hands it tokens,
// payloads and badge resets, and reports the notifications the client calls back with to its
// delegate (FactoryManager points it at itself).
#include "app/KXPushMethodProtocol.h"
#include "app/PushProtocol.h"
#include "services/Clients.h"
#include "ui/Object.h"

#include <memory>

class JPushFactory : public ui::Object, public services::PushServiceDelegate, public PushProtocol {
public:
    // ^PushProtocol
    void initWithLaunchOptions(const base::Json& launchOptions) override;
    void setApplicationBadgeNumber(ui::Application&) override;
    void registerDeviceToken(const std::string& deviceToken) override;
    void handleRemoteNotification(const base::Json& userInfo) override;

    // Registers for notifications, starts the client and asks it for the registration id.
    void initJPush(const base::Json& launchOptions);

    // ^services::PushServiceDelegate
    void willPresentNotification(services::UserNotificationCenter&, const services::UserNotification&, std::function<void(unsigned)> completionHandler) override;
    void didReceiveNotificationResponse(services::UserNotificationCenter&, const services::UserNotificationResponse&, std::function<void()> completionHandler) override;

    // The dictionary's description with its \U escapes decoded; null for an empty dictionary
    // or when the description does not read back as one quoted text.
    static base::Json logDic(const base::Json& dictionary);

    std::shared_ptr<KXPushMethodProtocol> delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<KXPushMethodProtocol> delegate) { m_delegate = std::move(delegate); }

private:
    std::shared_ptr<KXPushMethodProtocol> m_delegate;
};

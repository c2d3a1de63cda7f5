/*
 * Adapts the UMeng push client to the push protocol: initialisation starts the shared client and,
 * from system version 10, makes this wrapper the notification centre's delegate. Its two callbacks
 * then report each notification to m_delegate through reportNotification.
 */
#include "app/UMessageFactory.h"

#include "config/KXConfig.h"
#include "app/PushFactoryRegistrar.h"
#include "services/UMessage.h"
#include "ui/Application.h"
#include "ui/Device.h"

namespace {

// Built during static initialisation, so the class can be made by the name "UMessageFactory" and
// its delegate slot filled.
const PushFactoryRegistrar<UMessageFactory> registrar("UMessageFactory");

constexpr unsigned badgeSoundAlert = services::UserNotificationOptionBadge | services::UserNotificationOptionSound | services::UserNotificationOptionAlert;

} // namespace

void UMessageFactory::initWithLaunchOptions(const base::Json& launchOptions)
{
    initUMessage(launchOptions);
}

void UMessageFactory::initUMessage(const base::Json& launchOptions)
{
    auto& client = services::UMessageClient::shared();
    // The push key ("jPushId") is the one this wrapper starts the UMeng client with, not the
    // analytics key ("umengId").
    client.startWithAppkey(KXConfig::sharedInstance().JPushAppKey(), launchOptions);
    client.registerForRemoteNotifications();
    if (ui::Device::systemVersionAtLeast(10)) {
        auto& center = services::UserNotificationCenter::current();
        // Held weakly, so the centre does not keep the wrapper alive; the authorization result is
        // ignored.
        center.setDelegate(weakFromThis<UMessageFactory>());
        center.requestAuthorizationWithOptions(badgeSoundAlert, [](bool, const std::string&) {});
    }
    client.setLogEnabled(true);
}

void UMessageFactory::setApplicationBadgeNumber(ui::Application& application)
{
    // Only the icon badge is reset; the client's own badge is left alone.
    application.setApplicationIconBadgeNumber(0);
}

void UMessageFactory::handleRemoteNotification(const base::Json& userInfo)
{
    auto& client = services::UMessageClient::shared();
    // The client's automatic alert is turned off before every hand-over from here and from
    // willPresentNotification.
    client.setAutoAlert(false);
    client.didReceiveRemoteNotification(userInfo);
}

void UMessageFactory::willPresentNotification(services::UserNotificationCenter&, const services::UserNotification& notification, std::function<void(unsigned)> completionHandler)
{
    const base::Json& userInfo = notification.request.content.userInfo;
    reportNotification(m_delegate, notification.isRemote(), PushArrivedInFront, userInfo, [&] {
        auto& client = services::UMessageClient::shared();
        client.setAutoAlert(false);
        client.didReceiveRemoteNotification(userInfo);
    });
    if (completionHandler)
        completionHandler(badgeSoundAlert);
}

void UMessageFactory::didReceiveNotificationResponse(services::UserNotificationCenter&, const services::UserNotificationResponse& response, std::function<void()> completionHandler)
{
    const base::Json& userInfo = response.notification.request.content.userInfo;
    // An opened notification is handed over without touching the automatic-alert setting.
    reportNotification(m_delegate, response.notification.isRemote(), PushOpenedByUser, userInfo, [&] {
        services::UMessageClient::shared().didReceiveRemoteNotification(userInfo);
    });
    if (completionHandler)
        completionHandler();
}

/*
 * Adapts the JPush client to the push protocol: initialisation registers and starts the shared
 * client, the other protocol calls pass straight to it, and both callbacks report each
 * notification to m_delegate through reportNotification.
 */
#include "app/JPushFactory.h"

#include "config/KXConfig.h"
#include "app/PushFactoryRegistrar.h"
#include "base/Log.h"
#include "base/PropertyList.h"
#include "ui/Application.h"
#include "ui/Device.h"

namespace {

// Built during static initialisation, so the class can be made by the name "JPushFactory" and its
// delegate slot filled.
const PushFactoryRegistrar<JPushFactory> registrar("JPushFactory");

// These three options serve both as registration types and as the presentation options returned
// below.
constexpr int badgeSoundAlert = services::UserNotificationOptionBadge | services::UserNotificationOptionSound | services::UserNotificationOptionAlert;

} // namespace

void JPushFactory::initWithLaunchOptions(const base::Json& launchOptions)
{
    initJPush(launchOptions);
}

void JPushFactory::initJPush(const base::Json& launchOptions)
{
    std::string advertisingIdentifier = services::AdvertisingIdentifier::shared().uuidString();
    auto& client = services::PushServiceClient::shared();
    // From system version 10 the registration names this wrapper as delegate, which is how the two
    // callbacks below get called; earlier versions register with no delegate.
    if (ui::Device::systemVersionAtLeast(10)) {
        services::PushRegistrationEntity entity;
        entity.types = badgeSoundAlert;
        client.registerForRemoteNotificationConfig(entity, this);
    } else {
        client.registerForRemoteNotificationTypes(badgeSoundAlert, nullptr);
    }
    auto& config = KXConfig::sharedInstance();
    client.setupWithOption(launchOptions, config.JPushAppKey(), config.channel(), true, advertisingIdentifier);
    // Code 0 logs the registration id; any other code logs only the code.
    client.registrationIDCompletionHandler([](int resCode, const std::string& registrationID) {
        if (resCode == 0)
            base::log("registrationID获取成功：" + registrationID);
        else
            base::log("registrationID获取失败，code：" + std::to_string(resCode));
    });
}

void JPushFactory::setApplicationBadgeNumber(ui::Application& application)
{
    // Both the icon badge and the client's badge go to zero, whatever the count was.
    application.setApplicationIconBadgeNumber(0);
    services::PushServiceClient::shared().setBadge(0);
}

void JPushFactory::registerDeviceToken(const std::string& deviceToken)
{
    services::PushServiceClient::shared().registerDeviceToken(deviceToken);
}

void JPushFactory::handleRemoteNotification(const base::Json& userInfo)
{
    services::PushServiceClient::shared().handleRemoteNotification(userInfo);
}

void JPushFactory::willPresentNotification(services::UserNotificationCenter&, const services::UserNotification& notification, std::function<void(unsigned)> completionHandler)
{
    const base::Json& userInfo = notification.request.content.userInfo;
    // Capturing by reference holds because reportNotification runs the hand-over before it
    // returns.
    reportNotification(m_delegate, notification.isRemote(), PushArrivedInFront, userInfo, [&] {
        services::PushServiceClient::shared().handleRemoteNotification(userInfo);
    });
    // An empty handler is skipped; otherwise the notification is still shown with badge, sound and
    // alert.
    if (completionHandler)
        completionHandler(badgeSoundAlert);
}

void JPushFactory::didReceiveNotificationResponse(services::UserNotificationCenter&, const services::UserNotificationResponse& response, std::function<void()> completionHandler)
{
    const base::Json& userInfo = response.notification.request.content.userInfo;
    reportNotification(m_delegate, response.notification.isRemote(), PushOpenedByUser, userInfo, [&] {
        services::PushServiceClient::shared().handleRemoteNotification(userInfo);
    });
    if (completionHandler)
        completionHandler();
}

base::Json JPushFactory::logDic(const base::Json& dictionary)
{
    // Non-objects and empty objects give null without parsing.
    if (!dictionary.is_object() || dictionary.empty())
        return nullptr;
    std::string description = base::json::description(dictionary);
    std::string quoted = "\"";
    for (size_t i = 0; i < description.size(); ++i) {
        char c = description[i];
        if (c == '\\' && i + 1 < description.size() && description[i + 1] == 'u') {
            quoted += "\\U";
            ++i;
        } else if (c == '"') {
            quoted += "\\\"";
        } else {
            quoted += c;
        }
    }
    quoted += '"';
    return base::PropertyListSerialization::propertyListFromString(quoted);
}

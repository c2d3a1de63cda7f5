#include "services/UserNotifications.h"

#include "base/Log.h"
#include "base/RunLoop.h"
#include "services/ServiceLog.h"
#include "ui/Application.h"
#include "ui/ApplicationMain.h"
#include "ui/ApplicationRemoteNotifications.h"
#include "ui/Device.h"

namespace services {

UserNotificationCenter& UserNotificationCenter::current()
{
    static UserNotificationCenter center;
    return center;
}

std::shared_ptr<UserNotificationCenterDelegate> UserNotificationCenter::delegate() const
{
    if (m_unowned)
        return std::shared_ptr<UserNotificationCenterDelegate>(std::shared_ptr<void>(), m_unowned);
    return m_delegate.lock();
}

void UserNotificationCenter::setDelegate(std::weak_ptr<UserNotificationCenterDelegate> delegate)
{
    m_delegate = std::move(delegate);
    m_unowned = nullptr;
}

void UserNotificationCenter::setUnownedDelegate(UserNotificationCenterDelegate* delegate)
{
    m_delegate.reset();
    m_unowned = delegate;
}

void UserNotificationCenter::requestAuthorizationWithOptions(unsigned options, std::function<void(bool)> completion)
{
    // The desktop asks nobody: notifications are allowed.
    ServiceLog::record("UserNotificationCenter.requestAuthorization options=" + std::to_string(options));
    if (completion)
        base::MainQueue::async([completion = std::move(completion)] { completion(true); });
}

void UserNotificationCenter::reset()
{
    m_delegate.reset();
    m_unowned = nullptr;
}

static std::shared_ptr<DesktopNotifier>& notifierSlot()
{
    static std::shared_ptr<DesktopNotifier> notifier;
    return notifier;
}

DesktopNotifier* DesktopNotifier::current() { return notifierSlot().get(); }
void DesktopNotifier::install(std::shared_ptr<DesktopNotifier> notifier) { notifierSlot() = std::move(notifier); }

std::optional<PushEnvelope> PushEnvelope::fromJson(const base::Json& json, std::string& error)
{
    if (!json.is_object()) {
        error = "a push file holds a JSON object";
        return std::nullopt;
    }
    PushEnvelope envelope;
    if (auto kind = json.find("kind"); kind != json.end()) {
        if (*kind == "remote")
            envelope.notification.pushTrigger = true;
        else if (*kind == "local")
            envelope.notification.pushTrigger = false;
        else {
            error = "\"kind\" is \"remote\" or \"local\"";
            return std::nullopt;
        }
    }
    if (auto state = json.find("state"); state != json.end()) {
        if (*state == "opened")
            envelope.opened = true;
        else if (*state == "front")
            envelope.opened = false;
        else {
            error = "\"state\" is \"opened\" or \"front\"";
            return std::nullopt;
        }
    }
    auto payload = json.find("payload");
    if (payload == json.end() || !payload->is_object()) {
        error = "\"payload\" is the notification's JSON object";
        return std::nullopt;
    }
    envelope.notification.userInfo = *payload;
    return envelope;
}

std::optional<PushEnvelope> PushEnvelope::fromText(const std::string& text, std::string& error)
{
    auto json = base::json::parse(text);
    if (!json) {
        error = "a push file holds JSON";
        return std::nullopt;
    }
    return fromJson(*json, error);
}

base::Json PushEnvelope::toJson() const
{
    return { { "kind", notification.pushTrigger ? "remote" : "local" }, { "state", opened ? "opened" : "front" }, { "payload", notification.userInfo } };
}

NotificationText NotificationText::fromUserInfo(const base::Json& userInfo)
{
    const base::Json& alert = base::json::member(base::json::member(userInfo, "aps"), "alert");
    NotificationText text;
    if (auto plain = base::json::string(alert))
        text.body = *plain;
    else {
        text.title = base::json::stringOr(base::json::member(alert, "title"));
        text.body = base::json::stringOr(base::json::member(alert, "body"));
    }
    return text;
}

namespace {

void presentInFront(const Notification& notification, unsigned options)
{
    if (options & NotificationPresentationOptionBadge)
        base::log("notification presented with its badge");
    if (options & NotificationPresentationOptionSound)
        base::log("notification presented with its sound");
    if (!(options & NotificationPresentationOptionAlert))
        return;
    auto* notifier = DesktopNotifier::current();
    if (!notifier) {
        base::log("notification alert: no desktop notification service");
        return;
    }
    auto text = NotificationText::fromUserInfo(notification.userInfo);
    // A desktop notification needs a summary: the application's name stands in for a missing title.
    std::string title = text.title;
    if (title.empty())
        title = "siteshell";
    notifier->show(title, text.body, [notification] {
        // Activating the shown notification is the user opening it.
        PushEnvelope opened;
        opened.notification = notification;
        opened.opened = true;
        deliverNotification(opened);
    });
}

} // namespace

void deliverNotification(const PushEnvelope& envelope)
{
    deliverNotification(envelope, ui::applicationDelegate());
}

void deliverNotification(const PushEnvelope& envelope, ui::ApplicationDelegate* delegate)
{
    auto& application = ui::Application::shared();
    auto centreDelegate = UserNotificationCenter::current().delegate();
    if (ui::Device::systemVersionAtLeast(10) && centreDelegate) {
        auto& centre = UserNotificationCenter::current();
        if (envelope.opened) {
            centreDelegate->didReceiveNotificationResponse(centre, NotificationResponse { envelope.notification }, [] { });
        } else {
            Notification notification = envelope.notification;
            centreDelegate->willPresentNotification(centre, notification, [notification](unsigned options) {
                presentInFront(notification, options);
            });
        }
        return;
    }

    if (!envelope.notification.pushTrigger) {
        base::log("local notification: the application delegate does not take local notifications");
        return;
    }
    if (auto* fetch = dynamic_cast<ui::ApplicationRemoteNotificationFetchDelegate*>(delegate)) {
        fetch->didReceiveRemoteNotification(application, envelope.notification.userInfo, [](ui::BackgroundFetchResult result) {
            base::log("remote notification fetch result: " + std::to_string(static_cast<int>(result)));
        });
    } else if (auto* remote = dynamic_cast<ui::ApplicationRemoteNotificationDelegate*>(delegate)) {
        remote->didReceiveRemoteNotification(application, envelope.notification.userInfo);
    } else {
        base::log("remote notification: the application delegate does not take remote notifications");
    }
}

} // namespace services

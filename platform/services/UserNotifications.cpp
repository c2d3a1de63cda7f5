/*
 * Implements the notification centre, the desktop notifier slot, push-file parsing and the
 * delivery route. deliverNotification goes to a live centre delegate when the system version is 10
 * or later. An opened notification becomes a did-receive response there, and a front one a
 * will-present call. The options that call completes with become log lines, and with the alert
 * option a desktop notification, whose activation calls deliverNotification again as opened.
 * Otherwise a remote notification goes to the application delegate, and a local one is dropped
 * with a log line.
 */
#include "services/UserNotifications.h"

#include "base/RunLoop.h"
#include "base/Log.h"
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

void UserNotificationCenter::setDelegate(std::weak_ptr<UserNotificationCenterDelegate> delegate)
{
    m_delegate = std::move(delegate);
    // Records "none" also when the given delegate had already expired at the time of the call.
    ServiceLog::record(std::string("UserNotificationCenter.setDelegate ") + (m_delegate.expired() ? "none" : "set"));
}

void UserNotificationCenter::requestAuthorizationWithOptions(unsigned options, std::function<void(bool, const std::string&)> completionHandler)
{
    ServiceLog::record("UserNotificationCenter.requestAuthorizationWithOptions " + std::to_string(options));
    // Without a completion there is nobody to answer, so only the call is recorded.
    if (!completionHandler)
        return;
    // Posted rather than called, so the handler runs on the main queue after this call has
    // returned.
    base::MainQueue::async([completionHandler = std::move(completionHandler)] {
        completionHandler(false, "notifications are not available on this platform");
    });
}

static std::shared_ptr<DesktopNotifier>& notifierSlot()
{
    // Empty until a backend installs a notifier; current() returns null until then.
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
    // The trigger defaults to Push, so a file without "kind" is remote; opened keeps its true
    // default when "state" is absent.
    envelope.notification.request.trigger = UserNotificationTrigger::Push;
    if (auto kind = json.find("kind"); kind != json.end()) {
        if (*kind == "remote")
            envelope.notification.request.trigger = UserNotificationTrigger::Push;
        else if (*kind == "local")
            envelope.notification.request.trigger = UserNotificationTrigger::None;
        else {
            // Any "kind" value other than the two strings is refused, and the error names the
            // accepted values.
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
    // The payload is required and must be an object; an array or a string is refused even when
    // kind and state were fine.
    if (payload == json.end() || !payload->is_object()) {
        error = "\"payload\" is the notification's JSON object";
        return std::nullopt;
    }
    envelope.notification.request.content.userInfo = *payload;
    return envelope;
}

std::optional<PushEnvelope> PushEnvelope::fromText(const std::string& text, std::string& error)
{
    auto json = base::json::parse(text);
    // A parse failure and a non-object get different messages. Example: "[1]" parses, then
    // fromJson refuses it as not an object.
    if (!json) {
        error = "a push file holds JSON";
        return std::nullopt;
    }
    return fromJson(*json, error);
}

base::Json PushEnvelope::toJson() const
{
    // Both keys are always written, so fromJson reads back the same state and payload. A trigger
    // other than Push is written as "local", though, and comes back as None.
    return { { "kind", notification.isRemote() ? "remote" : "local" }, { "state", opened ? "opened" : "front" }, { "payload", notification.request.content.userInfo } };
}

NotificationText NotificationText::fromUserInfo(const base::Json& userInfo)
{
    // A string alert is the body with no title. Example: {"aps":{"alert":"Hi"}} gives body "Hi";
    // {"aps":{"alert":{"title":"T","body":"B"}}} gives title "T" and body "B".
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

    void presentInFront(const UserNotification& notification, unsigned options)
    {
        // Badge and sound only produce log lines; only the alert option leads to anything being
        // shown.
        if (options & UserNotificationOptionBadge)
            base::log("notification presented with its badge");
        if (options & UserNotificationOptionSound)
            base::log("notification presented with its sound");
        if (!(options & UserNotificationOptionAlert))
            return;
        auto* notifier = DesktopNotifier::current();
        // Without an installed notifier the alert is logged and dropped.
        if (!notifier) {
            base::log("notification alert: no desktop notification service");
            return;
        }
        auto text = NotificationText::fromUserInfo(notification.request.content.userInfo);
        // A desktop notification needs a summary: the application's name stands in for a missing title.
        std::string title = text.title;
        if (title.empty())
            title = "siteshell";
        // The notification is captured by value, because activation can come long after this call
        // and the delegate call that led here have returned.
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
    // The centre delegate is locked once. If it has gone, delivery takes the application-delegate
    // route even on version 10 or later.
    if (ui::Device::systemVersionAtLeast(10) && centreDelegate) {
        auto& centre = UserNotificationCenter::current();
        if (envelope.opened) {
            // The completion handed over does nothing, so nothing waits for the delegate to
            // finish.
            centreDelegate->didReceiveNotificationResponse(centre, UserNotificationResponse { envelope.notification, "com.apple.UNNotificationDefaultActionIdentifier" }, [] {});
        } else {
            // Copied so the completion owns it; the delegate may call the completion after this
            // function and its envelope reference are gone.
            UserNotification notification = envelope.notification;
            centreDelegate->willPresentNotification(centre, notification, [notification](unsigned options) {
                presentInFront(notification, options);
            });
        }
        return;
    }

    // On this route a local notification never reaches the application delegate.
    if (!envelope.notification.isRemote()) {
        base::log("local notification: the application delegate does not take local notifications");
        return;
    }
    // The fetch-completion callback wins, so a delegate implementing both hears only this one. Its
    // result is only logged, as an integer.
    if (auto* fetch = dynamic_cast<ui::ApplicationRemoteNotificationFetchDelegate*>(delegate)) {
        fetch->didReceiveRemoteNotification(application, envelope.notification.request.content.userInfo, [](ui::BackgroundFetchResult result) {
            base::log("remote notification fetch result: " + std::to_string(static_cast<int>(result)));
        });
    } else if (auto* remote = dynamic_cast<ui::ApplicationRemoteNotificationDelegate*>(delegate)) {
        remote->didReceiveRemoteNotification(application, envelope.notification.request.content.userInfo);
    } else {
        base::log("remote notification: the application delegate does not take remote notifications");
    }
}

} // namespace services

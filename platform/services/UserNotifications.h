#pragma once

// The system's user notifications: what a delivered notification carries (its request's content
// and trigger), a user's response to one, and the current notification centre with its
// delegate and authorisation request. The centre records its calls (ServiceLog).
//
// The road of a delivered notification (deliverNotification):
// - from the system version 10 on, when the notification centre has a delegate, the delegate
//   hears of it: will-present while the application is in front (its completion says how the
//   notification is shown; the alert option shows it as a desktop notification, and activating
//   that is the user opening it), did-receive when the user opened it;
// - otherwise a remote notification goes to the application delegate's remote-notification
//   callback (the one with a fetch completion when it has it), and a local one to nobody.
//
// On this desktop, notifications come from a push file given at launch or handed to the running
// application (see PushEnvelope).
#include "base/Json.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class ApplicationDelegate;
}

namespace services {

// Badge 1, sound 2, alert 4: the options of an authorisation request and of a presentation.
enum UserNotificationOptions : unsigned {
    UserNotificationOptionBadge = 1 << 0,
    UserNotificationOptionSound = 1 << 1,
    UserNotificationOptionAlert = 1 << 2,
};

// What scheduled a notification. Only a push trigger means the notification came from a push
// service; every other trigger (and none) is a local notification.
enum class UserNotificationTrigger { None,
    Push,
    TimeInterval,
    Calendar,
    Location };

struct UserNotificationContent {
    base::Json userInfo;
};

struct UserNotificationRequest {
    std::string identifier;
    UserNotificationContent content;
    UserNotificationTrigger trigger { UserNotificationTrigger::None };
};

struct UserNotification {
    UserNotificationRequest request;

    bool isRemote() const { return request.trigger == UserNotificationTrigger::Push; }
};

struct UserNotificationResponse {
    UserNotification notification;
    std::string actionIdentifier;
};

class UserNotificationCenter;

// The centre's two callbacks: a notification arriving while the application is in front
// (complete with the presentation options), and one the user opened.
class UserNotificationCenterDelegate {
public:
    virtual ~UserNotificationCenterDelegate() = default;
    virtual void willPresentNotification(UserNotificationCenter&, const UserNotification&, std::function<void(unsigned options)> completionHandler) { }
    virtual void didReceiveNotificationResponse(UserNotificationCenter&, const UserNotificationResponse&, std::function<void()> completionHandler) { }
};

class UserNotificationCenter {
public:
    static UserNotificationCenter& current();

    // Held weakly, as the platform holds it: a gone delegate gets nothing.
    std::shared_ptr<UserNotificationCenterDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<UserNotificationCenterDelegate>);

    // Asks for permission to notify with the options. Nothing here can notify, so the answer,
    // on the main queue, is "not granted".
    void requestAuthorizationWithOptions(unsigned options, std::function<void(bool granted, const std::string& error)> completionHandler);

    // Forgets the delegate (tests).
    void reset() { m_delegate.reset(); }

private:
    std::weak_ptr<UserNotificationCenterDelegate> m_delegate;
};

// Shows a notification on the desktop. The backend installs one over the desktop's
// notification service; without one (or when the service does not answer) nothing is shown.
class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    // `activated` runs on the main queue when the user activates the shown notification.
    virtual void show(const std::string& title, const std::string& body, std::function<void()> activated) = 0;

    static DesktopNotifier* current();
    static void install(std::shared_ptr<DesktopNotifier>);
};

// A notification handed to the application from outside: the payload and how it arrives.
struct PushEnvelope {
    UserNotification notification;
    bool opened { true }; // the user opened it; false: it arrives while the application is in front

    // The push file's form:
    //   { "kind": "remote" | "local", "state": "opened" | "front", "payload": { ... } }
    // "kind" and "state" may be left out (remote, opened). Anything else is refused with a
    // message saying why.
    static std::optional<PushEnvelope> fromJson(const base::Json&, std::string& error);
    static std::optional<PushEnvelope> fromText(const std::string&, std::string& error);
    base::Json toJson() const;
};

// The text a notification shows on the desktop: the "aps" "alert" text, or the body of a
// dictionary alert (with its title apart). Empty when the payload has neither.
struct NotificationText {
    std::string title;
    std::string body;
    static NotificationText fromUserInfo(const base::Json&);
};

// Hands a notification to the application by the road above (main thread), to the running
// application's delegate or to the one given.
void deliverNotification(const PushEnvelope&);
void deliverNotification(const PushEnvelope&, ui::ApplicationDelegate*);

} // namespace services

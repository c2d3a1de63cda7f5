#pragma once

// Notifications the system delivers to the application: a remote (push) or local notification
// with its payload, arriving while the application is in front or opened by the user.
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

// A delivered notification: its request's content payload and whether its trigger is a push
// trigger (remote) or anything else (local).
struct Notification {
    base::Json userInfo;
    bool pushTrigger { true };
};

struct NotificationResponse {
    Notification notification;
    std::string actionIdentifier { "com.apple.UNNotificationDefaultActionIdentifier" };
};

// Presentation options of a notification shown in front: badge 1, sound 2, alert 4.
enum NotificationPresentationOptions : unsigned {
    NotificationPresentationOptionNone = 0,
    NotificationPresentationOptionBadge = 1,
    NotificationPresentationOptionSound = 2,
    NotificationPresentationOptionAlert = 4,
};

class UserNotificationCenter;

class UserNotificationCenterDelegate {
public:
    virtual ~UserNotificationCenterDelegate() = default;
    virtual void willPresentNotification(UserNotificationCenter&, const Notification&, std::function<void(unsigned options)> completionHandler) { completionHandler(NotificationPresentationOptionNone); }
    virtual void didReceiveNotificationResponse(UserNotificationCenter&, const NotificationResponse&, std::function<void()> completionHandler) { completionHandler(); }
};

class UserNotificationCenter {
public:
    static UserNotificationCenter& current();

    // Held weakly: a delegate that went away hears nothing.
    std::shared_ptr<UserNotificationCenterDelegate> delegate() const;
    void setDelegate(std::weak_ptr<UserNotificationCenterDelegate>);
    // For delegates that live as long as the process (the push client).
    void setUnownedDelegate(UserNotificationCenterDelegate*);

    void requestAuthorizationWithOptions(unsigned options, std::function<void(bool granted)> completion);

    // Back to no delegate (tests).
    void reset();

private:
    std::weak_ptr<UserNotificationCenterDelegate> m_delegate;
    UserNotificationCenterDelegate* m_unowned { nullptr };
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
    Notification notification;
    bool opened { true };   // the user opened it; false: it arrives while the application is in front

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

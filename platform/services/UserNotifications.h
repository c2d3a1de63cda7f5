#pragma once

// The system's user notifications: what a delivered notification carries (its request's content
// and trigger), a user's response to one, and the current notification centre with its
// delegate and authorisation request. There is no notification service on this desktop: the
// centre records its calls (ServiceLog) and grants nothing; notifications reach a delegate
// only when something hands them over (a push client, or a test).
#include "base/Json.h"

#include <functional>
#include <memory>
#include <string>

namespace services {

// Badge 1, sound 2, alert 4: the options of an authorisation request and of a presentation.
enum UserNotificationOptions : unsigned {
    UserNotificationOptionBadge = 1 << 0,
    UserNotificationOptionSound = 1 << 1,
    UserNotificationOptionAlert = 1 << 2,
};

// What scheduled a notification. Only a push trigger means the notification came from a push
// service; every other trigger (and none) is a local notification.
enum class UserNotificationTrigger { None, Push, TimeInterval, Calendar, Location };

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

} // namespace services

#pragma once

// Outside service clients the application starts at launch: crash reporter, analytics, push
// service, advertising identifier. Each is an interface with a stand-in installed by default
// that records its calls (ServiceLog) and does nothing else.
#include "base/Json.h"
#include "services/UserNotifications.h"

#include <functional>
#include <memory>
#include <string>

namespace services {

class CrashReporter {
public:
    virtual ~CrashReporter() = default;
    virtual void startWithAppId(const std::string& appId) = 0;

    static CrashReporter& shared();
    static void install(std::shared_ptr<CrashReporter>);
};

// The hosted analytics client: a configuration with an application key and a channel, then start.
struct AnalyticsConfiguration {
    base::Json appKey;
    std::string channelId;
};

class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void startWithConfigure(const AnalyticsConfiguration&) = 0;

    static Analytics& shared();
    static void install(std::shared_ptr<Analytics>);
};

class PushServiceDelegate;

// Notification types of a push registration.
enum PushRegistrationType : int { PushRegistrationTypeBadge = 1,
    PushRegistrationTypeSound = 2,
    PushRegistrationTypeAlert = 4 };
struct PushRegistrationEntity {
    int types { 0 };
};

class PushServiceClient {
public:
    virtual ~PushServiceClient() = default;
    virtual void registerForRemoteNotificationConfig(const PushRegistrationEntity&, PushServiceDelegate* delegate) = 0;
    virtual void setupWithOption(const base::Json& launchOptions, const base::Json& appKey, const base::Json& channel,
        bool apsForProduction, const std::string& advertisingIdentifier)
        = 0;
    virtual void registerDeviceToken(const std::string& token) = 0;
    virtual void handleRemoteNotification(const base::Json& payload) = 0;
    virtual void setBadge(long badge) = 0;
    // Registration on systems before iOS 10: notification types and categories (null: none).
    virtual void registerForRemoteNotificationTypes(int types, const base::Json& categories) = 0;
    // The registration id the service gave this device; the completion gets the result code
    // (0: success) and the id, on the main queue.
    virtual void registrationIDCompletionHandler(std::function<void(int resCode, const std::string& registrationID)>) = 0;

    static PushServiceClient& shared();
    static void install(std::shared_ptr<PushServiceClient>);
};

// The push client's callbacks to the application: a notification arriving while the
// application is in front (complete with the presentation options), and one the user opened.
class PushServiceDelegate {
public:
    virtual ~PushServiceDelegate() = default;
    virtual void willPresentNotification(UserNotificationCenter&, const UserNotification&, std::function<void(unsigned options)> completionHandler) { }
    virtual void didReceiveNotificationResponse(UserNotificationCenter&, const UserNotificationResponse&, std::function<void()> completionHandler) { }
};

class AdvertisingIdentifier {
public:
    virtual ~AdvertisingIdentifier() = default;
    virtual std::string uuidString() = 0;

    static AdvertisingIdentifier& shared();
    static void install(std::shared_ptr<AdvertisingIdentifier>);
};

} // namespace services

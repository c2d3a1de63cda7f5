#include "services/Clients.h"

#include "base/RunLoop.h"
#include "services/ServiceLog.h"
#include "ui/Device.h"
#include "ui/Object.h"

namespace services {

namespace {

    // JSON values are logged in their short description form.
    std::string text(const base::Json& value)
    {
        return base::json::shortDescription(value);
    }

    class CrashReporterStandIn final : public CrashReporter {
    public:
        void startWithAppId(const std::string& appId) override { ServiceLog::record("CrashReporter.startWithAppId " + appId); }
    };

    class AnalyticsStandIn final : public Analytics {
    public:
        void startWithConfigure(const AnalyticsConfiguration& configuration) override
        {
            ServiceLog::record("Analytics.startWithConfigure appKey=" + text(configuration.appKey) + " channel=" + configuration.channelId);
        }
    };

    // From the system version 10 on, registering with a delegate makes the client the notification
    // centre's delegate; it passes both callbacks on to its own delegate.
    class PushServiceStandIn final : public PushServiceClient, public UserNotificationCenterDelegate, public std::enable_shared_from_this<PushServiceStandIn> {
    public:
        void registerForRemoteNotificationConfig(const PushRegistrationEntity& entity, PushServiceDelegate* delegate) override
        {
            ServiceLog::record("PushService.registerForRemoteNotificationConfig types=" + std::to_string(entity.types)
                + " delegate=" + (delegate ? "set" : "none"));
            // The delegate is kept as a raw pointer; only a shared-owned one is also tracked for
            // expiry.
            m_delegate = delegate;
            // A shared-owned delegate is held weakly: once it is gone, it hears nothing.
            auto* object = dynamic_cast<ui::Object*>(delegate);
            // `weak_from_this` is expired for a `ui::Object` not owned by a `shared_ptr`. Such a
            // delegate is then not marked shared, and is called as long as the pointer is set.
            m_delegateOwner = object ? object->weak_from_this() : std::weak_ptr<ui::Object>();
            m_delegateShared = object && !m_delegateOwner.expired();
            // `shared_from_this` needs this client to be `shared_ptr`-owned, which holds for the
            // instance `slot()` makes with `make_shared`.
            if (delegate && ui::Device::systemVersionAtLeast(10))
                UserNotificationCenter::current().setDelegate(std::static_pointer_cast<UserNotificationCenterDelegate>(shared_from_this()));
        }
        void willPresentNotification(UserNotificationCenter& centre, const UserNotification& notification, std::function<void(unsigned)> completionHandler) override
        {
            // Without a live delegate, the centre's completion is still called, with 0, so it is
            // not left waiting.
            if (liveDelegate())
                m_delegate->willPresentNotification(centre, notification, std::move(completionHandler));
            else
                completionHandler(0);
        }
        void didReceiveNotificationResponse(UserNotificationCenter& centre, const UserNotificationResponse& response, std::function<void()> completionHandler) override
        {
            if (liveDelegate())
                m_delegate->didReceiveNotificationResponse(centre, response, std::move(completionHandler));
            else
                completionHandler();
        }
        void setupWithOption(const base::Json& launchOptions, const base::Json& appKey, const base::Json& channel,
            bool apsForProduction, const std::string& advertisingIdentifier) override
        {
            ServiceLog::record("PushService.setupWithOption launchOptions=" + text(launchOptions) + " appKey=" + text(appKey)
                + " channel=" + text(channel) + " apsForProduction=" + (apsForProduction ? "YES" : "NO")
                + " advertisingIdentifier=" + advertisingIdentifier);
        }
        void registerDeviceToken(const std::string& token) override { ServiceLog::record("PushService.registerDeviceToken " + token); }
        void handleRemoteNotification(const base::Json& payload) override { ServiceLog::record("PushService.handleRemoteNotification " + text(payload)); }
        void setBadge(long badge) override { ServiceLog::record("PushService.setBadge " + std::to_string(badge)); }
        void registerForRemoteNotificationTypes(int types, const base::Json& categories) override
        {
            ServiceLog::record("PushService.registerForRemoteNotificationTypes types=" + std::to_string(types) + " categories=" + text(categories));
        }
        // No push service answers here, so no registration id exists: the request fails.
        void registrationIDCompletionHandler(std::function<void(int, const std::string&)> completion) override
        {
            ServiceLog::record("PushService.registrationIDCompletionHandler");
            // Posted to the main queue, so the completion never runs inside the caller's own call.
            // It receives `noServiceCode` and an empty string.
            if (completion)
                base::MainQueue::async([completion = std::move(completion)] { completion(noServiceCode, {}); });
        }

        static constexpr int noServiceCode = 1;

    private:
        // Live means the pointer is set and either it is not shared-owned or its owner still
        // exists.
        bool liveDelegate() const { return m_delegate && (!m_delegateShared || !m_delegateOwner.expired()); }

        PushServiceDelegate* m_delegate { nullptr };
        std::weak_ptr<ui::Object> m_delegateOwner;
        bool m_delegateShared { false };
    };

    class AdvertisingIdentifierStandIn final : public AdvertisingIdentifier {
    public:
        // No advertising identifier exists here; the platform's answer for a device that limits
        // ad tracking is the all-zero identifier.
        std::string uuidString() override
        {
            ServiceLog::record("AdvertisingIdentifier.uuidString");
            return "00000000-0000-0000-0000-000000000000";
        }
    };

    // Installing nothing puts the stand-in back.
    template <typename Interface, typename StandIn>
    std::shared_ptr<Interface>& slot()
    {
        // One static per `Interface`/`StandIn` pair, built on first call.
        static std::shared_ptr<Interface> instance = std::make_shared<StandIn>();
        return instance;
    }

} // namespace

CrashReporter& CrashReporter::shared() { return *slot<CrashReporter, CrashReporterStandIn>(); }
void CrashReporter::install(std::shared_ptr<CrashReporter> value) { slot<CrashReporter, CrashReporterStandIn>() = value ? std::move(value) : std::make_shared<CrashReporterStandIn>(); }
Analytics& Analytics::shared() { return *slot<Analytics, AnalyticsStandIn>(); }
void Analytics::install(std::shared_ptr<Analytics> value) { slot<Analytics, AnalyticsStandIn>() = value ? std::move(value) : std::make_shared<AnalyticsStandIn>(); }
PushServiceClient& PushServiceClient::shared() { return *slot<PushServiceClient, PushServiceStandIn>(); }
void PushServiceClient::install(std::shared_ptr<PushServiceClient> value) { slot<PushServiceClient, PushServiceStandIn>() = value ? std::move(value) : std::make_shared<PushServiceStandIn>(); }
AdvertisingIdentifier& AdvertisingIdentifier::shared() { return *slot<AdvertisingIdentifier, AdvertisingIdentifierStandIn>(); }
void AdvertisingIdentifier::install(std::shared_ptr<AdvertisingIdentifier> value) { slot<AdvertisingIdentifier, AdvertisingIdentifierStandIn>() = value ? std::move(value) : std::make_shared<AdvertisingIdentifierStandIn>(); }

} // namespace services

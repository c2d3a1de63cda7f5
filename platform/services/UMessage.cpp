/*
 * Holds the process-wide UMeng push client. By default it is a client that writes each call, with
 * its arguments, as one line to ServiceLog; install() replaces it.
 */
#include "services/UMessage.h"

#include "services/ServiceLog.h"

namespace services {

namespace {

    std::string text(const base::Json& value)
    {
        // Uses the full JSON description, unlike the short description the social clients log, so
        // whole launch options and payloads appear in the line.
        return base::json::description(value);
    }

    const char* yesNo(bool value)
    {
        return value ? "YES" : "NO";
    }

    class UMessageStandIn final : public UMessageClient {
    public:
        void startWithAppkey(const base::Json& appKey, const base::Json& launchOptions) override
        {
            ServiceLog::record("UMessage.startWithAppkey appKey=" + text(appKey) + " launchOptions=" + text(launchOptions));
        }
        // Each switch and call is only recorded; nothing else happens and nothing is remembered
        // between calls.
        void registerForRemoteNotifications() override { ServiceLog::record("UMessage.registerForRemoteNotifications"); }
        void setAutoAlert(bool value) override { ServiceLog::record(std::string("UMessage.setAutoAlert ") + yesNo(value)); }
        void didReceiveRemoteNotification(const base::Json& payload) override { ServiceLog::record("UMessage.didReceiveRemoteNotification " + text(payload)); }
        void setLogEnabled(bool value) override { ServiceLog::record(std::string("UMessage.setLogEnabled ") + yesNo(value)); }
    };

    std::shared_ptr<UMessageClient>& instance()
    {
        static std::shared_ptr<UMessageClient> client = std::make_shared<UMessageStandIn>();
        return client;
    }

} // namespace

UMessageClient& UMessageClient::shared() { return *instance(); }

void UMessageClient::install(std::shared_ptr<UMessageClient> client)
{
    // An empty pointer restores a fresh default client rather than clearing the slot, so shared()
    // always has a client to dereference.
    instance() = client ? std::move(client) : std::make_shared<UMessageStandIn>();
}

} // namespace services

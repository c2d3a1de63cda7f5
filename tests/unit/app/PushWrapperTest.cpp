// The push wrapper layer: wrappers made by class name start their service clients, pass
// tokens, payloads and badge resets on, and report notifications through the manager to its
// delegate; the manager finds the wrapper's report slot by its type.
#include "common/CapturedLog.h"
#include "../svc/SvcFixture.h"
#include "common/CaseName.h"

#include "app/AppDelegate.h"
#include "app/FactoryManager.h"
#include "app/JPushFactory.h"
#include "app/UMessageFactory.h"
#include "base/Log.h"
#include "base/PropertyList.h"
#include "base/RunLoop.h"
#include "services/ServiceLog.h"
#include "services/UserNotifications.h"
#include "ui/Application.h"
#include "ui/Device.h"

#include <functional>
#include <string>
#include <vector>

using base::Json;
using Lines = std::vector<std::string>;

namespace {

const char* const zeroAdvertisingId = "00000000-0000-0000-0000-000000000000";

// A manager delegate that answers to both reports, or to the remote one only.
struct Report {
    std::string kind;
    long status;
    Json userInfo;
    // The defaulted comparison lets EXPECT_EQ compare whole vectors of reports, so kind, status
    // and payload must all match, in order.
    bool operator==(const Report&) const = default;
};

// Implements only the remote report interface. Both report kinds push into the same vector, so a
// test sees them in arrival order.
struct RemoteRecorder : FactoryManagerDelegate, FactoryManagerRemoteNotificationDelegate {
    std::vector<Report> reports;
    void didRemoteNotificationAppStatues(long status, const Json& userInfo) override { reports.push_back({ "remote", status, userInfo }); }
};

// The fixture's default delegate, answering both kinds. DelegateWithoutTheMethodGetsNothing swaps
// in the remote-only base to show that local reports need the local interface.
struct Recorder : RemoteRecorder, FactoryManagerLocalNotificationDelegate {
    void didLocalNotificationAppStatues(long status, const Json& userInfo) override { reports.push_back({ "local", status, userInfo }); }
};

class PushWrapperTest : public svctest::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        // These keys surface in the expected service lines as appKey=jpush-key and channel=store.
        // The UMeng start cases show that its client also gets jpush-key rather than umeng-key.
        configure(Json::object({ { "jPushId", "jpush-key" }, { "umengId", "umeng-key" }, { "Channel", "store" } }));
        ui::Application::shared().reset();
        services::UserNotificationCenter::current().reset();
        // Cleared after the singleton resets, so plainLog holds only lines written by the test
        // itself.
        m_log.clear();
    }

    // Restoring the default device profile keeps a runningIOS call from leaking its system version
    // into the next test.
    void TearDown() override
    {
        services::UserNotificationCenter::current().reset();
        ui::Application::shared().reset();
        ui::Device::setCurrent(ui::DeviceProfile {});
        ServiceTest::TearDown();
    }

    // The wrappers pick the iOS 10 path (registration config plus the centre's delegate) or the
    // older registration by this major version, as the start cases show.
    static void runningIOS(int major)
    {
        ui::DeviceProfile profile;
        profile.systemMajor = major;
        ui::Device::setCurrent(profile);
    }

    // Each call builds a fresh manager and sets its delegate before the wrapper exists, so reports
    // made during start-up already reach the recorder.
    std::shared_ptr<ui::Object> makeWrapper(const std::string& className)
    {
        m_manager = FactoryManager::make();
        m_manager->setDelegate(m_recorder);
        // Both wrapper types come back as ui::Object; tests recover PushProtocol or the concrete
        // type with dynamic_cast.
        auto wrapper = className == "JPushFactory" ? std::shared_ptr<ui::Object>(m_manager->getJPushFactory(m_launchOptions))
                                                   : std::shared_ptr<ui::Object>(m_manager->getUMessageFactory(m_launchOptions));
        // Runs queued main-queue work, such as the registration-ID completion, so its log line is
        // present before the test reads the log.
        m_loop->advance(0);
        return wrapper;
    }

    // Service lines without the "[service]" log echoes, only lines of the log sink that are not.
    Lines plainLog() const
    {
        Lines lines;
        for (const auto& line : m_log.lines()) {
            // rfind(prefix, 0) == 0 is a starts-with test. Badge-change lines are dropped as well
            // as service echoes, so operations that touch the badge leave the expected logs
            // unchanged.
            if (line.rfind("[service] ", 0) != 0 && line.rfind("application icon badge", 0) != 0)
                lines.push_back(line);
        }
        return lines;
    }

    // Serialised compactly, these options appear in the expected start lines as launchText.
    Json m_launchOptions = Json::object({ { "remoteNotification", Json::object({ { "k", 1 } }) } });
    std::shared_ptr<FactoryManager> m_manager;
    // The fixture holds the only strong reference. ClearedDelegateDropsTheReport expects the
    // recorder to expire once this is reset, so the manager must not keep its delegate alive.
    std::shared_ptr<Recorder> m_recorder = std::make_shared<Recorder>();
    testsupport::CapturedLog m_log;
};

// Starting each wrapper: the calls its client gets, in order, on systems before and after iOS 10.
struct StartCase {
    const char* name;
    const char* className;
    int iosMajor;
    Lines serviceLines;
    Lines log;
};

// Prints only the case name, so gtest shows a readable name instead of dumping the struct's bytes.
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class PushWrapperStart : public PushWrapperTest, public testing::WithParamInterface<StartCase> { };

TEST_P(PushWrapperStart, StartsItsClientAndWiresItsReportsToTheManager)
{
    const auto& c = GetParam();
    runningIOS(c.iosMajor);
    auto wrapper = makeWrapper(c.className);
    ASSERT_NE(wrapper, nullptr);
    // ServiceLog records each call made on a service client; the comparison is exact and ordered,
    // so an extra, missing or reordered call fails.
    EXPECT_EQ(services::ServiceLog::lines(), c.serviceLines);
    EXPECT_EQ(plainLog(), c.log);

    ASSERT_NE(dynamic_cast<PushProtocol*>(wrapper.get()), nullptr);
    auto* jpush = dynamic_cast<JPushFactory*>(wrapper.get());
    auto* umessage = dynamic_cast<UMessageFactory*>(wrapper.get());
    // The wrapper's delegate must be the manager itself, seen through KXPushMethodProtocol; that
    // is how the wrapper's reports reach the manager.
    EXPECT_EQ((jpush ? jpush->delegate() : umessage->delegate()).get(), static_cast<KXPushMethodProtocol*>(m_manager.get()));

    // The caller owns the wrapper, and the wrapper keeps the manager alive.
    std::weak_ptr<FactoryManager> manager = m_manager;
    // Dropping the fixture's reference leaves the wrapper as the only owner: the manager must
    // survive until the wrapper goes, so the wrapper's delegate is held strongly.
    m_manager.reset();
    EXPECT_FALSE(manager.expired());
    wrapper.reset();
    EXPECT_TRUE(manager.expired());
}

// The launch options as the clients log them, in compact JSON.
const std::string launchText = R"({"remoteNotification":{"k":1}})";

// The iOS 10 JPush case registers through the config call and makes the client the centre's
// delegate; before 10 it registers by types. With the default client, the registration-ID
// completion reports code 1, which gives the failure line in both JPush cases.
INSTANTIATE_TEST_SUITE_P(Wrappers, PushWrapperStart,
    testing::Values(
        // The push client registered with a callback object becomes the notification centre's delegate.
        StartCase { "JPushOnIOS10", "JPushFactory", 10,
            { "AdvertisingIdentifier.uuidString", "PushService.registerForRemoteNotificationConfig types=7 delegate=set", "UserNotificationCenter.setDelegate set",
                "PushService.setupWithOption launchOptions=" + launchText + " appKey=jpush-key channel=store apsForProduction=YES advertisingIdentifier=" + zeroAdvertisingId,
                "PushService.registrationIDCompletionHandler" },
            { "_delegate----@\"<KXPushMethodProtocol>\"", "registrationID获取失败，code：1" } },
        StartCase { "JPushBeforeIOS10", "JPushFactory", 9,
            { "AdvertisingIdentifier.uuidString", "PushService.registerForRemoteNotificationTypes types=7 categories=(null)",
                "PushService.setupWithOption launchOptions=" + launchText + " appKey=jpush-key channel=store apsForProduction=YES advertisingIdentifier=" + zeroAdvertisingId,
                "PushService.registrationIDCompletionHandler" },
            { "_delegate----@\"<KXPushMethodProtocol>\"", "registrationID获取失败，code：1" } },
        // The UMeng client is started with the push key, not the analytics key.
        StartCase { "UMessageOnIOS10", "UMessageFactory", 10,
            { "UMessage.startWithAppkey appKey=jpush-key launchOptions=" + launchText, "UMessage.registerForRemoteNotifications",
                "UserNotificationCenter.setDelegate set", "UserNotificationCenter.requestAuthorizationWithOptions 7", "UMessage.setLogEnabled YES" },
            { "_delegate----@\"<KXPushMethodProtocol>\"" } },
        StartCase { "UMessageBeforeIOS10", "UMessageFactory", 9,
            { "UMessage.startWithAppkey appKey=jpush-key launchOptions=" + launchText, "UMessage.registerForRemoteNotifications", "UMessage.setLogEnabled YES" },
            { "_delegate----@\"<KXPushMethodProtocol>\"" } }),
    testsupport::CaseName());

TEST_F(PushWrapperTest, RegistrationIdIsLoggedWhenTheServiceGivesOne)
{
    // Only the registration-ID call does anything. It posts a successful completion to the main
    // queue, so it runs during makeWrapper's advance(0).
    struct GivingClient final : services::PushServiceClient {
        void registerForRemoteNotificationConfig(const services::PushRegistrationEntity&, services::PushServiceDelegate*) override { }
        void setupWithOption(const Json&, const Json&, const Json&, bool, const std::string&) override { }
        void registerDeviceToken(const std::string&) override { }
        void handleRemoteNotification(const Json&) override { }
        void setBadge(long) override { }
        void registerForRemoteNotificationTypes(int, const Json&) override { }
        void registrationIDCompletionHandler(std::function<void(int, const std::string&)> completion) override
        {
            base::MainQueue::async([completion] { completion(0, "1a0018970a"); });
        }
    };
    // Installed before the wrapper is made, since the wrapper reaches its client while starting.
    services::PushServiceClient::install(std::make_shared<GivingClient>());
    auto wrapper = makeWrapper("JPushFactory");
    // By now the completion has already run inside makeWrapper, so removing the client cannot
    // change the log being checked.
    services::PushServiceClient::install(nullptr);
    EXPECT_EQ(plainLog(), (Lines { "_delegate----@\"<KXPushMethodProtocol>\"", "registrationID获取成功：1a0018970a" }));
}

// The four operations of each wrapper, on a started wrapper.
struct OperationCase {
    const char* name;
    const char* className;
    // A std::function member makes the case unprintable by default, which is why PrintTo is given
    // below.
    std::function<void(PushProtocol&)> operation;
    Lines serviceLines;
    // The badge number expected after the operation; the test sets it to 5 first, so 0 means the
    // operation reset it.
    long badge;
};

void PrintTo(const OperationCase& c, std::ostream* out) { *out << c.name; }

class PushWrapperOperation : public PushWrapperTest, public testing::WithParamInterface<OperationCase> { };

TEST_P(PushWrapperOperation, ReachesTheClient)
{
    const auto& c = GetParam();
    auto wrapper = makeWrapper(c.className);
    ui::Application::shared().setApplicationIconBadgeNumber(5);
    // Cleared after start-up, so only the calls made by the operation are compared.
    services::ServiceLog::clear();
    c.operation(*dynamic_cast<PushProtocol*>(wrapper.get()));
    EXPECT_EQ(services::ServiceLog::lines(), c.serviceLines);
    EXPECT_EQ(ui::Application::shared().applicationIconBadgeNumber(), c.badge);
}

const Json payload = Json::object({ { "aps", Json::object({ { "alert", "你好" } }) } });
const std::string payloadText = R"({"aps":{"alert":"你好"}})";

// The JPush badge reset also tells its client setBadge 0, while the UMeng reset touches only the
// application. The UMeng wrapper passes no token to its client, and turns off auto alert before
// handing a payload on.
INSTANTIATE_TEST_SUITE_P(Operations, PushWrapperOperation,
    testing::Values(
        OperationCase { "JPushBadge", "JPushFactory", [](PushProtocol& w) { w.setApplicationBadgeNumber(ui::Application::shared()); }, { "PushService.setBadge 0" }, 0 },
        OperationCase { "JPushToken", "JPushFactory", [](PushProtocol& w) { w.registerDeviceToken("t0k3n"); }, { "PushService.registerDeviceToken t0k3n" }, 5 },
        OperationCase { "JPushPayload", "JPushFactory", [](PushProtocol& w) { w.handleRemoteNotification(payload); }, { "PushService.handleRemoteNotification " + payloadText }, 5 },
        OperationCase { "UMessageBadge", "UMessageFactory", [](PushProtocol& w) { w.setApplicationBadgeNumber(ui::Application::shared()); }, {}, 0 },
        OperationCase { "UMessageToken", "UMessageFactory", [](PushProtocol& w) { w.registerDeviceToken("t0k3n"); }, {}, 5 },
        OperationCase { "UMessagePayload", "UMessageFactory", [](PushProtocol& w) { w.handleRemoteNotification(payload); },
            { "UMessage.setAutoAlert NO", "UMessage.didReceiveRemoteNotification " + payloadText }, 5 }),
    testsupport::CaseName());

// Notifications delivered to a wrapper (by the JPush client, or by the notification centre to
// the UMeng wrapper), and what reaches the manager's delegate.
enum class Callback { WillPresent,
    // Which notification-centre callback the notification comes through: shown while the app is in
    // front, or opened by the user.
    DidReceive };

struct ReportCase {
    const char* name;
    const char* className;
    bool remote;
    Callback callback;
    Lines serviceLines;
    Report report;
};

void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

class PushWrapperReport : public PushWrapperTest, public testing::WithParamInterface<ReportCase> {
protected:
    // Delivers the notification as the wrapper's source does; returns the completion's
    // options (-1: completion without options, -2: never completed).
    long deliver(ui::Object& wrapper, const ReportCase& c)
    {
        services::UserNotification notification;
        notification.request.content.userInfo = payload;
        // The trigger decides the report kind: Push gives a remote report, TimeInterval a local
        // one.
        notification.request.trigger = c.remote ? services::UserNotificationTrigger::Push : services::UserNotificationTrigger::TimeInterval;
        auto& center = services::UserNotificationCenter::current();
        // Stays -2 only if neither completion handler runs.
        long completed = -2;
        // A generic lambda, because the JPush delegate and the centre's delegate are different
        // types sharing these method names.
        auto present = [&](auto& target) {
            target.willPresentNotification(center, notification, [&](unsigned options) { completed = options; });
        };
        auto receive = [&](auto& target) {
            target.didReceiveNotificationResponse(center, services::UserNotificationResponse { notification, "default" }, [&] { completed = -1; });
        };
        // The JPush wrapper takes the callbacks directly as the push client's delegate. Otherwise
        // the UMeng wrapper is reached through the notification centre, whose delegate must be the
        // wrapper itself.
        if (auto* jpush = dynamic_cast<services::PushServiceDelegate*>(&wrapper)) {
            c.callback == Callback::WillPresent ? present(*jpush) : receive(*jpush);
        } else {
            auto delegate = center.delegate();
            EXPECT_EQ(delegate.get(), dynamic_cast<services::UserNotificationCenterDelegate*>(&wrapper)) << "the UMeng wrapper is the centre's delegate";
            // With no delegate the expectation above has already failed; nothing is delivered and
            // -2 comes back.
            if (delegate)
                c.callback == Callback::WillPresent ? present(*delegate) : receive(*delegate);
        }
        return completed;
    }
};

TEST_P(PushWrapperReport, ReachesTheManagersDelegate)
{
    const auto& c = GetParam();
    auto wrapper = makeWrapper(c.className);
    services::ServiceLog::clear();
    long completed = deliver(*wrapper, c);
    EXPECT_EQ(services::ServiceLog::lines(), c.serviceLines);
    // Exactly one report per delivery, with the case's kind, status and payload.
    EXPECT_EQ(m_recorder->reports, std::vector<Report> { c.report });
    // The shown notification must complete with options 7, and an opened one through the
    // option-less handler (-1).
    EXPECT_EQ(completed, c.callback == Callback::WillPresent ? 7 : -1);
}

TEST_P(PushWrapperReport, ClearedDelegateDropsTheReport)
{
    const auto& c = GetParam();
    auto wrapper = makeWrapper(c.className);
    std::weak_ptr<Recorder> gone = m_recorder;
    // Releasing the last strong reference must leave the manager's delegate reading as null.
    m_recorder.reset();
    ASSERT_TRUE(gone.expired());
    EXPECT_EQ(m_manager->delegate(), nullptr);
    // With no delegate the report is dropped, but the callback's completion must still run.
    EXPECT_EQ(deliver(*wrapper, c), c.callback == Callback::WillPresent ? 7 : -1) << "completed all the same";
}

TEST_P(PushWrapperReport, DelegateWithoutTheMethodGetsNothing)
{
    const auto& c = GetParam();
    auto wrapper = makeWrapper(c.className);
    auto remoteOnly = std::make_shared<RemoteRecorder>();
    m_manager->setDelegate(remoteOnly);
    deliver(*wrapper, c);
    // The manager passes a report only to a delegate implementing that kind's interface: one
    // report for remote cases, none for local.
    EXPECT_EQ(remoteOnly->reports.size(), c.remote ? 1u : 0u);
}

const std::string handed = "PushService.handleRemoteNotification " + payloadText;
const std::string umengHanded = "UMessage.didReceiveRemoteNotification " + payloadText;

// Status 1 marks a notification shown in front and 0 one that was opened. Only remote payloads are
// handed to the client, and UMeng turns off auto alert only when showing one in front.
INSTANTIATE_TEST_SUITE_P(Notifications, PushWrapperReport,
    testing::Values(
        ReportCase { "JPushRemoteInFront", "JPushFactory", true, Callback::WillPresent, { handed }, { "remote", 1, payload } },
        ReportCase { "JPushRemoteOpened", "JPushFactory", true, Callback::DidReceive, { handed }, { "remote", 0, payload } },
        ReportCase { "JPushLocalInFront", "JPushFactory", false, Callback::WillPresent, {}, { "local", 1, payload } },
        ReportCase { "JPushLocalOpened", "JPushFactory", false, Callback::DidReceive, {}, { "local", 0, payload } },
        ReportCase { "UMessageRemoteInFront", "UMessageFactory", true, Callback::WillPresent, { "UMessage.setAutoAlert NO", umengHanded }, { "remote", 1, payload } },
        ReportCase { "UMessageRemoteOpened", "UMessageFactory", true, Callback::DidReceive, { umengHanded }, { "remote", 0, payload } },
        ReportCase { "UMessageLocalInFront", "UMessageFactory", false, Callback::WillPresent, {}, { "local", 1, payload } },
        ReportCase { "UMessageLocalOpened", "UMessageFactory", false, Callback::DidReceive, {}, { "local", 0, payload } }),
    testsupport::CaseName());

TEST_F(PushWrapperTest, NameThatIsNoWrapperMakesNothing)
{
    auto manager = FactoryManager::make();
    struct Case {
        const char* name;
        const char* expectedLog;
    };
    // An unregistered name and a registered class that is no push wrapper each yield null and
    // their own log line, with no service call.
    const Case cases[] = {
        { "NoSuchFactory", "push wrapper class NoSuchFactory is not registered; nothing made" },
        { "AppDelegate", "push wrapper class AppDelegate is no push wrapper; nothing made" },
    };
    for (const auto& c : cases) {
        // Both logs are cleared on each pass, so each case's line is checked alone.
        m_log.clear();
        services::ServiceLog::clear();
        EXPECT_EQ(manager->factoryWithClassName(c.name, Json::object()), nullptr) << c.name;
        EXPECT_EQ(plainLog(), Lines { c.expectedLog }) << c.name;
        EXPECT_TRUE(services::ServiceLog::lines().empty()) << c.name;
    }
    // Passing null to updateVariable must also yield null.
    EXPECT_EQ(manager->updateVariable(nullptr), nullptr);
}

TEST_F(PushWrapperTest, UMessageWrapperIsHeldWeaklyByTheCentre)
{
    auto wrapper = makeWrapper("UMessageFactory");
    // Making the UMeng wrapper sets it as the centre's delegate; once the test's only reference is
    // dropped, the centre's delegate reads null.
    EXPECT_NE(services::UserNotificationCenter::current().delegate(), nullptr);
    wrapper.reset();
    EXPECT_EQ(services::UserNotificationCenter::current().delegate(), nullptr);
}

TEST_F(PushWrapperTest, AppDelegateKeepsTheWrapperItIsGiven)
{
    auto appDelegate = std::make_shared<AppDelegate>();
    EXPECT_EQ(appDelegate->factory(), nullptr);
    auto wrapper = makeWrapper("JPushFactory");
    std::weak_ptr<ui::Object> made = wrapper;
    // After the move, the application delegate holds the only strong reference, so the wrapper
    // staying alive shows setFactory keeps it.
    appDelegate->setFactory(std::dynamic_pointer_cast<PushProtocol>(std::move(wrapper)));
    EXPECT_FALSE(made.expired());
    // Both sides are compared as ui::Object pointers, since a PushProtocol pointer may address a
    // different subobject of the same wrapper.
    EXPECT_EQ(dynamic_cast<ui::Object*>(appDelegate->factory().get()), made.lock().get());
}

// The dictionary's description read back with its escapes decoded.
TEST(PushWrapperLogDic, DecodesTheDescription)
{
    struct Case {
        const char* name;
        Json dictionary;
        Json expected;
    };
    // The expected value is the decoded description text when one is produced, and null otherwise:
    // an empty dictionary or an array also yields null.
    const Case cases[] = {
        { "Empty", Json::object(), nullptr },
        { "NoDictionary", Json::array({ 1 }), nullptr },
        { "Plain", Json::object({ { "alert", "你好" }, { "badge", 1 } }), R"({"alert":"你好","badge":1})" },
        { "EscapedControl", Json::object({ { "t", "a\x01"
                                                  "b" } }),
            "{\"t\":\"a\x01"
            "b\"}" },
        { "NewLine", Json::object({ { "t", "a\nb" } }), "{\"t\":\"a\nb\"}" },
        // An escaped quote inside a value ends the quoted text early: it reads as nothing.
        { "QuoteInValue", Json::object({ { "t", "say \"hi\"" } }), nullptr },
    };
    // Each case is labelled by name in the failure message, since the loop runs in one test.
    for (const auto& c : cases)
        EXPECT_EQ(JPushFactory::logDic(c.dictionary), c.expected) << c.name;
}

TEST(PropertyListString, ReadsOneQuotedText)
{
    struct Case {
        const char* name;
        const char* text;
        Json expected;
    };
    // One quoted string with optional surrounding whitespace. \U takes up to four hex digits and
    // stops at the first other character: "\U41!" gives 0x41 = 65, "A", then "!". A surrogate pair
    // combines into one character, while a lone high surrogate becomes a replacement character.
    // \101 is octal 65, also "A". Unterminated, trailing or unquoted text, \U without digits and
    // empty input all give null.
    const Case cases[] = {
        { "Plain", R"("abc")", "abc" },
        { "SurroundingSpace", " \"abc\"\n", "abc" },
        { "Escapes", R"("a\"b\\c\td\n")", "a\"b\\c\td\n" },
        { "Unicode", R"("\U4f60\U597d")", "你好" },
        { "ShortUnicode", R"("\U41!")", "A!" },
        { "SurrogatePair", R"("\Ud83d\Ude00")", "😀" },
        { "LoneSurrogate", R"("\Ud83dx")", "\xEF\xBF\xBDx" },
        { "Octal", R"("\101")", "A" },
        { "Unterminated", R"("abc)", nullptr },
        { "TextAfter", R"("a" "b")", nullptr },
        { "NotQuoted", "abc", nullptr },
        { "UnicodeWithoutDigits", R"("\Uxyz")", nullptr },
        { "Empty", "", nullptr },
    };
    // Each case is named in the failure message, since all run in one test.
    for (const auto& c : cases)
        EXPECT_EQ(base::PropertyListSerialization::propertyListFromString(c.text), c.expected) << c.name;
}

} // namespace

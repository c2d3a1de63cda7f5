// The launch sequence on the test backend: the order of the outside-service calls, the status
// bar, the root page, the user agent, the badge reset and the one-shot location.
#include "common/ScratchFolder.h"
#include "common/CapturedLog.h"
#include "app/AppDelegate.h"
#include "common/CaseName.h"
#include "common/LoadableAddresses.h"
#include "config/KXConfig.h"
#include "app/KXLocation.h"
#include "config/KXTools.h"
#include "base/Bundle.h"
#include "base/Log.h"
#include "base/UserDefaults.h"
#include "services/ServiceLog.h"
#include "testing/ScriptedWebEngine.h"
#include "testing/TestBackend.h"
#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/NavigationController.h"
#include "ui/ProgressOverlay.h"
#include "ui/ScrollView.h"
#include "web/KXSafariViewController.h"
#include "web/KXUIWebViewController.h"
#include "web/KXWkWebViewController.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using base::Json;

namespace {

// The user agent's fixed suffix, as the site sees it.
const std::string suffix = "-native_iOS-360123456789101112131415161718192021222324252627282930313233343536373839404142434445464748"
                           "495051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899100";

// A service-log line counts as a launch call only if it starts with one of these prefixes. Other
// lines in the log are ignored.
const char* launchServices[] = { "CrashReporter.", "WeChat.registerApp", "QQ.initWithAppId", "Analytics.", "PushService.",
    "AdvertisingIdentifier.", "LocationManager." };

// Fields not set here keep the profile's defaults.
ui::DeviceProfile profile(int major, ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Phone, double bottomInset = 0)
{
    ui::DeviceProfile p;
    p.systemMajor = major;
    p.idiom = idiom;
    p.bottomSafeAreaInset = bottomInset;
    return p;
}

class LaunchTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The manual loop is kept so that tests can run pending work and advance the clock.
        m_loop = testbackend::installDefaults();
        m_root = m_scratch.path();
        std::filesystem::create_directories(m_root / "bundle");
        // Info.plist is copied into a scratch bundle, so a test may overwrite it without touching
        // the source tree.
        std::filesystem::copy_file(std::filesystem::path(SITESHELL_SOURCE_DIR) / "resources" / "Info.plist", m_root / "bundle" / "Info.plist");
        base::Bundle::setMainBundle(m_root / "bundle");
        // Defaults are kept in the scratch folder, where the user-agent tests read the file back.
        base::UserDefaults::setStandardFile(m_root / "defaults.json");
        ui::Application::shared().reset();
        ui::ProgressOverlay::reset();
        services::ServiceLog::clear();
        services::LocationManager::setStandInFix(std::nullopt);
    }

    void TearDown() override
    {
        // The delegate is released before the shared configuration, device and application are
        // cleared, and the main bundle is set back to the working directory.
        m_delegate.reset();
        KXConfig::setSharedInstance(std::nullopt);
        ui::Device::setCurrent(ui::DeviceProfile {});
        ui::Application::shared().reset();
        base::Bundle::setMainBundle(std::filesystem::current_path());
    }

    // A launch whose root is a page of no style of its own, so that what shows is the launch's.
    struct DelegateWithAPlainRoot : AppDelegate {
        // A bare view controller sets no status-bar style of its own, so what the application
        // shows is the launch's alone.
        std::shared_ptr<ui::ViewController> rootPage() override { return std::make_shared<ui::ViewController>(); }
    };

    AppDelegate& launch(const Json& config, const ui::DeviceProfile& device = profile(12), bool plainRoot = false)
    {
        // The device and configuration are set before the delegate exists, because
        // didFinishLaunchingWithOptions reads them.
        ui::Device::setCurrent(device);
        KXConfig::setSharedInstance(KXConfig::fromObject(config));
        m_delegate = plainRoot ? std::make_shared<DelegateWithAPlainRoot>() : std::make_shared<AppDelegate>();
        EXPECT_TRUE(m_delegate->didFinishLaunchingWithOptions(ui::Application::shared(), Json::object()));
        return *m_delegate;
    }

    // The calls the launch made to the outside services, in order.
    static std::vector<std::string> serviceCalls()
    {
        std::vector<std::string> calls;
        for (const auto& line : services::ServiceLog::lines()) {
            for (const char* prefix : launchServices) {
                if (line.rfind(prefix, 0) == 0) {
                    calls.push_back(line);
                    // The break stops a line that matches two prefixes from being counted twice.
                    break;
                }
            }
        }
        return calls;
    }

    std::shared_ptr<ui::ViewController> rootPage() const
    {
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(m_delegate->window()->rootViewController());
        // There is no page when the root is not a navigation controller or holds no pages.
        if (!navigation || navigation->viewControllers().empty())
            return nullptr;
        return navigation->viewControllers().front();
    }

    std::shared_ptr<testbackend::ManualRunLoop> m_loop;
    testsupport::ScratchFolder m_scratch { "launch" };
    std::filesystem::path m_root;
    std::shared_ptr<AppDelegate> m_delegate;
};

const std::string crash = "CrashReporter.startWithAppId 7b3d91a0c4";
const std::string pushRegister = "PushService.registerForRemoteNotificationConfig types=7 delegate=set";
const std::string advertising = "AdvertisingIdentifier.uuidString";
const std::string location[] = { "LocationManager.setDesiredAccuracy best", "LocationManager.requestWhenInUseAuthorization", "LocationManager.startUpdatingLocation" };

// The configuration to launch with, and the service calls that must follow in this exact order.
struct ServiceCase {
    const char* name;
    Json config;
    std::vector<std::string> calls;
};

// Concatenates the parts in the order given.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class LaunchServices : public LaunchTest, public testing::WithParamInterface<ServiceCase> { };

} // namespace

TEST_P(LaunchServices, StartInTheirOrderWithTheConfiguredKeys)
{
    launch(GetParam().config);
    EXPECT_EQ(serviceCalls(), GetParam().calls);
    // Whatever the keys, the launch must still end with a root page.
    EXPECT_TRUE(rootPage());
}

// Traces: an absent, null or non-string key gives "(null)", and an empty string is passed through,
// which leaves a trailing space. Analytics starts only when umengId is a non-empty string. The
// push channel is read from "Channel"; lower-case "channel" gives "(null)". The push calls
// register first, read the advertising identifier, then set up with the all-zero identifier. The
// location calls come last.
INSTANTIATE_TEST_SUITE_P(Keys, LaunchServices,
    testing::Values(
        ServiceCase { "Absent", Json::object(), { crash, "WeChat.registerApp (null)", "QQ.initWithAppId (null) delegate=none" } },
        ServiceCase { "Null", { { "umengId", nullptr }, { "jPushId", nullptr }, { "wxAppId", nullptr } },
            { crash, "WeChat.registerApp (null)", "QQ.initWithAppId (null) delegate=none" } },
        ServiceCase { "Empty", { { "umengId", "" }, { "jPushId", "" }, { "wxAppId", "" }, { "qqAppId", "" } },
            { crash, "WeChat.registerApp ", "QQ.initWithAppId  delegate=none" } },
        ServiceCase { "NotStrings", { { "umengId", 5 }, { "jPushId", Json::array({ "k" }) } },
            { crash, "WeChat.registerApp (null)", "QQ.initWithAppId (null) delegate=none" } },
        ServiceCase { "Analytics", { { "umengId", "U1" }, { "wxAppId", "wx1" }, { "qqAppId", "q1" } },
            { crash, "WeChat.registerApp wx1", "QQ.initWithAppId q1 delegate=none", "Analytics.startWithConfigure appKey=U1 channel=App Store" } },
        ServiceCase { "Push", { { "jPushId", "J1" }, { "Channel", "demo" } },
            join({ { crash, "WeChat.registerApp (null)", "QQ.initWithAppId (null) delegate=none", pushRegister, advertising },
                { "PushService.setupWithOption launchOptions={} appKey=J1 channel=demo apsForProduction=YES "
                  "advertisingIdentifier=00000000-0000-0000-0000-000000000000" } }) },
        ServiceCase { "PushLowerCaseChannel", { { "jPushId", "J1" }, { "channel", "demo" } },
            join({ { crash, "WeChat.registerApp (null)", "QQ.initWithAppId (null) delegate=none", pushRegister, advertising },
                { "PushService.setupWithOption launchOptions={} appKey=J1 channel=(null) apsForProduction=YES "
                  "advertisingIdentifier=00000000-0000-0000-0000-000000000000" } }) },
        ServiceCase { "Location", { { "isSupportLocation", true } },
            join({ { crash, "WeChat.registerApp (null)", "QQ.initWithAppId (null) delegate=none" }, { std::begin(location), std::end(location) } }) },
        ServiceCase { "Everything", { { "umengId", "U" }, { "jPushId", "J" }, { "Channel", "c" }, { "wxAppId", "w" }, { "qqAppId", "q" }, { "isSupportLocation", 1 } },
            join({ { crash, "WeChat.registerApp w", "QQ.initWithAppId q delegate=none", "Analytics.startWithConfigure appKey=U channel=App Store",
                       pushRegister, advertising,
                       "PushService.setupWithOption launchOptions={} appKey=J channel=c apsForProduction=YES "
                       "advertisingIdentifier=00000000-0000-0000-0000-000000000000" },
                { std::begin(location), std::end(location) } }) }),
    testsupport::CaseName());

TEST_F(LaunchTest, CrashReporterIdentifierComesFromTheBundle)
{
    // The main bundle is set again after Info.plist is rewritten, so the launch reads the new
    // identifier.
    std::ofstream(m_root / "bundle" / "Info.plist") << "<plist><dict><key>KXCrashReporterAppID</key><string>other-id</string></dict></plist>";
    base::Bundle::setMainBundle(m_root / "bundle");
    launch(Json::object());
    ASSERT_FALSE(serviceCalls().empty());
    EXPECT_EQ(serviceCalls().front(), "CrashReporter.startWithAppId other-id");
}

TEST_F(LaunchTest, WithoutACrashReporterIdentifierTheLaunchGoesOn)
{
    std::ofstream(m_root / "bundle" / "Info.plist") << "<plist><dict><key>CFBundleIdentifier</key><string>x</string></dict></plist>";
    base::Bundle::setMainBundle(m_root / "bundle");
    testsupport::CapturedLog capturedLog;
    launch({ { "wxAppId", "w" } });
    auto logged = capturedLog.lines();
    // With no identifier the crash reporter makes no call at all. The other services still start.
    EXPECT_EQ(serviceCalls(), (std::vector<std::string> { "WeChat.registerApp w", "QQ.initWithAppId (null) delegate=none" }));
    EXPECT_NE(std::find(logged.begin(), logged.end(), "crash reporter not started: no KXCrashReporterAppID in Info.plist"), logged.end());
    EXPECT_TRUE(rootPage());
}

struct StatusBarCase {
    const char* name;
    Json config;
    int major;
    bool hidden;
    // Whether scroll views are set never to adjust content insets.
    bool insetNever;
    ui::StatusBarStyle style;
};

class LaunchStatusBar : public LaunchTest, public testing::WithParamInterface<StatusBarCase> { };

TEST_P(LaunchStatusBar, VisibilityStyleAndScrollAppearance)
{
    const auto& param = GetParam();
    // The pages set the style again when they appear; the launch alone must already be right.
    launch(param.config, profile(param.major), true);
    auto& application = ui::Application::shared();
    EXPECT_EQ(application.isStatusBarHidden(), param.hidden);
    EXPECT_EQ(application.statusBarStyle(), param.style);
    EXPECT_EQ(application.scrollViewAppearanceInsetAdjustmentWasSet(), param.insetNever);
    // A scroll view made after launch takes up the appearance: its behaviour is Never exactly when
    // the launch set it.
    ui::ScrollView later(ui::Rect {});
    EXPECT_EQ(later.contentInsetAdjustmentBehavior() == ui::ScrollViewContentInsetAdjustment::Never, param.insetNever);
}

// Traces: full screen always hides the status bar. Inset adjustment is set only from major 11,
// with full screen or extend; FullScreen10 and Extend10 leave it unset. The text mode gives the
// default style when it is true or 1, and light content otherwise.
INSTANTIATE_TEST_SUITE_P(Cases, LaunchStatusBar,
    testing::Values(
        StatusBarCase { "FullScreen11", { { "supportFullScreen", true } }, 11, true, true, ui::StatusBarStyle::LightContent },
        StatusBarCase { "FullScreenExtend12", { { "supportFullScreen", true }, { "isSupportStatusBarBackgroundExtend", true } }, 12, true, true, ui::StatusBarStyle::LightContent },
        StatusBarCase { "FullScreenNoExtend12", { { "supportFullScreen", true }, { "isSupportStatusBarBackgroundExtend", false } }, 12, true, true, ui::StatusBarStyle::LightContent },
        StatusBarCase { "FullScreen10", { { "supportFullScreen", true } }, 10, true, false, ui::StatusBarStyle::LightContent },
        StatusBarCase { "FullScreenExtend9", { { "supportFullScreen", true }, { "isSupportStatusBarBackgroundExtend", true } }, 9, true, false, ui::StatusBarStyle::LightContent },
        StatusBarCase { "Extend11", { { "isSupportStatusBarBackgroundExtend", true } }, 11, false, true, ui::StatusBarStyle::LightContent },
        StatusBarCase { "Extend10", { { "isSupportStatusBarBackgroundExtend", true } }, 10, false, false, ui::StatusBarStyle::LightContent },
        StatusBarCase { "Neither12", { { "supportFullScreen", false } }, 12, false, false, ui::StatusBarStyle::LightContent },
        StatusBarCase { "DarkText", { { "statusBarTextColorMode", true } }, 12, false, false, ui::StatusBarStyle::Default },
        StatusBarCase { "LightText", { { "statusBarTextColorMode", false } }, 12, false, false, ui::StatusBarStyle::LightContent },
        StatusBarCase { "TextModeAsNumber", { { "statusBarTextColorMode", 1 } }, 8, false, false, ui::StatusBarStyle::Default }),
    testsupport::CaseName());

enum class Page { WK,
    Safari,
    UI };

struct RootCase {
    int webViewType;
    int major;
    Page page;
};

// Example: type 1 on major 9 gives "type1_iOS9".
std::string caseName(const RootCase& c)
{
    return "type" + std::to_string(c.webViewType) + "_iOS" + std::to_string(c.major);
}

class LaunchRootPage : public LaunchTest, public testing::WithParamInterface<RootCase> { };

TEST_P(LaunchRootPage, ByTypeAndSystem)
{
    const auto& param = GetParam();
    testsupport::CapturedLog capturedLog;
    auto& delegate = launch({ { "webViewType", param.webViewType }, { "url", "http://127.0.0.1:1/home" } }, profile(param.major));
    auto logged = capturedLog.lines();

    auto page = rootPage();
    ASSERT_TRUE(page);
    // Type 0 always gives a WK page. Type 1 gives a Safari page from major 9 and a WK page on 8.
    // Type 2 gives a UI page. Any other type, such as 3, 7 or -1, gives a WK page.
    switch (param.page) {
    case Page::WK:
        EXPECT_TRUE(std::dynamic_pointer_cast<KXWkWebViewController>(page));
        break;
    case Page::Safari: {
        auto safari = std::dynamic_pointer_cast<KXSafariViewController>(page);
        ASSERT_TRUE(safari);
        EXPECT_EQ(safari->url(), "http://127.0.0.1:1/home");
        break;
    }
    case Page::UI:
        EXPECT_TRUE(std::dynamic_pointer_cast<KXUIWebViewController>(page));
        break;
    }
    EXPECT_TRUE(delegate.window()->isKeyWindow());
    EXPECT_EQ(ui::Application::shared().delegateWindow(), delegate.window());
    // A type that names no page is said once in the log.
    bool named = std::any_of(logged.begin(), logged.end(), [](const std::string& line) { return line.find("is not a page type") != std::string::npos; });
    // Only types outside 0 to 2 are named in the log.
    EXPECT_EQ(named, param.webViewType < 0 || param.webViewType > 2);
}

INSTANTIATE_TEST_SUITE_P(Types, LaunchRootPage,
    testing::Values(RootCase { 0, 8, Page::WK }, RootCase { 0, 12, Page::WK }, RootCase { 1, 8, Page::WK }, RootCase { 1, 9, Page::Safari },
        RootCase { 1, 10, Page::Safari }, RootCase { 1, 11, Page::Safari }, RootCase { 1, 12, Page::Safari }, RootCase { 2, 8, Page::UI },
        RootCase { 2, 9, Page::UI }, RootCase { 2, 12, Page::UI }, RootCase { 3, 12, Page::WK }, RootCase { 7, 8, Page::WK },
        RootCase { 7, 12, Page::WK }, RootCase { -1, 12, Page::WK }),
    testsupport::CaseName());

// The browser page opens "url" as it stands: one that is left out, null or no text is no web
// address, and the launch still shows the browser (empty), saying so once in the log.
struct NoAddressCase {
    const char* name;
    // A discarded value marks a key to leave out rather than a value to store.
    Json url;
};

class LaunchBrowserWithoutAddress : public LaunchTest, public testing::WithParamInterface<NoAddressCase> { };

TEST_P(LaunchBrowserWithoutAddress, ShowsAnEmptyBrowser)
{
    std::vector<std::string> logged;
    // setLogSink returns the previous sink, which is put back right after the launch.
    auto previous = base::setLogSink([&](const std::string& line) { logged.push_back(line); });
    Json config = Json::object({ { "webViewType", 1 } });
    if (!GetParam().url.is_discarded())
        config["url"] = GetParam().url;
    // Major 9 with type 1 gives the Safari page, so the browser is what shows.
    auto& delegate = launch(config, profile(9));
    base::setLogSink(previous);

    auto safari = std::dynamic_pointer_cast<KXSafariViewController>(rootPage());
    ASSERT_TRUE(safari);
    EXPECT_TRUE(delegate.window()->isKeyWindow());
    // Exactly one log line per launch states that the address is not http or https.
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(), [](const std::string& line) { return line.find("not an http or https address") != std::string::npos; }), 1);
}

INSTANTIATE_TEST_SUITE_P(Addresses, LaunchBrowserWithoutAddress, testing::Values(NoAddressCase { "Absent", Json(Json::value_t::discarded) }, NoAddressCase { "Null", nullptr }, NoAddressCase { "Number", 5 }, NoAddressCase { "Empty", "" }), testsupport::CaseName());

// The launch names a configured home address that no page would load, by the rule every page
// loads by.
class LaunchHomeAddress : public LaunchTest, public testing::WithParamInterface<testsupport::LoadableAddressCase> { };

TEST_P(LaunchHomeAddress, IsNamedWhenNotLoadable)
{
    testsupport::CapturedLog capturedLog;
    launch({ { "webViewType", 0 }, { "url", GetParam().address } });
    auto logged = capturedLog.lines();
    auto named = std::count_if(logged.begin(), logged.end(), [](const std::string& line) { return line.find("is not an absolute http or https address") != std::string::npos; });
    // The shared address table decides loadability. An unloadable address must be named exactly
    // once.
    EXPECT_EQ(named, GetParam().loadable ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Addresses, LaunchHomeAddress, testing::ValuesIn(testsupport::loadableAddressCases), testsupport::CaseName());

TEST_F(LaunchTest, UserAgentIsTheEngineAgentAndTheSuffix)
{
    // The suffix's size is checked first, so a mistyped constant fails here rather than in the
    // comparison below.
    ASSERT_EQ(suffix.size(), 207u);
    EXPECT_EQ(AppDelegate::userAgentSuffix(), suffix);
    launch(Json::object());
    const std::string expected = testbackend::ScriptedWebEngineFactory::engineUserAgent() + suffix;
    auto& defaults = base::UserDefaults::standardUserDefaults();
    // The same composed agent must be found under both keys.
    EXPECT_EQ(defaults.stringForKey("CustomUserAgent"), expected);
    EXPECT_EQ(defaults.stringForKey("UserAgent"), expected);
    // Synchronised: the stored value is on disk, the registered one is not.
    std::ifstream in(m_root / "defaults.json");
    auto written = Json::parse(in);
    EXPECT_EQ(written["CustomUserAgent"], expected);
    // Only the stored key is written to disk; the registered one lives in memory.
    EXPECT_FALSE(written.contains("UserAgent"));
}

TEST_F(LaunchTest, UserAgentIsComposedAnewAtTheNextLaunch)
{
    launch(Json::object());
    // A new process: the stored agent survives, the registration domain starts empty.
    base::UserDefaults::setStandardFile(m_root / "defaults.json");
    ui::Application::shared().reset();
    KXConfig::setSharedInstance(std::nullopt);
    launch(Json::object());
    const std::string expected = testbackend::ScriptedWebEngineFactory::engineUserAgent() + suffix;
    // The expected agent has the suffix once, so the stored agent is not extended again at this
    // launch.
    EXPECT_EQ(base::UserDefaults::standardUserDefaults().stringForKey("CustomUserAgent"), expected);
}

TEST_F(LaunchTest, BadgeAndLocalNotificationsResetOnBackgroundAndActive)
{
    auto& delegate = launch(Json::object());
    auto& application = ui::Application::shared();
    using Event = void (AppDelegate::*)(ui::Application&);
    struct {
        const char* name;
        Event event;
        bool resets;
    } events[] = {
        { "didEnterBackground", &AppDelegate::applicationDidEnterBackground, true },
        { "didBecomeActive", &AppDelegate::applicationDidBecomeActive, true },
        { "willResignActive", &AppDelegate::applicationWillResignActive, false },
        { "willEnterForeground", &AppDelegate::applicationWillEnterForeground, false },
        { "willTerminate", &AppDelegate::applicationWillTerminate, false },
    };
    for (const auto& e : events) {
        SCOPED_TRACE(e.name);
        // The badge and two notifications are set again before each event, so each row starts from
        // 5 and 2.
        application.setApplicationIconBadgeNumber(5);
        application.scheduleLocalNotification();
        application.scheduleLocalNotification();
        (delegate.*e.event)(application);
        EXPECT_EQ(application.applicationIconBadgeNumber(), e.resets ? 0 : 5);
        EXPECT_EQ(application.scheduledLocalNotificationCount(), e.resets ? 0u : 2u);
        // Events that do not reset have their notifications cancelled here, so the next row starts
        // at 2 rather than 4.
        if (!e.resets)
            application.cancelAllLocalNotifications();
    }
}

// Each test file has its own case type: two of one name would break the one-definition rule.
namespace {

struct DeviceCase {
    const char* name;
    ui::DeviceProfile device;
    bool xSeries;
};

class LaunchDevice : public LaunchTest, public testing::WithParamInterface<DeviceCase> { };

} // namespace

TEST_P(LaunchDevice, IsIPhoneXSeriesReadsTheDelegateWindow)
{
    // Before the launch, reading the value must not already give true for a pad case.
    EXPECT_FALSE(KXTools::isIPhoneXSeries() && GetParam().device.idiom == ui::UserInterfaceIdiom::Pad);
    launch(Json::object(), GetParam().device);
    // Traces: true needs a phone, major 11 or later and a bottom inset. Phone10Inset and
    // Pad11Inset are false.
    EXPECT_EQ(KXTools::isIPhoneXSeries(), GetParam().xSeries);
}

INSTANTIATE_TEST_SUITE_P(Profiles, LaunchDevice,
    testing::Values(
        DeviceCase { "Phone8", profile(8), false },
        DeviceCase { "Phone8Inset", profile(8, ui::UserInterfaceIdiom::Phone, 34), false },
        DeviceCase { "Phone9Inset", profile(9, ui::UserInterfaceIdiom::Phone, 34), false },
        DeviceCase { "Phone10Inset", profile(10, ui::UserInterfaceIdiom::Phone, 34), false },
        DeviceCase { "Phone11", profile(11), false },
        DeviceCase { "Phone11Inset", profile(11, ui::UserInterfaceIdiom::Phone, 34), true },
        DeviceCase { "Phone12Inset", profile(12, ui::UserInterfaceIdiom::Phone, 34), true },
        DeviceCase { "Pad9", profile(9, ui::UserInterfaceIdiom::Pad), false },
        DeviceCase { "Pad11Inset", profile(11, ui::UserInterfaceIdiom::Pad, 20), false },
        DeviceCase { "Pad12", profile(12, ui::UserInterfaceIdiom::Pad), false }),
    testsupport::CaseName());

TEST_F(LaunchTest, LocationAbsentAsksForNoPermission)
{
    launch(Json::object());
    // Pending work is run, so a request the launch queued would also show up as a service call.
    m_loop->runPending();
    for (const auto& line : services::ServiceLog::lines())
        EXPECT_EQ(line.rfind("LocationManager.", 0), std::string::npos) << line;
}

TEST_F(LaunchTest, LocationLogsOneFixAndStops)
{
    services::LocationManager::setStandInFix(services::Location { 31.5, 121.25 });
    testsupport::CapturedLog capturedLog;
    launch({ { "isSupportLocation", true } });
    m_loop->runPending();
    auto logged = capturedLog.lines();
    EXPECT_NE(std::find(logged.begin(), logged.end(), "requestWhenInUseAuthorization"), logged.end());
    // Coordinates are logged with six decimals.
    EXPECT_NE(std::find(logged.begin(), logged.end(), "纬度:31.500000 经度:121.250000"), logged.end());
    auto manager = KXLocation::sharedInstance()->locationManager();
    ASSERT_TRUE(manager);
    // After one fix the manager has stopped.
    EXPECT_FALSE(manager->isUpdating());
}

TEST_F(LaunchTest, LocationFailureOnlyLogs)
{
    testsupport::CapturedLog capturedLog;
    launch({ { "isSupportLocation", true } });
    m_loop->runPending();
    auto logged = capturedLog.lines();
    EXPECT_NE(std::find(logged.begin(), logged.end(), "location error"), logged.end());
    // With no fix, the failure is only logged, and the manager keeps updating.
    EXPECT_TRUE(KXLocation::sharedInstance()->locationManager()->isUpdating());
}

TEST(KXLocationTest, SeveralLocationsLogTheLastAndStopOnce)
{
    auto manager = services::LocationManager::make();
    testsupport::CapturedLog capturedLog;
    // The log is cleared after the manager is made, so only calls made by didUpdateLocations
    // remain.
    services::ServiceLog::clear();
    KXLocation::sharedInstance()->didUpdateLocations(*manager, { { 1, 2 }, { 3, 4 }, { -5.5, 6.25 } });
    std::vector<std::string> logged;
    for (auto& line : capturedLog.lines()) {
        // Service lines are dropped from the captured log, leaving only the location's own line.
        if (line.rfind("[service]", 0) != 0)
            logged.push_back(line);
    }
    // Of three locations only the last is logged, and stopping is asked for once.
    EXPECT_EQ(logged, std::vector<std::string> { "纬度:-5.500000 经度:6.250000" });
    EXPECT_EQ(services::ServiceLog::lines(), std::vector<std::string> { "LocationManager.stopUpdatingLocation" });
}

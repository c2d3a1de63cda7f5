// The in-app browser page: its first-run flag apart from the web pages' one, guide pages and
// splash per launch, overlay frames that are never turned at creation and stay centred and
// upright, and the bar, title and status bar from the configuration.
#include "PageFixture.h"

#include "chrome/KXADView.h"
#include "chrome/VHGuidePageHUD.h"
#include "common/CaseName.h"
#include "common/HandOffSteps.h"
#include "testing/RecordingURLOpener.h"
#include "ui/URLOpener.h"
#include "web/KXSafariViewController.h"

#include <numbers>

namespace {

using base::Json;
using pagetest::phone;

constexpr const char* homeAddress = "http://127.0.0.1:8417/index.html";

// Unlike PageFixture this builds the page by hand, reports WiFi reachable and leaves the main
// bundle as it is.
class SafariPageFixture {
protected:
    void setUpPage()
    {
        m_loop = testbackend::installDefaults();
        m_reachability = testbackend::SettableReachability::install(services::ReachabilityStatus::ReachableViaWiFi);
        services::Reachability::sharedManager().reset();
        m_scratch.emplace("safari-page");
        m_root = m_scratch->path();
        base::UserDefaults::setStandardFile(m_root / "defaults.json");
    }

    void tearDownPage()
    {
        // The window goes first, while the shared configuration the page was built from is still
        // set.
        closeWindow();
        services::Reachability::sharedManager().reset();
        services::Reachability::installSource(nullptr);
        KXConfig::setSharedInstance(std::nullopt);
        m_scratch.reset();
    }

    // One launch: the page as the root of a navigation controller in a window of the profile's
    // screen, shown as the application delegate shows it.
    KXSafariViewController& launch(const Json& config, const ui::DeviceProfile& device = phone())
    {
        // Closing first is what makes two launch calls in one test behave as two app launches over
        // the same defaults file: flags the first launch wrote are seen by the second.
        closeWindow();
        ui::Device::setCurrent(device);
        ui::Screen::setMainSize(device.screenSize);
        KXConfig::setSharedInstance(KXConfig::fromObject(config));
        m_page = std::make_shared<KXSafariViewController>(homeAddress);
        m_navigation = ui::NavigationController::make(m_page);
        m_window = ui::Window::make({ 0, 0, device.screenSize.width, device.screenSize.height });
        // The window is registered as the delegate's window before it receives its root and
        // becomes key.
        ui::Application::shared().setDelegateWindow(m_window);
        m_window->setRootViewController(m_navigation);
        m_window->makeKeyAndVisible();
        m_loop->runPending();
        m_window->layoutIfNeeded();
        return *m_page;
    }

    void closeWindow()
    {
        m_window.reset();
        m_navigation.reset();
        m_page.reset();
        // Pending work runs only when a loop exists; the three references are released first.
        if (m_loop)
            m_loop->runPending();
    }

    // Valid only after launch, since it goes through m_page's web view.
    testbackend::ScriptedWebEngine& engine() { return *testbackend::ScriptedWebEngine::forView(*m_page->webView()); }
    static base::UserDefaults& defaults() { return base::UserDefaults::standardUserDefaults(); }

    std::shared_ptr<testbackend::ManualRunLoop> m_loop;
    std::shared_ptr<testbackend::SettableReachability> m_reachability;
    std::optional<testsupport::ScratchFolder> m_scratch;
    std::filesystem::path m_root;
    std::shared_ptr<KXSafariViewController> m_page;
    std::shared_ptr<ui::NavigationController> m_navigation;
    std::shared_ptr<ui::Window> m_window;
};

class SafariPage : public testing::Test, protected SafariPageFixture {
protected:
    void SetUp() override { setUpPage(); }
    void TearDown() override { tearDownPage(); }
};

template <typename Param>
class SafariPageWithParam : public testing::TestWithParam<Param>, protected SafariPageFixture {
protected:
    void SetUp() override { setUpPage(); }
    void TearDown() override { tearDownPage(); }
};

// One launch over stored flags: which overlay shows and which flags it leaves.
struct LaunchCase {
    // Json fields left null mean the key is not stored before the launch; a null isFirstShowAfter
    // means the key must still be absent afterwards.
    const char* name;
    int guide;
    bool splash;
    Json isFirstShow; // stored before the launch (null: absent)
    Json vFirstView;
    bool guideShows;
    bool splashShows;
    Json isFirstShowAfter;
};

class SafariPageLaunch : public SafariPageWithParam<LaunchCase> { };

TEST_P(SafariPageLaunch, GuideOrSplashByItsOwnFlag)
{
    const auto& param = GetParam();
    // Only non-null flags are written, so null cases start with no key at all.
    if (!param.isFirstShow.is_null())
        defaults().setObject(param.isFirstShow, "isFirstShow");
    if (!param.vFirstView.is_null())
        defaults().setObject(param.vFirstView, "VFirstView");

    // The guide count of 2 yields the names guide0 and guide1, and splashTime 3 becomes the
    // splash's seconds.
    auto& page = launch(Json::object({ { "guide", param.guide }, { "supportSplash", param.splash }, { "splashTime", 3 } }));

    ASSERT_EQ(page.guideView() != nullptr, param.guideShows);
    if (param.guideShows) {
        EXPECT_EQ(page.guideView()->imageNameArray(), (std::vector<std::string> { "guide0", "guide1" }));
        EXPECT_EQ(page.guideView()->superview(), m_navigation->view());
    }
    ASSERT_EQ(page.adView() != nullptr, param.splashShows);
    if (param.splashShows) {
        EXPECT_EQ(page.adView()->seconds(), 3);
        EXPECT_EQ(page.adView()->superview(), m_navigation->view());
    }
    EXPECT_EQ(defaults().objectForKey("isFirstShow"), param.isFirstShowAfter);
    // The web pages' flag is theirs alone: this page neither reads nor writes it.
    EXPECT_EQ(defaults().objectForKey("VFirstView"), param.vFirstView);
}

// Traced: LaterLaunchShowsTheSplash stores isFirstShow true, so no guide and a splash show;
// WebPagesFlagDoesNotCount stores only VFirstView true and still gets the guide;
// NoGuideNoSplashEver, with guide 0, shows neither and leaves isFirstShow absent.
INSTANTIATE_TEST_SUITE_P(Flags, SafariPageLaunch, testing::Values(LaunchCase { "FirstLaunchShowsTheGuide", 2, true, nullptr, nullptr, true, false, true }, LaunchCase { "LaterLaunchShowsTheSplash", 2, true, true, nullptr, false, true, true }, LaunchCase { "WebPagesFlagDoesNotCount", 2, true, nullptr, true, true, false, true }, LaunchCase { "OwnFlagSetWebPagesFlagNot", 2, true, true, false, false, true, true }, LaunchCase { "NoGuideNoSplashEver", 0, true, nullptr, nullptr, false, false, nullptr }, LaunchCase { "SplashOff", 2, false, true, nullptr, false, false, true }), testsupport::CaseName());

TEST_F(SafariPage, GuideOnTheFirstLaunchSplashOnEachLaterOne)
{
    const Json config = Json::object({ { "guide", 2 }, { "supportSplash", true }, { "splashTime", 2 } });
    auto& first = launch(config);
    EXPECT_NE(first.guideView(), nullptr);
    EXPECT_EQ(first.adView(), nullptr);
    // Coming back into view in the same run shows no second guide.
    auto guide = first.guideView();
    // The guide pointer must survive a second appearance unchanged.
    first.viewWillAppear(false);
    EXPECT_EQ(first.guideView(), guide);

    // Each pass is a new launch after the first one set the flag, so every later launch shows the
    // splash.
    for (int later = 0; later < 2; ++later) {
        auto& page = launch(config);
        EXPECT_EQ(page.guideView(), nullptr);
        auto splash = page.adView();
        ASSERT_NE(splash, nullptr);
        // With splashTime 2 the splash is still attached at 1.5 s and gone by 2.5 s.
        m_loop->advance(1.5);
        EXPECT_EQ(splash->superview(), m_navigation->view());
        m_loop->advance(1);
        EXPECT_EQ(splash->superview(), nullptr);
    }
}

TEST_F(SafariPage, OpensTheConfiguredAddressOnlyWithTheEngineAgent)
{
    // The registered agent must not reach the load: the one load carries the engine's own agent.
    defaults().registerDefaults({ { "UserAgent", "Engine-native_iOS-36" } });
    // The configured url and webViewType are ignored; the page keeps the address it was made with.
    auto& page = launch(Json::object({ { "url", "http://elsewhere.example.test/" }, { "webViewType", 1 } }));
    EXPECT_EQ(page.url(), homeAddress);
    EXPECT_EQ(page.kxWebViewRealURL(), "");
    // No home-address lookup and no reload when the network is reported.
    m_reachability->setStatus(services::ReachabilityStatus::ReachableViaWWAN);
    // After the status change there is still exactly one load, the first one.
    m_loop->runPending();
    const auto& loads = engine().loads();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].url, homeAddress);
    EXPECT_EQ(loads[0].userAgent, testbackend::ScriptedWebEngineFactory::engineUserAgent());
}

// A page in the browser that sends itself to another app's address on a timer opens the handler
// once per interval; what the user clicks always goes through, and none of them loads.
TEST_F(SafariPage, HandOffsNoUserStartedAreRationedOnTheClock)
{
    // The recording opener stands in for the application's; it is removed again at the end of the
    // test.
    auto opener = testbackend::RecordingURLOpener::install();
    opener->setHandledSchemes({ "tel", "mailto", "abc" });
    launch(Json::object({ { "url", homeAddress }, { "webViewType", 1 } }));
    // Steps come from rationedHandOffs; the callback requires that each action the engine is asked
    // about is cancelled rather than loaded.
    testsupport::expectHandOffs(*m_loop, *opener, testsupport::rationedHandOffs,
        [this](const wk::NavigationAction& action) { EXPECT_EQ(engine().decidePolicy(action), wk::NavigationActionPolicy::Cancel); });
    ui::URLOpener::install(nullptr);
}

struct OverlayCase {
    const char* name;
    ui::Size screen;
};

class SafariOverlayGeometry : public SafariPageWithParam<OverlayCase> { };

TEST_P(SafariOverlayGeometry, OverlaysTakeTheShapeAsItIsUnturnedAndCentred)
{
    const ui::Size screen = GetParam().screen;
    const Json config = Json::object({ { "guide", 1 }, { "supportSplash", true }, { "splashTime", 5 } });

    // The guide count 1 with no stored flag makes this first launch show the guide.
    auto& first = launch(config, phone(screen));
    auto guide = first.guideView();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->bounds().size, m_navigation->view()->frame().size);
    // Both portrait and landscape expect the guide at exactly the profile's screen size with no
    // transform.
    EXPECT_EQ(guide->bounds().size, screen);
    EXPECT_EQ(guide->transform(), ui::AffineTransform::identity());
    m_navigation->view()->layoutIfNeeded();
    // Layout runs first so the navigation view's bounds are final when the page recentres its
    // overlays.
    first.viewWillLayoutSubviews();
    EXPECT_EQ(guide->center(), m_navigation->view()->bounds().center());

    // Same defaults, so this second launch shows the splash instead.
    auto& later = launch(config, phone(screen));
    auto splash = later.adView();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->bounds().size, screen);
    EXPECT_EQ(splash->transform(), ui::AffineTransform::identity());
    later.viewWillLayoutSubviews();
    EXPECT_EQ(splash->center(), m_navigation->view()->bounds().center());
}

INSTANTIATE_TEST_SUITE_P(Screens, SafariOverlayGeometry, testing::Values(OverlayCase { "Portrait", { 375, 812 } }, OverlayCase { "Landscape", { 812, 375 } }), testsupport::CaseName());

TEST_F(SafariPage, TurningKeepsOverlaysUprightWithAnExactMatrix)
{
    // Storing the flag skips the guide, leaving the splash as the only overlay.
    defaults().setObject(true, "isFirstShow");
    auto& page = launch(Json::object({ { "supportSplash", true }, { "splashTime", 9 } }), phone({ 375, 667 }));
    auto splash = page.adView();
    ASSERT_NE(splash, nullptr);

    m_window->transitionToSize({ 667, 375 });
    // The extra 0.05 s lets the transition animation finish before the transform is read.
    m_loop->advance(ui::Window::transitionDuration + 0.05);
    const ui::AffineTransform turned = splash->transform();
    // Only the rotation part is fixed (0, 1, -1, 0); the translation is read back from the view
    // itself.
    EXPECT_EQ(turned, ui::AffineTransform({ 0, 1, -1, 0, turned.tx, turned.ty }));
    EXPECT_EQ(splash->center(), m_navigation->view()->bounds().center());

    m_window->transitionToSize({ 375, 667 });
    m_loop->advance(ui::Window::transitionDuration + 0.05);
    const ui::AffineTransform back = splash->transform();
    // Turning back must give exactly the identity rotation, with no rounding left over.
    EXPECT_EQ(back, ui::AffineTransform({ 1, 0, 0, 1, back.tx, back.ty }));
}

struct TitleCase {
    const char* name;
    Json titleBarText;
    const char* title;
};

class SafariPageTitle : public SafariPageWithParam<TitleCase> { };

TEST_P(SafariPageTitle, TextLongerThanNothingElseTheAppName)
{
    Json config = Json::object({ { "name", "Shop" } });
    // The key is set only for non-null cases, so Absent has no titleBarText at all.
    if (!GetParam().titleBarText.is_null())
        config["titleBarText"] = GetParam().titleBarText;
    EXPECT_EQ(launch(config).title(), GetParam().title);
    EXPECT_EQ(m_navigation->navigationBar()->topItem()->title(), GetParam().title);
}

// Only a non-empty string is used; an empty string, the number 7 or no key all fall back to the
// name Shop.
INSTANTIATE_TEST_SUITE_P(Titles, SafariPageTitle, testing::Values(TitleCase { "Text", "Welcome", "Welcome" }, TitleCase { "Empty", "", "Shop" }, TitleCase { "Number", 7, "Shop" }, TitleCase { "Absent", nullptr, "Shop" }), testsupport::CaseName());

struct BarCase {
    const char* name;
    bool actionBar;
    bool darkText;
};

class SafariPageBar : public SafariPageWithParam<BarCase> { };

TEST_P(SafariPageBar, LookFromTheConfigurationWithWhiteItems)
{
    // "#102030" must come back as 0x10 / 255, 0x20 / 255 and 0x30 / 255 with alpha 1, so 16 / 255
    // is about 0.063.
    launch(Json::object({ { "supportActionBar", GetParam().actionBar }, { "statusBarTextColorMode", GetParam().darkText },
        { "actionBarColor", "#102030" }, { "titleColor", "#ff0000" } }));
    auto bar = m_navigation->navigationBar();
    // HiddenStillColoured hides the bar yet still expects the configured colours on it.
    EXPECT_EQ(m_navigation->isNavigationBarHidden(), !GetParam().actionBar);
    EXPECT_EQ(bar->barStyle(), GetParam().darkText ? ui::BarStyle::Default : ui::BarStyle::Black);
    EXPECT_EQ(ui::Application::shared().statusBarStyle(), GetParam().darkText ? ui::StatusBarStyle::Default : ui::StatusBarStyle::LightContent);
    EXPECT_EQ(bar->barTintColor(), ui::OptionalColor(ui::Color { 0x10 / 255.0, 0x20 / 255.0, 0x30 / 255.0, 1 }));
    EXPECT_EQ(bar->titleColor(), ui::OptionalColor(ui::Color { 1, 0, 0, 1 }));
    EXPECT_EQ(bar->tintColor(), ui::OptionalColor(ui::Color::white()));
    EXPECT_FALSE(bar->isTranslucent());
}

INSTANTIATE_TEST_SUITE_P(Bars, SafariPageBar, testing::Values(BarCase { "ShownLightText", true, false }, BarCase { "HiddenStillColoured", false, false }, BarCase { "ShownDarkText", true, true }),
    testsupport::CaseName());

struct StatusBarCase {
    const char* name;
    bool fullScreen;
    bool extend;
    // Passed to phone as the system major version.
    int major;
    bool hidden;
    bool painted;
    bool appearanceNever;
    // Compared as is with edgesForExtendedLayout.
    unsigned edges;
};

class SafariPageStatusBar : public SafariPageWithParam<StatusBarCase> { };

TEST_P(SafariPageStatusBar, HiddenPaintedOrExtended)
{
    const auto& param = GetParam();
    // Full screen, background extension and status bar colour come from the configuration; the
    // system version comes from the device profile.
    auto& page = launch(Json::object({ { "supportFullScreen", param.fullScreen }, { "isSupportStatusBarBackgroundExtend", param.extend },
                            { "statusBarColor", "#00ff00" } }),
        phone({ 375, 667 }, 0, param.major));
    auto& application = ui::Application::shared();
    EXPECT_EQ(application.isStatusBarHidden(), param.hidden);
    EXPECT_EQ(application.statusBarBackgroundColor(), param.painted ? ui::OptionalColor(ui::Color { 0, 1, 0, 1 }) : ui::OptionalColor());
    EXPECT_EQ(application.scrollViewAppearanceInsetAdjustmentWasSet(), param.appearanceNever);
    // The adjustment is checked only in cases where it must have been set.
    if (param.appearanceNever) {
        EXPECT_EQ(application.scrollViewAppearanceInsetAdjustment(), ui::ScrollViewContentInsetAdjustment::Never);
    }
    EXPECT_EQ(page.edgesForExtendedLayout(), param.edges);
}

// FullScreen_iOS12 hides the status bar and paints nothing; both Painted cases paint it green
// whatever the version; only Extended_iOS11 sets the inset adjustment, while Extended_iOS10 and
// FullScreen_iOS10 expect edges 0.
INSTANTIATE_TEST_SUITE_P(Bars, SafariPageStatusBar, testing::Values(StatusBarCase { "FullScreen_iOS12", true, false, 12, true, false, false, 15 }, StatusBarCase { "FullScreen_iOS10", true, true, 10, true, false, false, 0 }, StatusBarCase { "Painted_iOS12", false, false, 12, false, true, false, 15 }, StatusBarCase { "Painted_iOS10", false, false, 10, false, true, false, 15 }, StatusBarCase { "Extended_iOS11", false, true, 11, false, false, true, 15 }, StatusBarCase { "Extended_iOS10", false, true, 10, false, false, false, 0 }), testsupport::CaseName());

} // namespace

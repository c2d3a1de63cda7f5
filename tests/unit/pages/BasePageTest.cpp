// The base page on the test backend: what each configured step of the view construction
// builds and in which order, the overlays' frame, transform, centring and rotation, the video
// and push observers, and the external-link prefix list.
#include "PageFixture.h"
#include "common/CaseName.h"

#include "web/KXContentViewController.h"
#include "base/NotificationCenter.h"
#include "chrome/KXADView.h"
#include "chrome/KXRightMenuView.h"
#include "chrome/PQMLateralSpreadsMenu.h"
#include "chrome/UIScrollView+RefreshControl.h"
#include "chrome/VHGuidePageHUD.h"
#include "ui/GestureRecognizer.h"
#include "ui/LayoutConstraint.h"
#include "ui/ProgressView.h"
#include "ui/Toolbar.h"

#include <cmath>
#include <functional>
#include <numbers>

using namespace pagetest;

namespace {

// Three tool bar items shared by several cases. A non-empty "menu" is what lets "supportNavigator"
// build and pin a tool bar; NavigatorWithoutItemsActsAsOff passes an empty array and gets no
// shift.
const Json threeItems = Json::array({
    { { "action", "@back" }, { "text", "后退" }, { "icon", "back" } },
    { { "action", "@home" }, { "text", "首页" }, { "icon", "home" } },
    { { "action", "@refresh" }, { "text", "刷新" }, { "icon", "refresh" } },
});

// One construction case: the configuration object, the device profile it is launched on, and a
// callback that checks the built page and its navigation controller after launch.
struct StepCase {
    const char* name;
    Json config;
    ui::DeviceProfile device;
    // The fixture is passed too, so PullToRefresh can reach the fixture's manual run loop and
    // scripted engine; the other cases ignore it.
    std::function<void(PageFixture&, KXWkWebViewController&, ui::NavigationController&)> expect;
};

// Baseline for configurations that ask for no extra chrome: no tool bar, progress bar, splash
// view, side panels, gesture recognizer or top refresh control. The long-press step is the only
// one here that adds a recognizer, so an empty list proves it was skipped.
void expectNoOptionalChrome(KXWkWebViewController& page)
{
    EXPECT_EQ(page.kxWebViewToolBar(), nullptr);
    EXPECT_EQ(page.progressView(), nullptr);
    EXPECT_EQ(page.adView(), nullptr);
    EXPECT_EQ(page.sideSlipView(), nullptr);
    EXPECT_EQ(page.rightMenuView(), nullptr);
    EXPECT_TRUE(page.kxWebView()->gestureRecognizers().empty());
    EXPECT_FALSE(UIScrollViewRefreshControl::hasTopRefreshControl(*page.kxWebView()->scrollView()));
}

// Every case is launched with "VFirstView" already set (see BuildsWhatTheConfigurationAsks). The
// guide step therefore shows nothing, and the splash step is free to run.
const StepCase stepCases[] = {
    { "Nothing", Json::object({ { "name", "Shell" } }), phone(), [](PageFixture&, KXWkWebViewController& page, ui::NavigationController& navigation) {
         // With no "titleBarText" the title falls back to "name".
         EXPECT_EQ(page.title(), "Shell");
         // Defaults with nothing configured: the bar is hidden and opaque with the Black style,
         // the status bar is visible with LightContent text, and reachability monitoring has
         // started.
         EXPECT_TRUE(navigation.isNavigationBarHidden());
         EXPECT_FALSE(navigation.navigationBar()->isTranslucent());
         EXPECT_EQ(navigation.navigationBar()->barStyle(), ui::BarStyle::Black);
         EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::StatusBarStyle::LightContent);
         EXPECT_TRUE(page.navigationItem()->leftBarButtonItems().empty());
         EXPECT_EQ(page.webviewBottomConstraint()->constant(), 0);
         EXPECT_EQ(page.toolbarBottomConstraint(), nullptr);
         EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
         EXPECT_TRUE(services::Reachability::sharedManager().isMonitoring());
         expectNoOptionalChrome(page);
     } },
    { "TitleTextEvenEmpty", Json::object({ { "name", "Shell" }, { "titleBarText", "" }, { "statusBarTextColorMode", true } }), phone(), [](PageFixture&, KXWkWebViewController& page, ui::NavigationController& navigation) {
         // An empty string still counts as a title text and replaces the name. Only a non-string
         // value, as in the next case, falls back to "name".
         EXPECT_EQ(page.title(), "");
         // "statusBarTextColorMode" true switches both the bar style and the status bar style to
         // Default, instead of Black and LightContent.
         EXPECT_EQ(navigation.navigationBar()->barStyle(), ui::BarStyle::Default);
         EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::StatusBarStyle::Default);
     } },
    { "TitleNumberGivesName", Json::object({ { "name", "Shell" }, { "titleBarText", 7 } }), phone(), [](PageFixture&, KXWkWebViewController& page, ui::NavigationController&) { EXPECT_EQ(page.title(), "Shell"); } },
    { "ActionBar", Json::object({ { "supportActionBar", true }, { "actionBarColor", "#FF0000" }, { "titleColor", "#00FF00" }, { "leftActionBarIcons", Json::array({ { { "action", "@back" }, { "icon", "back" } } }) } }), phone(), [](PageFixture&, KXWkWebViewController& page, ui::NavigationController& navigation) {
         // Hex colours become components in 0..1; for example, "#FF0000" gives {1, 0, 0, 1}. The
         // title colour is reused as the tint for the bar items.
         EXPECT_FALSE(navigation.isNavigationBarHidden());
         EXPECT_EQ(navigation.navigationBar()->barTintColor(), (ui::Color { 1, 0, 0, 1 }));
         EXPECT_EQ(navigation.navigationBar()->titleColor(), (ui::Color { 0, 1, 0, 1 }));
         EXPECT_EQ(navigation.navigationBar()->tintColor(), (ui::Color { 0, 1, 0, 1 }));
         ASSERT_EQ(page.navigationItem()->leftBarButtonItems().size(), 1u);
     } },
    { "NoActionBarKeepsColoursButNoItems", Json::object({ { "actionBarColor", "#0000FF" }, { "leftActionBarIcons", Json::array({ { { "action", "@back" }, { "icon", "back" } } }) } }), phone(), [](PageFixture&, KXWkWebViewController& page, ui::NavigationController& navigation) {
         // Without "supportActionBar" the bar stays hidden, yet its colour is still applied. Only
         // the left items are dropped.
         EXPECT_TRUE(navigation.isNavigationBarHidden());
         EXPECT_EQ(navigation.navigationBar()->barTintColor(), (ui::Color { 0, 0, 1, 1 }));
         EXPECT_TRUE(page.navigationItem()->leftBarButtonItems().empty());
     } },
    { "Navigator", Json::object({ { "supportNavigator", true }, { "menu", threeItems } }), phone(), [](PageFixture&, KXWkWebViewController& page, ui::NavigationController&) {
         // On a phone with no bottom inset the tool bar is 44 high. The web view's bottom pin
         // moves up by 44, and the tool bar's own bottom pin sits at the view's bottom.
         ASSERT_NE(page.kxWebViewToolBar(), nullptr);
         EXPECT_EQ(page.kxWebViewToolBar()->superview(), page.view());
         EXPECT_EQ(page.webviewBottomConstraint()->constant(), -44);
         EXPECT_EQ(page.toolbarBottomConstraint()->constant(), 0);
         const ui::Rect bounds = page.view()->bounds();
         // The frames follow from the pins. The web view ends 44 points above the view's bottom,
         // and the tool bar fills that strip across the full width.
         EXPECT_EQ(page.kxWebView()->frame().maxY(), bounds.maxY() - 44);
         EXPECT_EQ(page.kxWebViewToolBar()->frame(), (ui::Rect { 0, bounds.maxY() - 44, bounds.width(), 44 }));
     } },
    { "NavigatorOnXSeries", Json::object({ { "supportNavigator", true }, { "menu", threeItems } }), phone({ 375, 812 }, 34), [](PageFixture&, KXWkWebViewController& page, ui::NavigationController&) {
         // On a 375x812 screen with a 34-point bottom inset the bar grows to 44 + 34 = 83, and the
         // web view's pin follows it to -83.
         EXPECT_EQ(page.webviewBottomConstraint()->constant(), -83);
         EXPECT_EQ(page.kxWebViewToolBar()->frame().height(), 83);
     } },
    { "NavigatorWithoutItemsActsAsOff", Json::object({ { "supportNavigator", true }, { "menu", Json::array() } }), phone(), [](PageFixture&, KXWkWebViewController& page, ui::NavigationController&) {
         // An empty menu leaves no tool bar to pin, so nothing is shifted and no tool bar
         // constraint exists.
         EXPECT_EQ(page.webviewBottomConstraint()->constant(), 0);
         EXPECT_EQ(page.toolbarBottomConstraint(), nullptr);
         // hideToolbar on a page with no pinned tool bar must leave the web view's pin at 0.
         page.hideToolbar(true);
         EXPECT_EQ(page.webviewBottomConstraint()->constant(), 0);
     } },
    { "MenuWithoutNavigator", Json::object({ { "menu", threeItems } }), phone(), [](PageFixture&, KXWkWebViewController& page, ui::NavigationController&) {
         // A menu alone creates the tool bar object but never adds it to the view or pins it.
         EXPECT_EQ(page.webviewBottomConstraint()->constant(), 0);
         EXPECT_EQ(page.toolbarBottomConstraint(), nullptr);
         EXPECT_EQ(page.kxWebViewToolBar()->superview(), nullptr);
     } },
    { "LongPress", Json::object({ { "supportLongPressSavePicture", true } }), phone(), [](PageFixture&, KXWkWebViewController& page, ui::NavigationController&) {
         // Exactly one recognizer is added, a long press, and its delegate is the page itself.
         const auto& recognizers = page.kxWebView()->gestureRecognizers();
         ASSERT_EQ(recognizers.size(), 1u);
         EXPECT_NE(dynamic_cast<ui::LongPressGestureRecognizer*>(recognizers[0].get()), nullptr);
         EXPECT_EQ(recognizers[0]->delegate().get(), static_cast<ui::GestureRecognizerDelegate*>(&page));
     } },
    { "PullToRefresh", Json::object({ { "supportPullToRefresh", true } }), phone(), [](PageFixture& fixture, KXWkWebViewController& page, ui::NavigationController&) {
         auto& scrollView = *page.kxWebView()->scrollView();
         ASSERT_TRUE(UIScrollViewRefreshControl::hasTopRefreshControl(scrollView));
         // The returned engine is discarded. The call only comes before forView looks up the
         // scripted engine attached to this web view.
         page.kxWebView()->engine();
         auto& engine = *testbackend::ScriptedWebEngine::forView(*page.kxWebView());
         auto control = UIScrollViewRefreshControl::topRefreshControl(scrollView);
         EXPECT_EQ(control->refreshControlPullType(), 1);
         EXPECT_EQ(control->refreshControlStatusType(), 0);
         // A pull past the threshold: the inset opens in 0.3 s, then the begin block reloads
         // 0.7 s later and stops the refresh.
         scrollView.beginPull();
         // A pull to 61 passes the threshold. The inset that opens is 60, as checked below.
         scrollView.pullTo(61);
         scrollView.endPull();
         EXPECT_TRUE(UIScrollViewRefreshControl::isTopRefreshing(scrollView));
         auto* loop = static_cast<testbackend::ManualRunLoop*>(&base::RunLoop::main());
         // The existing timing gives a reload at 0.3 + 0.7 = 1.0 s, so 0.99 s is just short of it
         // and 0.02 s more crosses it. The next 0.6 s lets the refresh stop, closing the inset and
         // offset back to 0.
         loop->advance(0.3 + 0.69);
         EXPECT_EQ(engine.reloadCount(), 0);
         EXPECT_EQ(scrollView.contentInset().top, 60);
         loop->advance(0.02);
         EXPECT_EQ(engine.reloadCount(), 1);
         loop->advance(0.6);
         EXPECT_FALSE(UIScrollViewRefreshControl::isTopRefreshing(scrollView));
         EXPECT_EQ(scrollView.contentInset().top, 0);
         EXPECT_EQ(scrollView.contentOffset().y, 0);
     } },
    { "SplashAfterFirstRun", Json::object({ { "supportSplash", true }, { "splashTime", 3 } }), phone(), [](PageFixture&, KXWkWebViewController& page, ui::NavigationController& navigation) {
         // The splash goes on the navigation controller's view, not the page's. It is centred on
         // that view's bounds and counts the configured "splashTime" seconds.
         ASSERT_NE(page.adView(), nullptr);
         EXPECT_EQ(page.adView()->superview(), navigation.view());
         EXPECT_EQ(page.adView()->seconds(), 3);
         EXPECT_EQ(page.adView()->center(), navigation.view()->bounds().center());
     } },
    { "FullScreen", Json::object({ { "supportFullScreen", true }, { "isSupportStatusBarBackgroundExtend", true } }), phone(), [](PageFixture&, KXWkWebViewController& page, ui::NavigationController&) {
         // Full screen hides the status bar during construction, not only when a video plays.
         EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
     } },
    { "ExtendedStatusBarBackground", Json::object({ { "isSupportStatusBarBackgroundExtend", true } }), phone(), [](PageFixture&, KXWkWebViewController& page, ui::NavigationController&) {
         // Extending the status bar background turns off automatic inset adjustment and sets
         // edgesForExtendedLayout to 15 on the default profile.
         EXPECT_EQ(page.kxWebView()->scrollView()->contentInsetAdjustmentBehavior(), ui::ScrollViewContentInsetAdjustment::Never);
         EXPECT_EQ(page.edgesForExtendedLayout(), 15u);
     } },
    { "ExtendedStatusBarBackgroundBeforeEleven", Json::object({ { "isSupportStatusBarBackgroundExtend", true } }), phone({ 375, 667 }, 0, 10), [](PageFixture&, KXWkWebViewController& page, ui::NavigationController&) {
         // On the profile this case names as before eleven, the same option leaves the edges at 0.
         EXPECT_EQ(page.edgesForExtendedLayout(), 0u);
     } },
    { "ProgressBar", Json::object({ { "loadingAnimationType", 1 }, { "loadingAnimationColor", "#00FF00" } }), phone(), [](PageFixture&, KXWkWebViewController& page, ui::NavigationController&) {
         // The progress bar sits on the page's view, tinted with the configured colour. It has an
         // unscaled height of 3, a centre y of 1.5 (half that height), the view's full width, and
         // a 1.5 vertical scale on top.
         auto bar = page.progressView();
         ASSERT_NE(bar, nullptr);
         EXPECT_EQ(bar->superview(), page.view());
         EXPECT_EQ(bar->progressTintColor(), (ui::Color { 0, 1, 0, 1 }));
         EXPECT_EQ(bar->transform(), ui::AffineTransform::scale(1.0, 1.5));
         EXPECT_EQ(bar->bounds().height(), 3);
         EXPECT_EQ(bar->bounds().width(), page.view()->bounds().width());
         EXPECT_EQ(bar->center().y, 1.5);
     } },
    { "SideMenus", Json::object({ { "sideBar", Json::array({ { { "title", "a" }, { "url", "http://127.0.0.1/" } } }) } }), phone(), [](PageFixture&, KXWkWebViewController& page, ui::NavigationController&) {
         // One "sideBar" array builds both the left and the right panel.
         ASSERT_NE(page.sideSlipView(), nullptr);
         ASSERT_NE(page.rightMenuView(), nullptr);
         // The right panel is laid out first.
         EXPECT_LT(indexInSuperview(page.rightMenuView()), indexInSuperview(page.sideSlipView()));
     } },
};

// Runs each of stepCases, named through testsupport::CaseName.
class ViewConstruction : public PageTestWithParam<StepCase> { };

TEST_P(ViewConstruction, BuildsWhatTheConfigurationAsks)
{
    // Setting the flag before launch makes the splash step eligible;
    // SplashOnlyAfterTheGuideWasShown shows the flag-unset side.
    setDefault("VFirstView", true);
    // launch returns the page; the fixture keeps the navigation controller holding it in
    // m_navigation.
    auto& page = launch(GetParam().config, GetParam().device);
    GetParam().expect(*this, page, *m_navigation);
}

INSTANTIATE_TEST_SUITE_P(Steps, ViewConstruction, testing::ValuesIn(stepCases), testsupport::CaseName());

class BasePage : public PageTest { };

// One launch with every ordered step on, so sibling order reveals the build order.
TEST_F(BasePage, StepsBuildInOrder)
{
    setDefault("VFirstView", true);
    auto& page = launch(Json::object({ { "supportNavigator", true }, { "menu", threeItems }, { "loadingAnimationType", 1 }, { "supportSplash", true },
        { "splashTime", 2 }, { "sideBar", Json::array({ { { "title", "a" } } }) } }));
    // Web view (8), tool bar (12), progress bar (17) on the page's view, in that order.
    const long webView = indexInSuperview(page.kxWebView());
    // indexInSuperview gives a position among siblings. All three views share the page's view, so
    // a lower index means added earlier.
    const long toolbar = indexInSuperview(page.kxWebViewToolBar());
    const long progress = indexInSuperview(page.progressView());
    // The web view must have a non-negative index before the order comparisons below mean
    // anything.
    EXPECT_GE(webView, 0);
    EXPECT_LT(webView, toolbar);
    EXPECT_LT(toolbar, progress);
    // Splash (15), then the right and the left panel (19), over the navigation controller.
    const long splash = indexInSuperview(page.adView());
    // The splash and both panels share the navigation controller's view. The splash is added
    // before either panel.
    EXPECT_GE(splash, 0);
    EXPECT_LT(splash, indexInSuperview(page.rightMenuView()));
    EXPECT_LT(indexInSuperview(page.rightMenuView()), indexInSuperview(page.sideSlipView()));
    // The web view's pins: top, left, right, bottom; the bottom one is kept.
    const auto& pins = page.kxWebView()->constraints();
    // Four pins exactly. The stored bottom pin is the one the tool bar step moves (to -44 in the
    // Navigator case).
    ASSERT_EQ(pins.size(), 4u);
    EXPECT_EQ(pins.back(), page.webviewBottomConstraint());
    EXPECT_EQ(pins.back()->attribute(), ui::LayoutConstraint::Attribute::Bottom);
}

TEST_F(BasePage, ReachabilityWatchStartsWithTheView)
{
    // Monitoring starts with the page's view, not before launch.
    EXPECT_FALSE(m_reachability->isStarted());
    launch(Json::object({ { "url", "http://127.0.0.1:9/home" } }));
    EXPECT_TRUE(m_reachability->isStarted());
    // Reports keep coming without harm once the page has gone.
    m_window->setRootViewController(nullptr);
    m_navigation.reset();
    m_page.reset();
    m_reachability->setStatus(services::ReachabilityStatus::ReachableViaWiFi);
    m_loop->runPending();
}

// The go-home rule: every report of a network (cellular or Wi-Fi) loads the home address, the
// first report after the start included; no network and an unknown status do nothing.
struct GoHomeCase {
    const char* name;
    // The status set before launch; once monitoring starts it is reported first.
    services::ReachabilityStatus first;
    // Statuses reported one by one after launch.
    std::vector<services::ReachabilityStatus> then;
    // Home loads expected on top of the single start-up load.
    size_t homeLoads;
};

class ReachabilityGoesHome : public PageTestWithParam<GoHomeCase> { };

TEST_P(ReachabilityGoesHome, OnEveryReportWithANetwork)
{
    const auto& c = GetParam();
    const std::string home = "http://127.0.0.1:9/home";
    // Set before launch so the monitor's first report carries it.
    m_reachability->setStatus(c.first);
    auto& page = launch(Json::object({ { "url", home } }));
    ASSERT_TRUE(m_reachability->isStarted());
    // Counts every load of the home address among all URLs the engine was asked to load.
    auto homeLoads = [&] { return static_cast<size_t>(std::count(engine().loadedURLs().begin(), engine().loadedURLs().end(), home)); };
    // The start-up load of "url" counts once, whatever the reports are.
    const size_t startUp = 1;
    for (auto status : c.then) {
        m_reachability->setStatus(status);
        // Reports are delivered through the run loop, so pending tasks run after each status
        // change.
        m_loop->runPending();
    }
    // Worked case wifi_cellular_lost_unknown: WiFi first (1), then WWAN (2), NotReachable and
    // Unknown (none), then WiFi (3), giving 1 + 3 = 4 loads in all.
    EXPECT_EQ(homeLoads(), startUp + c.homeLoads);
    EXPECT_EQ(page.kxWebView()->URL(), home);
}

INSTANTIATE_TEST_SUITE_P(Reports, ReachabilityGoesHome,
    testing::Values(GoHomeCase { "first_wifi", services::ReachabilityStatus::ReachableViaWiFi, {}, 1 },
        GoHomeCase { "first_cellular", services::ReachabilityStatus::ReachableViaWWAN, {}, 1 },
        GoHomeCase { "first_no_network", services::ReachabilityStatus::NotReachable, {}, 0 },
        GoHomeCase { "first_unknown", services::ReachabilityStatus::Unknown, {}, 0 },
        GoHomeCase { "network_comes_back", services::ReachabilityStatus::NotReachable, { services::ReachabilityStatus::ReachableViaWiFi }, 1 },
        GoHomeCase { "wifi_cellular_lost_unknown", services::ReachabilityStatus::ReachableViaWiFi,
            { services::ReachabilityStatus::ReachableViaWWAN, services::ReachabilityStatus::NotReachable, services::ReachabilityStatus::Unknown, services::ReachabilityStatus::ReachableViaWiFi }, 3 }),
    testsupport::CaseName());

TEST_F(BasePage, SplashOnlyAfterTheGuideWasShown)
{
    // "VFirstView" is not set here and the guide count is 0, so no splash view is built.
    auto& page = launch(Json::object({ { "supportSplash", true }, { "guide", 0 } }));
    EXPECT_EQ(page.adView(), nullptr);
    // An appearance with no guide images shows no guide and leaves the first-view flag unset.
    page.viewWillAppear(false);
    EXPECT_EQ(page.guideView(), nullptr);
    EXPECT_FALSE(base::UserDefaults::standardUserDefaults().boolForKey("VFirstView"));
}

struct OverlayCase {
    const char* name;
    // Screen size of the phone profile.
    ui::Size screen;
    // Expected overlay frame, portrait-shaped on either screen.
    ui::Rect frame;
    // Expected rotation in radians: 0 in portrait, a quarter turn in landscape.
    double angle;
};

class OverlayGeometry : public PageTestWithParam<OverlayCase> { };

TEST_P(OverlayGeometry, GuideIsPortraitShapedUprightAndCentred)
{
    // "guide" 3 makes the guide show three images, named guide0 to guide2.
    auto& page = launch(Json::object({ { "guide", 3 } }), phone(GetParam().screen));
    // On the 812x375 landscape screen the frame is still 375x812, and the transform is a pi/2
    // rotation that stands the overlay upright. Portrait uses the identity.
    EXPECT_EQ(KXWebViewController::overlayFrame(), GetParam().frame);
    EXPECT_EQ(KXWebViewController::overlayTransform(), GetParam().angle ? ui::AffineTransform::rotation(GetParam().angle) : ui::AffineTransform::identity());

    auto guide = page.guideView();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->imageNameArray(), (std::vector<std::string> { "guide0", "guide1", "guide2" }));
    // The guide is given image names only, never ready images.
    EXPECT_FALSE(guide->imageArray().has_value());
    EXPECT_EQ(guide->superview(), m_navigation->view());
    EXPECT_EQ(guide->bounds().size, GetParam().frame.size);
    EXPECT_NEAR(guide->layerValueForKeyPath("transform.rotation.z"), GetParam().angle, 1e-9);
    // Showing the guide sets the first-view flag.
    EXPECT_TRUE(base::UserDefaults::standardUserDefaults().boolForKey("VFirstView"));

    // The navigation view is laid out first so its bounds are final; viewWillLayoutSubviews then
    // recentres the guide on them.
    m_navigation->view()->layoutIfNeeded();
    m_page->viewWillLayoutSubviews();
    EXPECT_EQ(guide->center(), m_navigation->view()->bounds().center());

    // The next appearance finds the flag set and shows no second guide.
    page.viewWillAppear(false);
    // The page still holds the same guide object, so no new one was made.
    EXPECT_EQ(page.guideView(), guide);
}

INSTANTIATE_TEST_SUITE_P(Screens, OverlayGeometry, testing::Values(OverlayCase { "Portrait", { 375, 812 }, { 0, 0, 375, 812 }, 0 }, OverlayCase { "Landscape", { 812, 375 }, { 0, 0, 375, 812 }, std::numbers::pi / 2 }), testsupport::CaseName());

TEST_F(BasePage, RotationTurnsOverlaysBackAndRoundsTheMatrix)
{
    // Clearing the flag makes the guide appear on this launch; "guide" 1 means a single image.
    setDefault("VFirstView", false);
    auto& page = launch(Json::object({ { "guide", 1 } }), phone({ 375, 667 }));
    auto guide = page.guideView();
    ASSERT_NE(guide, nullptr);

    // Turns the window to landscape and waits just past the transition's duration so the overlay's
    // update has run.
    m_window->transitionToSize({ 667, 375 });
    m_loop->advance(ui::Window::transitionDuration + 0.05);

    // A quarter turn against the interface's turn, with a, b, c, d exactly 0, 1 or -1.
    const ui::AffineTransform t = guide->transform();
    // Only 0, 1 or -1 may appear, so rounding must have removed the floating residue of cos and
    // sin of a quarter turn.
    for (double value : { t.a, t.b, t.c, t.d })
        EXPECT_TRUE(value == 0 || value == 1 || value == -1) << value;
    // a, b, c, d = 0, 1, -1, 0 is a +pi/2 rotation (a = cos, b = sin, c = -sin, d = cos). The
    // translation is not checked.
    EXPECT_EQ(t, ui::AffineTransform({ 0, 1, -1, 0, t.tx, t.ty }));

    m_window->transitionToSize({ 375, 667 });
    m_loop->advance(ui::Window::transitionDuration + 0.05);
    const ui::AffineTransform back = guide->transform();
    // Back in portrait the linear part returns to the identity's 1, 0, 0, 1.
    EXPECT_EQ(back, ui::AffineTransform({ 1, 0, 0, 1, back.tx, back.ty }));
}

struct VideoCase {
    const char* name;
    // Whether the page is configured full screen.
    bool fullScreen;
};

class VideoNotifications : public PageTestWithParam<VideoCase> { };

// The engine's full-screen signals reach the page as the movie-player notifications.
TEST_P(VideoNotifications, HideOnEnterAndRestoreOnExit)
{
    launch(Json::object({ { "supportFullScreen", GetParam().fullScreen } }));
    std::vector<std::string> posted;
    auto& center = base::NotificationCenter::defaultCenter();
    // The address of the token serves as the observer identity for both registrations and for
    // their removal.
    int token = 0;
    for (const char* name : { "UIMoviePlayerControllerDidEnterFullscreenNotification", "UIMoviePlayerControllerDidExitFullscreenNotification" })
        center.addObserver(&token, name, [&posted](const base::Notification& n) { posted.push_back(n.name); });

    // Entering a full-screen video hides the status bar on either kind of page.
    engine().enterFullscreen();
    EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
    engine().leaveFullscreen();
    // A full-screen page keeps its status bar hidden after the video.
    EXPECT_EQ(ui::Application::shared().isStatusBarHidden(), GetParam().fullScreen);
    // The observers are removed while posted is still alive, since both callbacks hold it by
    // reference.
    center.removeObserver(&token);
    EXPECT_EQ(posted, (std::vector<std::string> { "UIMoviePlayerControllerDidEnterFullscreenNotification", "UIMoviePlayerControllerDidExitFullscreenNotification" }));
}

INSTANTIATE_TEST_SUITE_P(Pages, VideoNotifications, testing::Values(VideoCase { "Normal", false }, VideoCase { "FullScreen", true }), testsupport::CaseName());

struct PushCase {
    const char* name;
    Json payload;
    // Expected pushText; nullopt when the payload yields no text.
    std::optional<std::string> text;
};

class PushMessage : public PageTestWithParam<PushCase> { };

TEST_P(PushMessage, PushesTheMessagePageWithTheText)
{
    launch(Json::object());
    base::NotificationCenter::defaultCenter().post("KXReceivedRemotePushNotification", GetParam().payload);
    // The message page is pushed within this second on the manual clock.
    m_loop->advance(1);
    // Exactly two controllers, the page and the message page on top, even when no text was found.
    ASSERT_EQ(m_navigation->viewControllers().size(), 2u);
    auto message = std::dynamic_pointer_cast<KXContentViewController>(m_navigation->topViewController());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->pushText(), GetParam().text);
}

// The text rule: a text "extras_content" wins over "alert". Extras that are not a dictionary, or
// that lack the content key, fall back to the alert. Content that is not text, a missing payload
// or "aps", an "aps" that is not a dictionary, and an alert that is not text all give no text.
INSTANTIATE_TEST_SUITE_P(Payloads, PushMessage, testing::Values(PushCase { "Alert", { { "aps", { { "alert", "hello" } } } }, "hello" }, PushCase { "ExtrasContent", { { "aps", { { "alert", "hello" }, { "extras", { { "extras_content", "more" } } } } } }, "more" }, PushCase { "ExtrasWithoutContent", { { "aps", { { "alert", "hello" }, { "extras", { { "other", "x" } } } } } }, "hello" }, PushCase { "NoAps", Json::object(), std::nullopt }, PushCase { "ApsNotADictionary", { { "aps", "text" } }, std::nullopt }, PushCase { "AlertNotAText", { { "aps", { { "alert", 3 } } } }, std::nullopt }, PushCase { "ExtrasNotADictionary", { { "aps", { { "alert", "hello" }, { "extras", 5 } } } }, "hello" }, PushCase { "ContentNotAText", { { "aps", { { "alert", "hello" }, { "extras", { { "extras_content", 5 } } } } } }, std::nullopt }, PushCase { "NoPayload", nullptr, std::nullopt }), testsupport::CaseName());

TEST_F(BasePage, PrefixListStartsWithTheAppStoreThenDeclaredSchemes)
{
    auto& page = launch(Json::object());
    // The App Store prefix always comes first, followed by entries from the schemes the test
    // bundle declares.
    EXPECT_EQ(page.needOpenPrefixs(), (std::vector<std::string> { KXWebViewController::appStoreWebLinkPrefix, "weixin://", "mqqapi://" }));
    EXPECT_EQ(std::string(KXWebViewController::appStoreWebLinkPrefix), "https://itunes.apple.com/");
}

TEST_F(BasePage, PrefixListWithoutDeclaredSchemes)
{
    // The bundle's Info.plist is overwritten with an empty dictionary and made the main bundle, so
    // it declares no schemes.
    std::ofstream(m_root / "bundle" / "Info.plist", std::ios::trunc) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict></dict></plist>";
    base::Bundle::setMainBundle(m_root / "bundle");
    auto& page = launch(Json::object());
    // With nothing declared, only the App Store prefix remains.
    EXPECT_EQ(page.needOpenPrefixs(), (std::vector<std::string> { KXWebViewController::appStoreWebLinkPrefix }));
}

} // namespace

namespace {

// A page whose subclass makes no web view.
class PageWithoutWebView : public KXWebViewController { };

struct BareCase {
    const char* name;
    // When false, PageWithoutWebView is built instead.
    bool webView; // a web page (true) or a page that makes no web view
    // When false, the page is never put in a navigation controller.
    bool navigation; // inside a navigation controller
};

class PartialPage : public PageTestWithParam<BareCase> { };

// The page's own steps do not depend on a web view or a navigation controller being there.
TEST_P(PartialPage, BuildsEveryStepThatNeedsNeither)
{
    // Every step that needs neither a web view nor a navigation controller is switched on in one
    // configuration.
    const Json config = Json::object({ { "supportNavigator", true }, { "menu", threeItems }, { "loadingAnimationType", 1 },
        { "supportSplash", true }, { "splashTime", 2 }, { "supportFullScreen", true }, { "statusBarTextColorMode", true },
        { "sideBar", Json::array({ { { "title", "a" } } }) } });
    // By hand, the flag, device, screen size, shared configuration and a LightContent start are
    // set, so the Default check below proves the status bar step ran.
    setDefault("VFirstView", true);
    ui::Device::setCurrent(phone());
    ui::Screen::setMainSize(phone().screenSize);
    KXConfig::setSharedInstance(KXConfig::fromObject(config));
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);

    std::shared_ptr<KXWebViewController> page;
    if (GetParam().webView)
        page = std::make_shared<KXWkWebViewController>();
    else
        page = std::make_shared<PageWithoutWebView>();
    std::shared_ptr<ui::NavigationController> navigation;
    if (GetParam().navigation)
        navigation = ui::NavigationController::make(page);
    // Asking for the view builds it; the pending run lets any deferred steps finish.
    page->view();
    m_loop->runPending();

    EXPECT_EQ(page->kxWebView() != nullptr, GetParam().webView);
    EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::StatusBarStyle::Default);
    EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
    // The tool bar is placed and pinned, and the progress bar placed, even with no web view under
    // them.
    EXPECT_GE(indexInSuperview(page->kxWebViewToolBar()), 0);
    EXPECT_NE(page->toolbarBottomConstraint(), nullptr);
    EXPECT_GE(indexInSuperview(page->progressView()), 0);
    // The splash and both panels are created even when no navigation controller exists to hold
    // them.
    EXPECT_NE(page->adView(), nullptr);
    EXPECT_NE(page->sideSlipView(), nullptr);
    EXPECT_NE(page->rightMenuView(), nullptr);

    // The observers are in place.
    ui::Application::shared().setStatusBarHidden(false);
    base::NotificationCenter::defaultCenter().post("UIMoviePlayerControllerDidEnterFullscreenNotification");
    EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
    // The page is released before the navigation controller, and pending tasks then run with
    // neither alive.
    page.reset();
    navigation.reset();
    m_loop->runPending();
}

// All four combinations of web view and navigation controller.
INSTANTIATE_TEST_SUITE_P(Pages, PartialPage, testing::Values(BareCase { "WebPageInNavigation", true, true }, BareCase { "WebPageAlone", true, false }, BareCase { "NoWebViewInNavigation", false, true }, BareCase { "NoWebViewAlone", false, false }), testsupport::CaseName());

} // namespace

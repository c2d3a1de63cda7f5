// The chrome's view-loading and appearance steps: title and bar look, the web view's pins, the
// tool bar's place, pull-to-refresh, the reachability watch, the status bar, the progress bar and
// the loading display, the guide and splash overlays (frame, centring, turning), the video and
// push observers, and the external-link prefix list.
#include "web/KXPageChrome.h"

#include "config/HexColor.h"
#include "config/KXConfig.h"
#include "web/KXContentViewController.h"
#include "config/KXTools.h"
#include "base/Bundle.h"
#include "base/RunLoop.h"
#include "base/UserDefaults.h"
#include "chrome/KXADView.h"
#include "chrome/KXRightMenuView.h"
#include "chrome/PQMLateralSpreadsMenu.h"
#include "chrome/UIScrollView+RefreshControl.h"
#include "chrome/VHGuidePageHUD.h"
#include "services/Reachability.h"
#include "ui/Application.h"
#include "ui/BarButtonItem.h"
#include "ui/Device.h"
#include "ui/GestureRecognizer.h"
#include "ui/ImageFetch.h"
#include "ui/LayoutConstraint.h"
#include "ui/NavigationController.h"
#include "ui/ProgressOverlay.h"
#include "ui/ProgressView.h"
#include "ui/Runtime.h"
#include "ui/Toolbar.h"
#include "web/KXOverlayTurning.h"
#include "wk/WebView.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <numbers>

namespace {

// The names the observers in observeVideoAndPush listen for: the first two hide and restore the
// status bar around a full-screen video, and the third opens a pushed message.
constexpr const char* videoEnterFullScreenName = "UIMoviePlayerControllerDidEnterFullscreenNotification";
constexpr const char* videoExitFullScreenName = "UIMoviePlayerControllerDidExitFullscreenNotification";
constexpr const char* pushNotificationName = "KXReceivedRemotePushNotification";

// The long-press recogniser reaches its page by this name; its sender is the recogniser.
const bool longPressRegistered = [] {
    // This runs once, during static initialisation. The first callback accepts only targets that
    // are a Page, so other objects given this name are not handled here.
    ui::Runtime::registerAction(
        "longPressed:",
        [](ui::Object& target) { return dynamic_cast<KXPageChrome::Page*>(&target) != nullptr; },
        [](ui::Object& target, ui::Object* sender) {
            // A sender that is not a gesture recogniser, null included, does nothing.
            if (auto* recognizer = dynamic_cast<ui::GestureRecognizer*>(sender))
                dynamic_cast<KXPageChrome::Page&>(target).longPressed(*recognizer);
        });
    // The value exists only so that the registration runs. The constructor names it so that it is
    // referenced.
    return true;
}();

// A true text-colour mode gives the default style and false gives light content.
// applyNavigationBarLook and applyStatusBarOnAppearance both call this, so the two always agree.
ui::StatusBarStyle configuredStatusBarStyle()
{
    return KXConfig::sharedInstance().statusBarTextColorMode() ? ui::StatusBarStyle::Default : ui::StatusBarStyle::LightContent;
}

// Returns one name per configured guide page, counted from zero. A count of 3 gives guide0, guide1
// and guide2; a count of zero or less gives an empty list.
std::vector<std::string> guideImageNames()
{
    std::vector<std::string> names;
    for (int index = 0; index < KXConfig::sharedInstance().guidePageCount(); ++index)
        names.push_back("guide" + std::to_string(index));
    return names;
}

} // namespace

// The hooks may be null. In that case webView gives null and every step below that needs a web
// view returns early. The vocabulary pairs the action table with the system-browser address from
// the differences.
KXPageChrome::KXPageChrome(ui::ViewController& page, Page* hooks, Differences differences)
    : m_page(page)
    , m_hooks(hooks)
    , m_differences(differences)
    , m_vocabulary { actionTable(), differences.systemBrowserAddress }
{
    (void)longPressRegistered;
}

KXPageChrome::~KXPageChrome()
{
    // This removes the observers that observeVideoAndPush registered under this object.
    base::NotificationCenter::defaultCenter().removeObserver(this);
    // Nobody is left to show the image of a press: its transfer can end now.
    if (m_imageFetch)
        m_imageFetch->cancel();
}

std::shared_ptr<wk::WebView> KXPageChrome::webView() const
{
    // The web view is the page's, reached through the hooks. Null hooks, or a page without one,
    // give null.
    return m_hooks ? m_hooks->chromeWebView() : nullptr;
}

bool KXPageChrome::showsToolbar()
{
    auto& config = KXConfig::sharedInstance();
    // The tool bar is placed only when navigation is supported and items exist. pinWebView,
    // placeToolbar and hideToolbar all ask this, so the web view's bottom gap and the bar's
    // presence always match.
    return config.supportNavigator() && config.hasToolBarItems();
}

void KXPageChrome::forgetRealAddress()
{
    // Only the in-memory address is cleared; the copy kept in the user defaults stays.
    m_realURL.clear();
}

void KXPageChrome::setTitle()
{
    auto& config = KXConfig::sharedInstance();
    // In this mode the configured page title is used as it stands.
    if (m_differences.title == Title::TitleBarTextOrAppName) {
        m_page.setTitle(config.pageTitle());
        return;
    }
    const base::Json& titleText = config.titleBarText();
    // Otherwise a non-empty text title-bar entry wins; failing that, the app name is used, which
    // is empty if it is not text.
    m_page.setTitle(titleText.is_string() && !titleText.get_ref<const std::string&>().empty() ? titleText.get<std::string>() : base::json::stringOr(config.appName()));
}

void KXPageChrome::applyNavigationBarLook()
{
    // The status-bar style belongs to the application, with or without a bar to colour.
    auto& config = KXConfig::sharedInstance();
    ui::Application::shared().setStatusBarStyle(configuredStatusBarStyle());
    if (auto* navigation = m_page.navigationController()) {
        auto bar = navigation->navigationBar();
        // A false text-colour mode gives a black bar, matching the light status-bar text chosen
        // above.
        bar->setBarStyle(config.statusBarTextColorMode() ? ui::BarStyle::Default : ui::BarStyle::Black);
        // The bar is still coloured when hidden, so showing it later needs no second pass.
        navigation->setNavigationBarHidden(!config.supportActionBar());
        bar->setBarTintColor(HexColor(config.actionBarColor()));
        bar->setTranslucent(false);
        bar->setTitleColor(HexColor(config.appTitleColor()));
        // The items are white when the differences ask for it, and otherwise take the title
        // colour.
        bar->setTintColor(m_differences.whiteBarItems ? ui::Color::white() : HexColor(config.appTitleColor()));
    }
    m_page.view()->setBackgroundColor(ui::Color::white());
}

void KXPageChrome::clearCachesWhenAsked()
{
    if (KXConfig::sharedInstance().clearCookie())
        clearWebViewCaches();
}

void KXPageChrome::pinWebView()
{
    // A tool bar with nothing on it is not placed, so the web view keeps the whole height.
    auto view = webView();
    if (!view)
        return;
    // With a bar height of 49, the web view stops 49 points above the bottom. hideToolbar later
    // moves this pin between 0 and -49.
    const double bottomOffset = showsToolbar() ? -KXTools::barHeight() : 0;
    auto pins = view->makeConstraints([bottomOffset](ui::ConstraintMaker& make) {
        make.top().left().right().equalToSuperview();
        make.bottom().equalToSuperview().offset(bottomOffset);
    });
    // The bottom pin is made last in the block, so it is the one taken here. hideToolbar only
    // moves the web view when it is set.
    m_webviewBottomConstraint = pins.back();
}

void KXPageChrome::addLongPress()
{
    auto view = webView();
    if (!KXConfig::sharedInstance().supportLongPressSavePicture() || !view)
        return;
    // The recogniser targets the page rather than the chrome. The "longPressed:" registration
    // above routes its call to the page's longPressed.
    m_longPress = ui::LongPressGestureRecognizer::make(m_page.weakFromThis(), "longPressed:");
    // If the page is not a gesture-recogniser delegate, the cast gives null and no delegate is
    // set.
    m_longPress->setDelegate(std::dynamic_pointer_cast<ui::GestureRecognizerDelegate>(m_page.sharedFromThis()));
    view->addGestureRecognizer(m_longPress);
}

void KXPageChrome::placeToolbar()
{
    if (!showsToolbar())
        return;
    // showsToolbar implies hasToolBarItems, which is the only condition under which
    // kxWebViewToolBar returns null. So a bar is always returned here, and a second call reuses
    // the cached one.
    auto toolbar = kxWebViewToolBar();
    m_page.view()->addSubview(toolbar);
    const double height = KXTools::barHeight();
    auto pins = toolbar->makeConstraints([height](ui::ConstraintMaker& make) {
        make.left().right().equalToSuperview();
        make.height().equalTo(height);
        // An offset of 0 shows the bar. hideToolbar sets this constant to the bar's height to push
        // the bar below the page.
        make.bottom().equalToSuperview().offset(0);
    });
    // This is the bottom pin, made last, and it is what hideToolbar moves.
    m_toolbarBottomConstraint = pins.back();
}

void KXPageChrome::addPullToRefresh()
{
    auto view = webView();
    if (!KXConfig::sharedInstance().supportPullToRefresh() || !view)
        return;
    std::weak_ptr<KXPageChrome> weakChrome = weak_from_this();
    UIScrollViewRefreshControl::addTopRefreshControlUsingBlock(
        *view->scrollView(), [weakChrome] {
            base::GlobalQueue::async([] {});
            // The reload runs 0.7 s after the pull, then the control leaves its refreshing state.
            // The weak capture lets a page that has gone skip both steps.
            base::MainQueue::after(std::chrono::duration<double>(0.7), [weakChrome] {
                auto chrome = weakChrome.lock();
                auto view = chrome ? chrome->webView() : nullptr;
                if (!view)
                    return;
                view->reload();
                UIScrollViewRefreshControl::topRefreshControlStopRefreshing(*view->scrollView());
            });
        },
        RefreshControlPullType::Pull, RefreshControlStatusType::ArrowAndText);
}

void KXPageChrome::watchReachability()
{
    // Every report with a network goes home, the first one after the start included. The window
    // keeps the root page for the whole run; the process-wide monitor only refers to it, so the
    // page and its web view never outlive the window system at exit.
    auto& reachability = services::Reachability::sharedManager();
    reachability.startMonitoring();
    std::weak_ptr<KXPageChrome> weakChrome = weak_from_this();
    reachability.setReachabilityStatusChangeBlock([weakChrome](services::ReachabilityStatus status) {
        // Only cellular and Wi-Fi reports count; every other status is ignored.
        if (status != services::ReachabilityStatus::ReachableViaWWAN && status != services::ReachabilityStatus::ReachableViaWiFi)
            return;
        // This is the same go-home path as the refresh bar item, stored real address included.
        if (auto chrome = weakChrome.lock())
            chrome->mainButtonClicked(nullptr);
    });
}

void KXPageChrome::showSplash()
{
    // On launches after the guide was shown.
    auto& config = KXConfig::sharedInstance();
    if (!config.supportSplash() || !base::UserDefaults::standardUserDefaults().boolForKey(m_differences.firstRunKey))
        return;
    // In landscape a turned overlay gets the portrait-shaped frame and a quarter turn, so it draws
    // upright and covers the screen.
    const bool turned = m_differences.overlayFrames == OverlayFrames::PortraitTurnedUpright;
    auto adView = KXADView::make(turned ? overlayFrame() : ui::Screen::mainBounds());
    if (turned)
        adView->setTransform(overlayTransform());
    m_adView = adView;
    adView->setSeconds(config.splashTime());
    // Without a navigation controller the splash view is kept but never added to the screen.
    if (auto* navigation = m_page.navigationController())
        navigation->view()->addSubview(adView);
}

void KXPageChrome::willAppear()
{
    // The order is the status-bar refresh, then the guide, then the status-bar colours. The guide
    // writes the first-run key that showSplash reads on the next launch.
    if (m_differences.refreshesStatusBarOnAppearance)
        m_page.setNeedsStatusBarAppearanceUpdate();
    showGuidePages();
    if (m_differences.appliesStatusBarOnAppearance)
        applyStatusBarOnAppearance();
}

void KXPageChrome::showGuidePages()
{
    auto& config = KXConfig::sharedInstance();
    auto& defaults = base::UserDefaults::standardUserDefaults();
    // The guide shows once. The key is written and synchronised before the guide is built, so any
    // later appearance, or launch, sees it set and returns here.
    if (config.guidePageCount() < 1 || defaults.boolForKey(m_differences.firstRunKey))
        return;
    defaults.setObject(true, m_differences.firstRunKey);
    defaults.synchronize();

    auto* navigation = m_page.navigationController();
    const bool turned = m_differences.overlayFrames == OverlayFrames::PortraitTurnedUpright;
    // A turned guide uses the portrait-shaped overlay frame. An upright one takes the navigation
    // view's frame, or the screen when there is no navigation controller.
    const ui::Rect frame = turned ? overlayFrame() : navigation ? navigation->view()->frame()
                                                                : ui::Screen::mainBounds();
    auto guide = VHGuidePageHUD::vh_initWithFrame(frame, guideImageNames(), false);
    if (turned)
        guide->setTransform(overlayTransform());
    m_guideView = guide;
    // Without a navigation controller the guide is built and kept but not shown.
    if (!navigation)
        return;
    navigation->view()->addSubview(guide);
    if (!m_differences.pinGuideToNavigationEdges)
        return;
    // Pins place the untransformed box. A guide turned a quarter for landscape keeps its
    // portrait shape, pinned to the centre, so that once turned it covers the navigation view
    // as the edges would; an upright guide is pinned to the edges themselves.
    if (guide->transform().isIdentity()) {
        guide->makeConstraints([](ui::ConstraintMaker& make) { make.edges().equalToSuperview(); });
        return;
    }
    guide->makeConstraints([size = frame.size](ui::ConstraintMaker& make) {
        make.centerX().centerY().equalToSuperview();
        make.width().equalTo(size.width);
        make.height().equalTo(size.height);
    });
}

void KXPageChrome::keepOverlaysCentred()
{
    KXOverlayTurning::keepCentred(m_page, { m_guideView, m_adView });
}

void KXPageChrome::turnOverlaysUpright(ui::Size size, ui::TransitionCoordinator& coordinator)
{
    std::weak_ptr<KXPageChrome> weakChrome = weak_from_this();
    // The first callback gives the overlays to turn, or none once the chrome is gone. The second
    // callback hides the bar for a landscape size: 812 by 375 calls hideToolbar(true), and 375 by
    // 812 calls hideToolbar(false).
    KXOverlayTurning::turnUpright(
        coordinator, [weakChrome] {
        auto chrome = weakChrome.lock();
        return chrome ? std::vector<std::shared_ptr<ui::View>> { chrome->m_guideView, chrome->m_adView } : std::vector<std::shared_ptr<ui::View>> {}; }, [weakChrome, size] {
        auto chrome = weakChrome.lock();
        if (chrome && KXConfig::sharedInstance().hideToolbarOnLandscape())
            chrome->hideToolbar(size.width > size.height); });
}

void KXPageChrome::applyStatusBarAtLoad()
{
    auto& config = KXConfig::sharedInstance();
    auto& application = ui::Application::shared();
    // The status bar is hidden exactly when the app is full screen.
    application.setStatusBarHidden(config.supportFullScreen());
    if (config.supportFullScreen() || !config.isSupportStatusBarBackgroundExtend())
        return;
    // Before system 11, the page's layout stops extending under the bars instead of changing
    // scroll insets.
    if (!ui::Device::systemVersionAtLeast(11)) {
        m_page.setEdgesForExtendedLayout(0);
        return;
    }
    // A page without a web view of its own turns the adjustment off for the scroll views made
    // after it.
    if (auto view = webView())
        view->scrollView()->setContentInsetAdjustmentBehavior(ui::ScrollViewContentInsetAdjustment::Never);
    else if (!m_hooks)
        application.setScrollViewAppearanceInsetAdjustment(ui::ScrollViewContentInsetAdjustment::Never);
}

void KXPageChrome::applyStatusBarOnAppearance()
{
    // The background is painted, and the insets left to adjust by themselves, exactly when the
    // status bar shows and the page does not reach under it.
    auto& config = KXConfig::sharedInstance();
    auto& application = ui::Application::shared();
    application.setStatusBarStyle(configuredStatusBarStyle());
    application.setStatusBarHidden(config.supportFullScreen());
    if (!config.supportFullScreen() && !config.isSupportStatusBarBackgroundExtend()) {
        setStatusBarBackgroundColor(HexColor(config.statusBarColor()));
        return;
    }
    // This is the same split as at load. Here, though, a page without a web view changes nothing
    // app-wide.
    if (!ui::Device::systemVersionAtLeast(11))
        m_page.setEdgesForExtendedLayout(0);
    else if (auto view = webView())
        view->scrollView()->setContentInsetAdjustmentBehavior(ui::ScrollViewContentInsetAdjustment::Never);
}

void KXPageChrome::setStatusBarBackgroundColor(const ui::Color& color)
{
    // The window draws its own status-bar strip; its background is the application's.
    ui::Application::shared().setStatusBarBackgroundColor(color);
}

void KXPageChrome::addProgressBar()
{
    auto& config = KXConfig::sharedInstance();
    if (!config.isProgressLoadingType())
        return;
    auto progress = ui::ProgressView::make(ui::ProgressView::Style::Default);
    m_progressView = progress;
    progress->setProgressTintColor(HexColor(config.loadingAnimationColor()));
    // The bar is drawn 1.5 times as tall as its 3-point box. showLoadingAtStart applies the same
    // scale again when it shows the bar.
    progress->setTransform(ui::AffineTransform::scale(1.0, 1.5));
    m_page.view()->addSubview(progress);
    progress->makeConstraints([](ui::ConstraintMaker& make) {
        make.top().left().right().equalToSuperview();
        make.height().equalTo(3);
    });
}

bool KXPageChrome::showLoadingAtStart()
{
    if (KXConfig::sharedInstance().isSpinLoadingType()) {
        ui::ProgressOverlay::show();
        return false;
    }
    // Any other type shows the bar, which exists only for the bar type.
    if (!m_progressView)
        return false;
    // The bar is shown and raised above the page's other subviews, so the web view does not cover
    // it.
    m_progressView->setHidden(false);
    m_progressView->setTransform(ui::AffineTransform::scale(1.0, 1.5));
    m_page.view()->bringSubviewToFront(m_progressView);
    return true;
}

void KXPageChrome::updateBackItem(wk::WebView& view)
{
    // kxLeftBarItem makes the back item on first use. Whether it is enabled follows the web view's
    // history.
    if (auto backItem = kxLeftBarItem())
        backItem->setEnabled(view.canGoBack());
}

std::string KXPageChrome::webViewCurrentURL() const
{
    auto view = webView();
    return view ? view->URL() : std::string();
}

void KXPageChrome::observeVideoAndPush()
{
    auto& center = base::NotificationCenter::defaultCenter();
    std::weak_ptr<KXPageChrome> weakChrome = weak_from_this();
    center.addObserver(this, videoEnterFullScreenName, [weakChrome](const base::Notification&) {
        if (auto chrome = weakChrome.lock())
            chrome->videoFullScreen();
    });
    center.addObserver(this, videoExitFullScreenName, [weakChrome](const base::Notification&) {
        if (auto chrome = weakChrome.lock())
            chrome->videoExitFullScreen();
    });
    // The video observers are always added, but push messages only when the differences ask for
    // them. All three are keyed by this object and removed in the destructor.
    if (!m_differences.showsPushMessages)
        return;
    center.addObserver(this, pushNotificationName, [weakChrome](const base::Notification& notification) {
        if (auto chrome = weakChrome.lock())
            chrome->receivedPushNotificationWithUserInfo(notification);
    });
}

void KXPageChrome::videoFullScreen()
{
    ui::Application::shared().setStatusBarHidden(true);
}

void KXPageChrome::videoExitFullScreen()
{
    // A full-screen page keeps its status bar hidden after a video.
    ui::Application::shared().setStatusBarHidden(KXConfig::sharedInstance().supportFullScreen());
}

void KXPageChrome::receivedPushNotificationWithUserInfo(const base::Notification& notification)
{
    // Only dictionaries are looked into and only a text is taken; anything else gives no text.
    std::optional<std::string> text;
    const base::Json& payload = notification.object;
    if (payload.is_object()) {
        auto aps = payload.find("aps");
        if (aps != payload.end() && aps->is_object()) {
            auto alert = aps->find("alert");
            if (alert != aps->end() && alert->is_string())
                text = alert->get<std::string>();
            auto extras = aps->find("extras");
            if (extras != aps->end() && extras->is_object()) {
                auto content = extras->find("extras_content");
                // A present extras_content replaces the alert, even when it is not text. For
                // example, an alert of "Hi" with an extras_content of 5 gives no text.
                if (content != extras->end())
                    text = content->is_string() ? std::optional<std::string>(content->get<std::string>()) : std::nullopt;
            }
        }
    }

    // A message page is pushed even without text. Without a navigation controller, nothing is
    // shown.
    auto message = std::make_shared<KXContentViewController>();
    message->setPushText(std::move(text));
    if (auto* navigation = m_page.navigationController())
        navigation->pushViewController(message, true);
}

ui::Rect KXPageChrome::overlayFrame()
{
    const ui::Rect screen = ui::Screen::mainBounds();
    // In landscape the width and height are swapped at the same origin: 812 by 375 gives 375 by
    // 812.
    if (screen.size.width > screen.size.height)
        return { screen.origin, { screen.size.height, screen.size.width } };
    return screen;
}

ui::AffineTransform KXPageChrome::overlayTransform()
{
    const ui::Rect screen = ui::Screen::mainBounds();
    // This is a quarter turn in landscape and none in portrait. It is paired with overlayFrame, so
    // the portrait-shaped box turns to fill the screen.
    if (screen.size.width > screen.size.height)
        return ui::AffineTransform::rotation(std::numbers::pi / 2);
    return ui::AffineTransform::identity();
}

std::vector<std::string> KXPageChrome::needOpenPrefixs()
{
    std::vector<std::string> prefixes { appStoreWebLinkPrefix };
    const base::Json schemes = base::Bundle::mainBundle().objectForInfoDictionaryKey("LSApplicationQueriesSchemes");
    if (schemes.is_array()) {
        for (const auto& scheme : schemes) {
            if (scheme.is_string())
                prefixes.push_back(scheme.get<std::string>() + "://");
        }
    }
    return prefixes;
}

const std::string* KXPageChrome::externalPrefixOf(std::string_view address, const std::vector<std::string>& prefixes)
{
    auto begins = [address](std::string_view prefix) {
        return address.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), address.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    };
    auto found = std::find_if(prefixes.begin(), prefixes.end(), begins);
    // The first match in list order wins. The pointer points into the given vector and is valid
    // only while that vector lives.
    return found == prefixes.end() ? nullptr : &*found;
}

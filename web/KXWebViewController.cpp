// The base page: view construction in its fixed order, the guide and splash overlays (frame,
// centring, rotation), the video and push observers and the external-link prefix list.
#include "web/KXWebViewController.h"

#include "app/HexColor.h"
#include "app/KXConfig.h"
#include "app/KXContentViewController.h"
#include "app/KXTools.h"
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
#include "ui/Device.h"
#include "ui/LayoutConstraint.h"
#include "ui/NavigationController.h"
#include "ui/ProgressView.h"
#include "ui/Toolbar.h"
#include "web/KXOverlayTurning.h"

#include <chrono>
#include <cmath>
#include <numbers>

const char* const KXWebViewController::appStoreWebLinkPrefix = "https://itunes.apple.com/";

namespace {

constexpr const char* videoEnterFullScreenName = "UIMoviePlayerControllerDidEnterFullscreenNotification";
constexpr const char* videoExitFullScreenName = "UIMoviePlayerControllerDidExitFullscreenNotification";
constexpr const char* pushNotificationName = "KXReceivedRemotePushNotification";

} // namespace

KXWebViewController::KXWebViewController() = default;

KXWebViewController::~KXWebViewController()
{
    base::NotificationCenter::defaultCenter().removeObserver(this);
}

bool KXWebViewController::showsToolbar()
{
    auto& config = KXConfig::sharedInstance();
    return config.supportNavigator() && config.hasToolBarItems();
}

void KXWebViewController::viewDidLoad()
{
    auto& config = KXConfig::sharedInstance();

    // The platform's own view set-up.
    ui::ViewController::viewDidLoad();

    // No real address obtained yet in this run.
    m_kxWebViewRealURL.clear();

    // Title.
    setTitle(config.pageTitle());

    // External-link prefixes.
    m_needOpenPrefixs = makeNeedOpenPrefixs();

    // Status-bar style and the navigation bar's look. The style belongs to the application,
    // with or without a bar to colour.
    ui::Application::shared().setStatusBarStyle(config.statusBarTextColorMode() ? ui::StatusBarStyle::Default : ui::StatusBarStyle::LightContent);
    if (auto* navigation = navigationController()) {
        auto bar = navigation->navigationBar();
        bar->setBarStyle(config.statusBarTextColorMode() ? ui::BarStyle::Default : ui::BarStyle::Black);
        navigation->setNavigationBarHidden(!config.supportActionBar());
        bar->setBarTintColor(HexColor(config.actionBarColor()));
        bar->setTranslucent(false);
        bar->setTitleColor(HexColor(config.appTitleColor()));
        bar->setTintColor(HexColor(config.appTitleColor()));
    }
    view()->setBackgroundColor(ui::Color::white());

    // Navigation-bar items.
    if (config.supportActionBar())
        setupNavigationBarItems();

    // Cache clearing, when asked for.
    if (config.clearCookie())
        clearWebViewCaches();

    // The web view, made by the subclass. What acts on the web view is passed over when no web
    // view was made; the rest of the page is still built.
    setupWebView();

    // Web-view pins. A tool bar with nothing on it is not placed, so the web view keeps the
    // whole height.
    if (m_kxWebView) {
        const double bottomOffset = showsToolbar() ? -KXTools::barHeight() : 0;
        auto webViewPins = m_kxWebView->makeConstraints([bottomOffset](ui::ConstraintMaker& make) {
            make.top().left().right().equalToSuperview();
            make.bottom().equalToSuperview().offset(bottomOffset);
        });
        m_webviewBottomConstraint = webViewPins.back();
    }

    // Start-up load.
    startUpLoad();

    // Long press on images.
    if (config.supportLongPressSavePicture() && m_kxWebView) {
        m_longPress = ui::LongPressGestureRecognizer::make(weakFromThis(), "longPressed:");
        m_longPress->setDelegate(weakFromThis<KXWebViewController>());
        m_kxWebView->addGestureRecognizer(m_longPress);
    }

    // Tool bar.
    if (showsToolbar()) {
        auto toolbar = kxWebViewToolBar();
        view()->addSubview(toolbar);
        const double height = KXTools::barHeight();
        auto toolbarPins = toolbar->makeConstraints([height](ui::ConstraintMaker& make) {
            make.left().right().equalToSuperview();
            make.height().equalTo(height);
            make.bottom().equalToSuperview().offset(0);
        });
        m_toolbarBottomConstraint = toolbarPins.back();
    }

    // Pull-to-refresh.
    if (config.supportPullToRefresh() && m_kxWebView) {
        std::weak_ptr<KXWebViewController> weakPage = weakFromThis<KXWebViewController>();
        UIScrollViewRefreshControl::addTopRefreshControlUsingBlock(
            *m_kxWebView->scrollView(), [weakPage] {
                base::GlobalQueue::async([] {});
                base::MainQueue::after(std::chrono::duration<double>(0.7), [weakPage] {
                    auto page = weakPage.lock();
                    if (!page || !page->m_kxWebView)
                        return;
                    page->m_kxWebView->reload();
                    UIScrollViewRefreshControl::topRefreshControlStopRefreshing(*page->m_kxWebView->scrollView());
                });
            },
            RefreshControlPullType::Pull, RefreshControlStatusType::ArrowAndText);
    }

    // Reachability watch: every report with a network goes home, the first one after the start included. The
    // window keeps the root page for the whole run; the process-wide monitor only refers to it,
    // so the page and its web view never outlive the window system at exit.
    auto& reachability = services::Reachability::sharedManager();
    reachability.startMonitoring();
    std::weak_ptr<KXWebViewController> monitoredPage = weakFromThis<KXWebViewController>();
    reachability.setReachabilityStatusChangeBlock([monitoredPage](services::ReachabilityStatus status) {
        if (status != services::ReachabilityStatus::ReachableViaWWAN && status != services::ReachabilityStatus::ReachableViaWiFi)
            return;
        if (auto page = monitoredPage.lock())
            page->mainButtonClicked(nullptr);
    });

    // Splash view, on launches after the guide was shown.
    if (config.supportSplash() && base::UserDefaults::standardUserDefaults().boolForKey("VFirstView")) {
        auto adView = KXADView::make(overlayFrame());
        adView->setTransform(overlayTransform());
        m_adView = adView;
        adView->setSeconds(config.splashTime());
        if (auto* navigation = navigationController())
            navigation->view()->addSubview(adView);
    }

    // Status-bar visibility and the web view's inset adjustment.
    if (config.supportFullScreen())
        ui::Application::shared().setStatusBarHidden(true);
    else {
        ui::Application::shared().setStatusBarHidden(false);
        if (config.isSupportStatusBarBackgroundExtend()) {
            if (ui::Device::systemVersionAtLeast(11)) {
                if (m_kxWebView)
                    m_kxWebView->scrollView()->setContentInsetAdjustmentBehavior(ui::ScrollViewContentInsetAdjustment::Never);
            } else
                setEdgesForExtendedLayout(0);
        }
    }

    // Progress bar, for the bar loading type.
    if (config.webViewLoadingAnimationType() == 1) {
        auto progress = ui::ProgressView::make(ui::ProgressView::Style::Default);
        m_progressView = progress;
        progress->setProgressTintColor(HexColor(config.loadingAnimationColor()));
        progress->setTransform(ui::AffineTransform::scale(1.0, 1.5));
        view()->addSubview(progress);
        progress->makeConstraints([](ui::ConstraintMaker& make) {
            make.top().left().right().equalToSuperview();
            make.height().equalTo(3);
        });
    }

    // Video and push observers.
    auto& center = base::NotificationCenter::defaultCenter();
    std::weak_ptr<KXWebViewController> weakPage = weakFromThis<KXWebViewController>();
    center.addObserver(this, videoEnterFullScreenName, [weakPage](const base::Notification& notification) {
        if (auto page = weakPage.lock())
            page->videoFullScreen(notification);
    });
    center.addObserver(this, videoExitFullScreenName, [weakPage](const base::Notification& notification) {
        if (auto page = weakPage.lock())
            page->videoExitFullScreen(notification);
    });
    center.addObserver(this, pushNotificationName, [weakPage](const base::Notification& notification) {
        if (auto page = weakPage.lock())
            page->receivedPushNotificationWithUserInfo(notification);
    });

    // Side menus.
    if (config.hasSideBarItems()) {
        layoutRightSpreadsMenu();
        layoutLateralSpreadsMenu();
    }
}

void KXWebViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    setNeedsStatusBarAppearanceUpdate();

    auto& config = KXConfig::sharedInstance();
    auto& defaults = base::UserDefaults::standardUserDefaults();
    if (config.guidePageCount() < 1 || defaults.boolForKey("VFirstView"))
        return;

    defaults.setObject(true, "VFirstView");
    defaults.synchronize();

    std::vector<std::string> names;
    for (int index = 0; index < config.guidePageCount(); ++index)
        names.push_back("guide" + std::to_string(index));

    auto guide = VHGuidePageHUD::vh_initWithFrame(overlayFrame(), std::move(names), false);
    guide->setTransform(overlayTransform());
    m_guideView = guide;
    if (auto* navigation = navigationController())
        navigation->view()->addSubview(guide);
}

void KXWebViewController::viewWillLayoutSubviews()
{
    ui::ViewController::viewWillLayoutSubviews();
    KXOverlayTurning::keepCentred(*this, { m_guideView, m_adView });
}

void KXWebViewController::viewWillTransitionToSize(ui::Size size, ui::TransitionCoordinator& coordinator)
{
    ui::ViewController::viewWillTransitionToSize(size, coordinator);
    std::weak_ptr<KXWebViewController> weakPage = weakFromThis<KXWebViewController>();
    KXOverlayTurning::turnUpright(
        coordinator, [weakPage] {
        auto page = weakPage.lock();
        return page ? std::vector<std::shared_ptr<ui::View>> { page->m_guideView, page->m_adView } : std::vector<std::shared_ptr<ui::View>> {}; }, [weakPage, size] {
        auto page = weakPage.lock();
        if (page && KXConfig::sharedInstance().hideToolbarOnLandscape())
            page->hideToolbar(size.width > size.height); });
}

void KXWebViewController::videoFullScreen(const base::Notification&)
{
    ui::Application::shared().setStatusBarHidden(true);
}

void KXWebViewController::videoExitFullScreen(const base::Notification&)
{
    // A full-screen page keeps its status bar hidden after a video.
    ui::Application::shared().setStatusBarHidden(KXConfig::sharedInstance().supportFullScreen());
}

void KXWebViewController::receivedPushNotificationWithUserInfo(const base::Notification& notification)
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
                if (content != extras->end())
                    text = content->is_string() ? std::optional<std::string>(content->get<std::string>()) : std::nullopt;
            }
        }
    }

    auto message = std::make_shared<KXContentViewController>();
    message->setPushText(std::move(text));
    if (auto* navigation = navigationController())
        navigation->pushViewController(message, true);
}

std::string KXWebViewController::webViewCurrentURL()
{
    return m_kxWebView ? m_kxWebView->URL() : std::string();
}

ui::Rect KXWebViewController::overlayFrame()
{
    const ui::Rect screen = ui::Screen::mainBounds();
    if (screen.size.width > screen.size.height)
        return { screen.origin, { screen.size.height, screen.size.width } };
    return screen;
}

ui::AffineTransform KXWebViewController::overlayTransform()
{
    const ui::Rect screen = ui::Screen::mainBounds();
    if (screen.size.width > screen.size.height)
        return ui::AffineTransform::rotation(std::numbers::pi / 2);
    return ui::AffineTransform::identity();
}

std::vector<std::string> KXWebViewController::makeNeedOpenPrefixs()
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

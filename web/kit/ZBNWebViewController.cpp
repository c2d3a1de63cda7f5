// The kit page: initialisers and defaults, the view life cycle, the web view's place and the
// first load, the progress bar and the title, navigation and teardown.
#include "web/kit/ZBNWebViewController.h"

#include "config/HexColor.h"
#include "config/KXConfig.h"
#include "config/KXTools.h"
#include "base/Log.h"
#include "base/RunLoop.h"
#include "base/URL.h"
#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/NavigationController.h"
#include "ui/ProgressOverlay.h"
#include "ui/ProgressView.h"
#include "ui/Window.h"
#include "web/kit/UIProgressView+WKWebView.h"
#include "web/kit/WKWebView+ClearWebCache.h"
#include "web/kit/WKWebView+CookiesManager.h"
#include "web/kit/WKWebView+ExternalNavigationDelegates.h"
#include "web/kit/ZBNWKCustomProtocol.h"
#include "web/kit/ZBNWKWebViewPool.h"

#include <chrono>
#include <utility>

namespace {

// What the kit page does differently from the root pages in the chrome they share.
KXPageChrome::Differences kitPageDifferences()
{
    KXPageChrome::Differences differences;
    differences.pinGuideToNavigationEdges = true;
    differences.sideMenuOrder = KXPageChrome::SideMenuOrder::LeftFirst;
    differences.logsImageAddress = false;
    differences.showsPushMessages = false;
    differences.systemBrowserAddress = &ZBNWebViewController::systemBrowserAddress;
    // Each appearance sets the status bar, without asking for a refresh first.
    differences.refreshesStatusBarOnAppearance = false;
    differences.appliesStatusBarOnAppearance = true;
    return differences;
}

const std::vector<std::string>& kitSchemes()
{
    static const std::vector<std::string> schemes { "post", "kwebkit" };
    return schemes;
}

wk::URLProtocol::Class kitProtocolClass()
{
    return wk::URLProtocol::Class::of<ZBNWKCustomProtocol>("ZBNWKCustomProtocol");
}

} // namespace

std::shared_ptr<ZBNWebViewController> ZBNWebViewController::initWithURLString(const std::string& address)
{
    return initWithURL(address);
}

std::shared_ptr<ZBNWebViewController> ZBNWebViewController::initWithURL(const std::string& url)
{
    return initWithURL(url, base::Json());
}

std::shared_ptr<ZBNWebViewController> ZBNWebViewController::initWithURL(const std::string& url, const base::Json& cookie)
{
    const std::string cookieText = WKWebView_CookiesManager::cookieStringWithParam(cookie);
    auto request = wk::URLRequest::withURL(url);
    if (!cookieText.empty())
        request.allHTTPHeaderFields.emplace_back("Cookie", cookieText);
    return initWithURLRequest(request);
}

std::shared_ptr<ZBNWebViewController> ZBNWebViewController::initWithURLRequest(const wk::URLRequest& request)
{
    auto page = std::make_shared<ZBNWebViewController>();
    page->m_request = request;
    page->initData();
    return page;
}

std::shared_ptr<ZBNWebViewController> ZBNWebViewController::init()
{
    auto page = std::make_shared<ZBNWebViewController>();
    page->initData();
    return page;
}

ZBNWebViewController::ZBNWebViewController()
    : KXWebPage(kitPageDifferences())
    , wk::ScriptPanels(scriptPanelSet())
{
}

std::optional<std::string> ZBNWebViewController::kxWebViewRealURL() const
{
    const std::string& fetched = chrome().kxWebViewRealURL();
    return fetched.empty() ? std::nullopt : std::optional(fetched);
}

ZBNWebViewController::~ZBNWebViewController()
{
    base::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_webView) {
        if (m_progressObservation)
            m_webView->removeObserver(m_progressObservation);
        if (m_titleObservation)
            m_webView->removeObserver(m_titleObservation);
        // A web view whose content process ended is not lent again; the pool drops it once it
        // finds its holder gone.
        if (!m_terminate)
            ZBNWKWebViewPool::sharedInstance().recycleReusedWebView(m_webView);
    }
}

void ZBNWebViewController::initData()
{
    m_timeoutInternal = 60.0;
    m_cachePolicy = wk::URLRequestCachePolicy::ReloadIgnoringLocalCacheData;
    m_allowsBFNavigationGesture = false;
    m_showProgressView = KXConfig::sharedInstance().webViewLoadingAnimationType() != 0;
    m_showCloseNavLeftItem = false;
    m_showBackNavLeftItemTitle = false;
    m_useCookieStorage = false;
    m_needInterceptRequest = false;
    m_terminate = false;
    m_backItemImgName = "back";
    m_closeItemImgName = "close";

    // The web view, lent by the pool, with the page as its main navigation delegate (which
    // decides the policy) and its UI delegate.
    m_webView = ZBNWKWebViewPool::sharedInstance().getReusedWebViewForHolder(shared_from_this());
    if (!m_webView)
        return;
    WKWebView_ExternalNavigationDelegates::useExternalNavigationDelegate(*m_webView);
    WKWebView_ExternalNavigationDelegates::setMainNavigationDelegate(*m_webView, weakFromThis<ZBNWebViewController>());
    m_webView->setUIDelegate(weakFromThis<ZBNWebViewController>());
    m_webView->setAllowsBackForwardNavigationGestures(m_allowsBFNavigationGesture);

    // Progress and title observers.
    std::weak_ptr<ZBNWebViewController> weakPage = weakFromThis<ZBNWebViewController>();
    auto observer = [weakPage](const std::string& keyPath, const base::Json& value) {
        if (auto page = weakPage.lock())
            page->observeValueForKeyPath(keyPath, value);
    };
    if (m_showProgressView)
        m_progressObservation = m_webView->addObserver("estimatedProgress", observer);
    m_titleObservation = m_webView->addObserver("title", observer);

    registerSupportProtocolWithHTTP(false, kitSchemes(), kitProtocolClass());
}

void ZBNWebViewController::setAllowsBFNavigationGesture(bool value)
{
    m_allowsBFNavigationGesture = value;
    if (m_webView)
        m_webView->setAllowsBackForwardNavigationGestures(value);
}

std::shared_ptr<ui::View> ZBNWebViewController::containerView() const
{
    if (!isViewLoaded())
        return nullptr;
    for (auto& subview : const_cast<ZBNWebViewController*>(this)->view()->subviews()) {
        if (subview->tag() == containerTag)
            return subview;
    }
    return nullptr;
}

bool ZBNWebViewController::canGoBack() const
{
    return m_webView && m_webView->canGoBack();
}

bool ZBNWebViewController::canGoForward() const
{
    return m_webView && m_webView->canGoForward();
}

bool ZBNWebViewController::isLoading() const
{
    return m_webView && m_webView->estimatedProgress() < 1.0 && m_webView->estimatedProgress() > 0;
}

// The page's own steps first (its container and its request), then the chrome of the root
// pages in their order, without their title, web-view pins and progress bar. The side menus
// come left first.
void ZBNWebViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    setupUI();
    fetchData();
    chrome().applyNavigationBarLook();
    m_needOpenPrefixs = KXPageChrome::needOpenPrefixs();
    chrome().addNavigationBarItems();
    chrome().clearCachesWhenAsked();
    setupWebView();
    // The home load takes the place of the request's page, once the request has been answered
    // or when a fetched real address arrives.
    whenRequestAnswered([this] { chrome().startUpLoad(); });
    chrome().addLongPress();
    chrome().placeToolbar();
    chrome().addPullToRefresh();
    whenRequestAnswered([this] { chrome().watchReachability(); });
    chrome().showSplash();
    chrome().applyStatusBarAtLoad();
    chrome().observeVideoAndPush();
    chrome().layoutSideMenus();
}

void ZBNWebViewController::viewWillLayoutSubviews()
{
    KXWebPage::viewWillLayoutSubviews();
    if (m_progressView && m_progressView->superview())
        placeProgressView();
}

void ZBNWebViewController::viewDidAppear(bool animated)
{
    ui::ViewController::viewDidAppear(animated);
    ui::Device::beginGeneratingDeviceOrientationNotifications();
    std::weak_ptr<ZBNWebViewController> weakPage = weakFromThis<ZBNWebViewController>();
    auto& center = base::NotificationCenter::defaultCenter();
    center.removeObserver(this, orientationNotification);
    center.addObserver(this, orientationNotification, [weakPage](const base::Notification& notification) {
        if (auto page = weakPage.lock())
            page->deviceOrientationChanged(notification);
    });
}

void ZBNWebViewController::viewWillDisappear(bool animated)
{
    ui::ViewController::viewWillDisappear(animated);
    ui::Application::shared().setNetworkActivityIndicatorVisible(false);
    if (navigationController() && m_progressView)
        m_progressView->removeFromSuperview();
    base::NotificationCenter::defaultCenter().removeObserver(this, orientationNotification);
}

double ZBNWebViewController::topReserve()
{
    if (!KXConfig::sharedInstance().supportActionBar())
        return 0;
    return KXTools::isIPhoneXSeries() ? 88 : 64;
}

double ZBNWebViewController::bottomReserve()
{
    if (!KXConfig::sharedInstance().supportNavigator())
        return 0;
    return KXTools::barHeight();
}

void ZBNWebViewController::setupUI()
{
    auto container = ui::View::make();
    container->setTag(containerTag);
    auto window = ui::Window::keyWindow();
    const ui::Rect windowBounds = window ? window->bounds() : ui::Screen::mainBounds();
    container->setFrame({ 0, 0, windowBounds.width(), windowBounds.height() - topReserve() - bottomReserve() });
    view()->addSubview(container);
    if (m_webView) {
        m_webView->setFrame({ 0, 0, container->frame().width(), container->frame().height() });
        container->addSubview(m_webView);
    }
}

void ZBNWebViewController::fetchData()
{
    if (!m_request)
        return;
    m_requestLoading = true;
    loadURLRequest(*m_request);
}

void ZBNWebViewController::whenRequestAnswered(std::function<void()> step)
{
    if (!m_requestLoading) {
        step();
        return;
    }
    m_stepsAfterRequest.push_back(std::move(step));
    if (std::exchange(m_homeLoadWaiting, true))
        return;
    // A request that is never answered holds the home load back for a moment only.
    std::weak_ptr<ZBNWebViewController> weakPage = weakFromThis<ZBNWebViewController>();
    base::MainQueue::after(std::chrono::duration<double>(homeLoadWait), [weakPage] {
        if (auto page = weakPage.lock())
            page->requestAnswered();
    });
}

void ZBNWebViewController::requestAnswered()
{
    m_requestLoading = false;
    m_homeLoadWaiting = false;
    auto steps = std::exchange(m_stepsAfterRequest, {});
    for (auto& step : steps)
        step();
}

void ZBNWebViewController::loadURLRequest(wk::URLRequest request)
{
    if (!m_webView)
        return;
    request.timeoutInterval = m_timeoutInternal;
    request.cachePolicy = m_cachePolicy;

    if (m_useCookieStorage) {
        // The stored cookies that the address's host, path and scheme choose; none for an
        // address that is no loadable web address.
        const auto address = base::URL::loadableWebAddress(request.url);
        WKWebView_ClearWebCache::clearBrowseHistory(*m_webView);
        if (address) {
            const std::string path = address->path().empty() ? "/" : address->path();
            const std::string stored = WKWebView_CookiesManager::cookieStringWithValidDomain(address->host(), path, address->scheme() == "https");
            if (!stored.empty()) {
                auto present = request.valueForHTTPHeaderField("Cookie");
                request.setValue(present && !present->empty() ? *present + "; " + stored : stored, "Cookie");
            }
        }
        // Loaded directly, a POST keeps its method and body: the engine sends neither with a
        // load, so the POST goes by the "post" scheme with its headers, the cookies included.
        if (request.HTTPMethod == "POST")
            loadPostRequest(request);
        else
            m_webView->zbn_loadRequest(request);
        return;
    }

    const bool isPost = request.HTTPMethod == "POST";
    WKWebView_ClearWebCache::clearBrowseHistory(*m_webView);
    if (isPost)
        loadPostRequest(request);
    else
        m_webView->zbn_loadRequest(request);
}

void ZBNWebViewController::loadPostRequest(const wk::URLRequest& request)
{
    // The engine cannot send a body with a load: the POST travels as a request of the "post"
    // scheme, which the kit's protocol performs. A request it cannot carry (no http or https
    // address, a body too large) is not sent; the page's delegate hears of the failure.
    auto postScheme = ZBNWKCustomProtocol::postSchemeRequestForRequest(request);
    if (!postScheme) {
        base::log("kit page: the POST to \"" + request.url + "\" is not sent: it has no http or https address");
        m_requestLoading = false;
        didFailLoadWithError({ wk::Error::unsupportedURLCode, std::string(wk::Error::urlErrorDomain), "unsupported URL" });
        return;
    }
    m_webView->zbn_loadRequest(*postScheme);
}

std::shared_ptr<ui::ProgressView> ZBNWebViewController::progressView()
{
    if (m_progressView)
        return m_progressView;
    auto* navigation = navigationController();
    const ui::Rect barFrame = navigation ? navigation->navigationBar()->frame() : ui::Rect {};
    auto bar = ui::ProgressView::make();
    bar->setFrame({ 0, barFrame.height() - progressBarHeight, barFrame.width(), progressBarHeight });
    bar->setTrackTintColor(ui::Color::clear());
    bar->setProgressTintColor(HexColor(KXConfig::sharedInstance().loadingAnimationColor()));
    bar->setAutoresizingMask(ui::View::FlexibleWidth | ui::View::FlexibleTopMargin);
    UIProgressView_WKWebView::setHiddenWhenWebDidLoad(*bar, true);
    UIProgressView_WKWebView::setWebViewController(*bar, weakFromThis<ZBNWebViewController>());
    m_progressView = bar;
    return bar;
}

void ZBNWebViewController::updateFrameOfProgressView()
{
    auto* navigation = navigationController();
    if (!navigation)
        return;
    auto bar = navigation->navigationBar();
    const double y = !navigation->isNavigationBarHidden() ? bar->frame().height() : (KXTools::isIPhoneXSeries() ? 44 : 0);
    progressView()->setFrame({ 0, y, bar->frame().width(), progressBarHeight });
}

// In the navigation bar while it shows, else over the web view. The engine reports the first
// progress inside the first load, before the page has hidden a navigation bar it does not want,
// and may report nothing more while the site is silent: the place is checked at every report
// and at every layout of a page whose bar has been placed.
void ZBNWebViewController::placeProgressView()
{
    auto* navigation = navigationController();
    if (!navigation || !m_showProgressView || !m_webView)
        return;
    auto bar = progressView();
    ui::View* place = navigation->isNavigationBarHidden() ? static_cast<ui::View*>(m_webView.get()) : navigation->navigationBar().get();
    if (bar->superview().get() == place)
        return;
    updateFrameOfProgressView();
    place->addSubview(bar);
}

void ZBNWebViewController::observeValueForKeyPath(const std::string& keyPath, const base::Json& newValue)
{
    if (keyPath == "title") {
        updateTitleOfWebVC();
        updateNavigationItems();
        return;
    }
    if (keyPath != "estimatedProgress" || !m_webView)
        return;

    // A failed load leaves the bar where the failure put it, whatever the engine still reports.
    if (m_loadFailed)
        return;
    auto bar = progressView();
    placeProgressView();
    const float value = newValue.is_number() ? newValue.get<float>() : static_cast<float>(m_webView->estimatedProgress());
    bar->setProgress(value, value >= bar->progress());
    bar->setProgress(static_cast<float>(m_webView->estimatedProgress()), false);
}

void ZBNWebViewController::updateTitleOfWebVC()
{
    navigationItem()->setTitle(KXConfig::sharedInstance().pageTitle());
}

void ZBNWebViewController::updateNavigationItems()
{
    if (auto* navigation = navigationController())
        navigation->setInteractivePopGestureEnabled(!canGoBack());
}

void ZBNWebViewController::deviceOrientationChanged(const base::Notification&)
{
    updateNavigationItems();
}

void ZBNWebViewController::tellDelegateThen(WillStep willStep, void (wk::WebView::*step)())
{
    if (auto observer = delegate())
        ((*observer).*willStep)(*this);
    if (m_webView)
        ((*m_webView).*step)();
}

void ZBNWebViewController::goBack()
{
    tellDelegateThen(&ZBNWebViewControllerDelegate::webViewControllerWillGoBack, &wk::WebView::goBack);
}

void ZBNWebViewController::forward()
{
    tellDelegateThen(&ZBNWebViewControllerDelegate::webViewControllerWillGoForward, &wk::WebView::goForward);
}

void ZBNWebViewController::reload()
{
    tellDelegateThen(&ZBNWebViewControllerDelegate::webViewControllerWillReload, &wk::WebView::reload);
}

void ZBNWebViewController::stopLoading()
{
    tellDelegateThen(&ZBNWebViewControllerDelegate::webViewControllerWillStop, &wk::WebView::stopLoading);
}

void ZBNWebViewController::navigationItemHandleBack(ui::Object*)
{
    if (canGoBack()) {
        goBack();
        return;
    }
    auto* navigation = navigationController();
    if (!navigation)
        return;
    if (navigation->presentingViewController())
        navigation->dismissViewController(true);
    else
        navigation->popViewController(true);
}

void ZBNWebViewController::navigationIemHandleClose(ui::Object*)
{
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

void ZBNWebViewController::clickLeftBarButtonItem()
{
    navigationIemHandleClose(nullptr);
}

void ZBNWebViewController::backItem()
{
    navigationIemHandleClose(nullptr);
}

void ZBNWebViewController::doneButtonClicked(ui::Object*)
{
    dismissViewController(true);
}

void ZBNWebViewController::clearAllWebCache()
{
    ZBNWKWebView::zbn_clearAllWebCache();
}

void ZBNWebViewController::registerSupportProtocolWithHTTP(bool supportHTTP, const std::vector<std::string>& schemes, const std::optional<wk::URLProtocol::Class>& protocolClass)
{
    ZBNWKWebView::zbn_registerProtocolWithHTTP(supportHTTP, schemes, protocolClass);
}

void ZBNWebViewController::unregisterSupportProtocolWithHTTP(bool supportHTTP, const std::vector<std::string>& schemes, const std::optional<wk::URLProtocol::Class>& protocolClass)
{
    ZBNWKWebView::zbn_unregisterProtocolWithHTTP(supportHTTP, schemes, protocolClass);
}

void ZBNWebViewController::syncCustomUserAgentWithType(long type, const std::string& customUserAgent)
{
    if (m_webView)
        m_webView->zbn_syncCustomUserAgentWithType(type, customUserAgent);
}

void ZBNWebViewController::loadHTMLTemplate(const std::string& html)
{
    if (m_webView)
        m_webView->zbn_loadHTMLTemplate(html);
}

#pragma once

// The kit's page: one web address in a kit web view lent by the pool, with the configured
// chrome of the root pages around it. Code that embeds the shell makes it with one of the
// initialisers, puts it in a navigation controller and shows it:
//
//     auto page = ZBNWebViewController::initWithURLString("https://example.test/");
//     window->setRootViewController(ui::NavigationController::make(page));
//
// Its own code is what sets it apart from the root pages: the web view's place in a container
// that keeps room for the bars, the first load (plain, with cookies, or a POST carried by the
// "post" scheme), its navigation policy, the load events told to its delegate, a progress bar
// that hides itself, untitled script panels, and giving the web view back to the pool when it
// goes. The chrome it shares with the root pages, its handlers and the methods they are known by
// are the ones every web page takes (KXWebPage).
#include "base/Json.h"
#include "base/NotificationCenter.h"
#include "ui/Color.h"
#include "ui/ViewController.h"
#include "web/KXPageChrome.h"
#include "web/KXWebPage.h"
#include "web/kit/ZBNWKWebView.h"
#include "web/kit/ZBNWebViewControllerInterceptURLProtocol.h"
#include "wk/ScriptPanels.h"
#include "wk/URLProtocol.h"
#include "wk/WebView.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class ProgressView;
}

class ZBNWebViewController;

// Told of the page's navigation; every method is optional.
class ZBNWebViewControllerDelegate {
public:
    virtual ~ZBNWebViewControllerDelegate() = default;
    virtual void webViewControllerWillGoBack(ZBNWebViewController&) { }
    virtual void webViewControllerWillGoForward(ZBNWebViewController&) { }
    virtual void webViewControllerWillReload(ZBNWebViewController&) { }
    virtual void webViewControllerWillStop(ZBNWebViewController&) { }
    virtual void webViewControllerDidStartLoad(ZBNWebViewController&) { }
    virtual void webViewControllerDidFinishLoad(ZBNWebViewController&) { }
    virtual void didFailLoadWithError(ZBNWebViewController&, const wk::Error&) { }
};

class ZBNWebViewController : public KXWebPage, public wk::NavigationDelegate, public wk::ScriptPanels {
public:
    // The initialisers. Each builds the page and sets its defaults, which takes a web view
    // from the pool for it.
    static std::shared_ptr<ZBNWebViewController> initWithURLString(const std::string&);
    static std::shared_ptr<ZBNWebViewController> initWithURL(const std::string&);
    // The cookies, a dictionary from name to value, travel in the request's "Cookie" header;
    // null or an empty dictionary gives none.
    static std::shared_ptr<ZBNWebViewController> initWithURL(const std::string&, const base::Json& cookie);
    static std::shared_ptr<ZBNWebViewController> initWithURLRequest(const wk::URLRequest&);
    static std::shared_ptr<ZBNWebViewController> init();

    ZBNWebViewController();
    ~ZBNWebViewController() override;

    // Sets the defaults and takes the web view from the pool.
    void initData();

    // Properties.
    const std::shared_ptr<ZBNWKWebView>& webView() const { return m_webView; }
    const std::optional<wk::URLRequest>& request() const { return m_request; }
    void setRequest(std::optional<wk::URLRequest> request) { m_request = std::move(request); }
    double timeoutInternal() const { return m_timeoutInternal; }
    void setTimeoutInternal(double value) { m_timeoutInternal = value; }
    wk::URLRequestCachePolicy cachePolicy() const { return m_cachePolicy; }
    void setCachePolicy(wk::URLRequestCachePolicy value) { m_cachePolicy = value; }
    bool allowsBFNavigationGesture() const { return m_allowsBFNavigationGesture; }
    void setAllowsBFNavigationGesture(bool);
    bool showProgressView() const { return m_showProgressView; }
    void setShowProgressView(bool value) { m_showProgressView = value; }
    ui::OptionalColor progressTintColor() const { return m_progressTintColor; }
    void setProgressTintColor(ui::OptionalColor color) { m_progressTintColor = color; }
    bool useCookieStorage() const { return m_useCookieStorage; }
    void setUseCookieStorage(bool value) { m_useCookieStorage = value; }
    bool needInterceptRequest() const { return m_needInterceptRequest; }
    void setNeedInterceptRequest(bool value) { m_needInterceptRequest = value; }
    bool checkUrlCanOpen() const { return m_checkUrlCanOpen; }
    void setCheckUrlCanOpen(bool value) { m_checkUrlCanOpen = value; }
    bool showCloseNavLeftItem() const { return m_showCloseNavLeftItem; }
    void setShowCloseNavLeftItem(bool value) { m_showCloseNavLeftItem = value; }
    bool showBackNavLeftItemTitle() const { return m_showBackNavLeftItemTitle; }
    void setShowBackNavLeftItemTitle(bool value) { m_showBackNavLeftItemTitle = value; }
    bool terminate() const { return m_terminate; }
    void setTerminate(bool value) { m_terminate = value; }
    const std::string& backItemImgName() const { return m_backItemImgName; }
    void setBackItemImgName(std::string name) { m_backItemImgName = std::move(name); }
    const std::string& closeItemImgName() const { return m_closeItemImgName; }
    void setCloseItemImgName(std::string name) { m_closeItemImgName = std::move(name); }
    unsigned long interactiveType() const { return m_interactiveType; }
    void setInteractiveType(unsigned long value) { m_interactiveType = value; }
    std::shared_ptr<ZBNWebViewControllerInterceptURLProtocol> interceptURLDelegate() const { return m_interceptURLDelegate; }
    void setInterceptURLDelegate(std::shared_ptr<ZBNWebViewControllerInterceptURLProtocol> value) { m_interceptURLDelegate = std::move(value); }
    std::shared_ptr<ZBNWebViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<ZBNWebViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    // The subview with the container's tag of the page's view; null before setupUI.
    std::shared_ptr<ui::View> containerView() const;
    // The progress bar, built on first use.
    std::shared_ptr<ui::ProgressView> progressView();
    // Nothing until a fetch of the real home address succeeds.
    std::optional<std::string> kxWebViewRealURL() const;
    bool canGoBack() const;
    bool canGoForward() const;
    bool isLoading() const;

    // ^ui::ViewController
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

    // ^KXPageChrome::Page
    std::shared_ptr<wk::WebView> chromeWebView() const override { return m_webView; }
    // The image under the finger, asked of the page; the answer comes later.
    void longPressed(ui::GestureRecognizer& recognizer) override { chrome().lookUpImageAsynchronously(recognizer); }
    // The chrome's webviewBottomConstraint is never set here (the web view's frame comes from
    // setupUI), so hideToolbar moves the tool bar alone and the web view keeps its frame.

    // The web view's place: a container below the navigation bar that keeps the tool bar's
    // height free at the bottom, and the web view filling it.
    void setupUI();
    // Starts the load of the page's request, when it has one.
    void fetchData();
    void loadURLRequest(wk::URLRequest);
    void loadPostRequest(const wk::URLRequest&);
    void setupWebView() { }

    void updateFrameOfProgressView();
    // Puts the bar where the navigation bar's state wants it now.
    void placeProgressView();
    void updateTitleOfWebVC();
    virtual void updateNavigationItems();
    void deviceOrientationChanged(const base::Notification&);
    // The estimated-progress and title observers.
    void observeValueForKeyPath(const std::string& keyPath, const base::Json& newValue);

    // Navigation, told to the delegate first.
    void goBack();
    void forward();
    void reload();
    void stopLoading();

    // The controller that shows the web view: the first view controller up the web view's
    // superview chain.
    ui::ViewController* viewController() const;

    // Back and close.
    void navigationItemHandleBack(ui::Object* sender);
    void navigationIemHandleClose(ui::Object* sender);
    void doneButtonClicked(ui::Object* sender);
    void clickLeftBarButtonItem();
    void backItem();
    void interceptRequestWithNavigationAction(const wk::NavigationAction&, wk::DecisionHandler);

    // Class-level and pass-through operations.
    static void clearAllWebCache();
    static void registerSupportProtocolWithHTTP(bool supportHTTP, const std::vector<std::string>& schemes, const std::optional<wk::URLProtocol::Class>& protocolClass);
    static void unregisterSupportProtocolWithHTTP(bool supportHTTP, const std::vector<std::string>& schemes, const std::optional<wk::URLProtocol::Class>& protocolClass);
    void syncCustomUserAgentWithType(long type, const std::string& customUserAgent);
    void loadHTMLTemplate(const std::string& html);

    // The address the system opens for the text after "@systemBrowser|": the text with every
    // escape replaced by its byte, read as UTF-8. Nothing (and a log line) when an escape is
    // broken, the bytes are no UTF-8 text, or the text makes no URL.
    static std::optional<std::string> systemBrowserAddress(std::string_view text);

    // ^wk::NavigationDelegate
    void decidePolicyForNavigationAction(wk::WebView&, const wk::NavigationAction&, wk::DecisionHandler) override;
    void decidePolicyForNavigationResponse(wk::WebView&, const wk::NavigationResponse&, wk::ResponseDecisionHandler) override;
    void didStartProvisionalNavigation(wk::WebView&, const wk::Navigation&) override;
    void didReceiveServerRedirectForProvisionalNavigation(wk::WebView&, const wk::Navigation&) override { }
    void didCommitNavigation(wk::WebView&, const wk::Navigation&) override;
    void didFinishNavigation(wk::WebView&, const wk::Navigation&) override;
    void didFailProvisionalNavigation(wk::WebView&, const wk::Navigation&, const wk::Error&) override;
    void didFailNavigation(wk::WebView&, const wk::Navigation&, const wk::Error&) override;
    void webViewWebContentProcessDidTerminate(wk::WebView&) override;

    // The script panels, untitled: "确定"; "确定" and "取消"; a prompt whose field shows the
    // default text as its placeholder in black text, with "确定" and "取消".
    static const wk::ScriptPanelSet& scriptPanelSet();

    // Load events.
    void didStartLoad();
    void didFinishLoad();
    void didFailLoadWithError(const wk::Error&);

    static constexpr int containerTag = 1000;
    static constexpr double progressBarHeight = 2;
    static constexpr float failedLoadProgress = 0.9f;
    static constexpr int cancelledErrorCode = wk::Error::cancelledCode;
    static constexpr const char* orientationNotification = "UIDeviceOrientationDidChangeNotification";
    // The reserves of the container: above it the navigation bar, below it the tool bar.
    static double topReserve();
    static double bottomReserve();

    // The longest the home load waits for the page's own request to be answered.
    static constexpr double homeLoadWait = 2.0;

private:
    // Tells the delegate what the page is about to do, then has the web view do it.
    using WillStep = void (ZBNWebViewControllerDelegate::*)(ZBNWebViewController&);
    void tellDelegateThen(WillStep, void (wk::WebView::*step)());

    // The steps that load the home page (the home load, the reachability watch that goes home)
    // follow the page's own request once that request has been answered (or has failed), so
    // the request reaches the site before a home load takes its place.
    void whenRequestAnswered(std::function<void()> step);
    void requestAnswered();

    // ^wk::ScriptPanels: the panels show only where a controller shows the web view; otherwise
    // they answer at once.
    std::shared_ptr<ui::ViewController> scriptPanelPresenter(wk::WebView&) override;

    // ^wk::UIDelegate: the page makes no second window. A link or script that asks for one
    // (or the engine's "open in new window" menu item) opens nothing; the log says so, so the
    // user's click is not lost without a word.
    std::shared_ptr<wk::WebView> createWebViewWithConfiguration(wk::WebView&, const wk::WebViewConfiguration&, const wk::NavigationAction&, const wk::WindowFeatures&) override;

    std::shared_ptr<ZBNWKWebView> m_webView;
    std::optional<wk::URLRequest> m_request;
    double m_timeoutInternal { 60.0 };
    wk::URLRequestCachePolicy m_cachePolicy { wk::URLRequestCachePolicy::ReloadIgnoringLocalCacheData };
    bool m_allowsBFNavigationGesture { false };
    bool m_showProgressView { false };
    ui::OptionalColor m_progressTintColor;
    bool m_useCookieStorage { false };
    bool m_needInterceptRequest { false };
    bool m_checkUrlCanOpen { false };
    bool m_showCloseNavLeftItem { false };
    bool m_showBackNavLeftItemTitle { false };
    bool m_terminate { false };
    std::string m_backItemImgName;
    std::string m_closeItemImgName;
    unsigned long m_interactiveType { 0 };
    std::shared_ptr<ZBNWebViewControllerInterceptURLProtocol> m_interceptURLDelegate;
    std::weak_ptr<ZBNWebViewControllerDelegate> m_delegate;
    std::shared_ptr<ui::ProgressView> m_progressView;
    // The current load failed: the engine's later progress reports do not move the bar.
    bool m_loadFailed { false };
    bool m_requestLoading { false };
    bool m_homeLoadWaiting { false };
    std::vector<std::function<void()>> m_stepsAfterRequest;
    std::size_t m_progressObservation { 0 };
    std::size_t m_titleObservation { 0 };
};

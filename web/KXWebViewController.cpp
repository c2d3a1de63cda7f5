#include "web/KXWebViewController.h"

#include "app/KXConfig.h"

const char* const KXWebViewController::appStoreWebLinkPrefix = "https://itunes.apple.com";

KXWebViewController::KXWebViewController() = default;

KXWebViewController::~KXWebViewController()
{
    base::NotificationCenter::defaultCenter().removeObserver(this);
}

void KXWebViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    auto& config = KXConfig::sharedInstance();
    setTitle(config.titleBarText().is_string() ? config.titleBarText().get<std::string>() : base::json::stringOr(config.appName()));
    setupWebView();
    if (m_kxWebView) {
        m_kxWebView->setFrame(view()->bounds());
        m_kxWebView->loadRequest(wk::URLRequest::withURL(base::json::stringOr(config.webViewURLString())));
    }
}

void KXWebViewController::viewWillAppear(bool animated) { ui::ViewController::viewWillAppear(animated); }
void KXWebViewController::viewWillLayoutSubviews() { }
void KXWebViewController::viewWillTransitionToSize(ui::Size, ui::TransitionCoordinator&) { }
void KXWebViewController::videoFullScreen(const base::Notification&) { }
void KXWebViewController::videoExitFullScreen(const base::Notification&) { }
void KXWebViewController::receivedPushNotificationWithUserInfo(const base::Notification&) { }
std::string KXWebViewController::webViewCurrentURL() { return m_kxWebView ? m_kxWebView->URL() : std::string(); }
ui::Rect KXWebViewController::overlayFrame() { return {}; }
ui::AffineTransform KXWebViewController::overlayTransform() { return {}; }
std::vector<std::string> KXWebViewController::makeNeedOpenPrefixs() { return {}; }

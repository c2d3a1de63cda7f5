#pragma once

// The base page of the two web page types. When its view loads it has its chrome build
// everything the configuration asks for around the web content, in one fixed order: title and
// bar look, bar items, cache clearing, the web view (made by the subclass), the home load, long
// press, tool bar, pull-to-refresh, reachability watch, splash, status bar, progress bar,
// observers and the side menus. Its chrome keeps the guide and splash overlays centred and
// upright while the window turns and serves the action vocabulary of the bar and menu items
// (KXWebPage).
#include "base/NotificationCenter.h"
#include "ui/ViewController.h"
#include "web/KXPageChrome.h"
#include "web/KXWebPage.h"
#include "wk/WebView.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class ProgressView;
}

class KXWebViewController : public KXWebPage {
public:
    KXWebViewController();
    ~KXWebViewController() override;

    // ^ui::ViewController
    void viewDidLoad() override;

    // ^KXPageChrome::Page
    std::shared_ptr<wk::WebView> chromeWebView() const override { return m_kxWebView; }

    // Properties.
    std::shared_ptr<wk::WebView> kxWebView() const { return m_kxWebView; }
    void setKxWebView(std::shared_ptr<wk::WebView> view) { m_kxWebView = std::move(view); }
    const std::string& kxWebViewRealURL() const { return chrome().kxWebViewRealURL(); }
    void setKxWebViewRealURL(std::string url) { chrome().setKxWebViewRealURL(std::move(url)); }
    std::shared_ptr<ui::ProgressView> progressView() const { return chrome().progressView(); }

    void receivedPushNotificationWithUserInfo(const base::Notification& notification) { chrome().receivedPushNotificationWithUserInfo(notification); }

    // Image long press: the base page's lookup is the legacy web view's.
    void longPressed(ui::GestureRecognizer& recognizer) override { chrome().lookUpImageSynchronously(recognizer); }

    static ui::Rect overlayFrame() { return KXPageChrome::overlayFrame(); }
    static ui::AffineTransform overlayTransform() { return KXPageChrome::overlayTransform(); }
    static std::vector<std::string> makeNeedOpenPrefixs() { return KXPageChrome::needOpenPrefixs(); }
    static constexpr const char* appStoreWebLinkPrefix = KXPageChrome::appStoreWebLinkPrefix;

protected:
    // A page type that differs from the base page in the chrome they share.
    explicit KXWebViewController(KXPageChrome::Differences);

    // Subclasses create the web view here, store it and add it to the page's view.
    virtual void setupWebView() { }
    // Loads an address in the page's web view.
    void loadAddress(const std::string& address) { chrome().loadAddress(address); }
    // The start-up load of the home page.
    void startUpLoad() { chrome().startUpLoad(); }

    std::shared_ptr<wk::WebView> m_kxWebView;
};

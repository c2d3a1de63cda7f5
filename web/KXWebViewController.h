#pragma once

// The base page of the two web page types. When its view loads it has its chrome build
// everything the configuration asks for around the web content, in one fixed order: title and
// bar look, bar items, cache clearing, the web view (made by the subclass), the home load, long
// press, tool bar, pull-to-refresh, reachability watch, splash, status bar, progress bar,
// observers and the side menus. Its chrome keeps the guide and splash overlays centred and
// upright while the window turns and serves the action vocabulary of the bar and menu items;
// the page's own operations of those names forward to it.
#include "base/Json.h"
#include "base/NotificationCenter.h"
#include "web/KXHandOffLimiter.h"
#include "ui/AlertView.h"
#include "ui/GestureRecognizer.h"
#include "ui/ViewController.h"
#include "web/KXPageChrome.h"
#include "wk/WebView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class BarButtonItem;
class Image;
class LayoutConstraint;
class ProgressView;
class Toolbar;
class GestureRecognizer;
}

namespace services {
struct PhotoAlbumError;
}

class VHGuidePageHUD;
class KXADView;
class PQMLateralSpreadsMenu;
class KXRightMenuView;

class KXWebViewController : public ui::ViewController, public ui::GestureRecognizerDelegate, public ui::AlertViewDelegate, public KXPageChrome::Page {
public:
    KXWebViewController();
    ~KXWebViewController() override;

    // ^ui::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewWillTransitionToSize(ui::Size, ui::TransitionCoordinator&) override;

    // ^KXPageChrome::Page
    std::shared_ptr<wk::WebView> chromeWebView() const override { return m_kxWebView; }

    // Properties.
    std::shared_ptr<wk::WebView> kxWebView() const { return m_kxWebView; }
    void setKxWebView(std::shared_ptr<wk::WebView> view) { m_kxWebView = std::move(view); }
    std::shared_ptr<ui::BarButtonItem> kxLeftBarItem() { return m_chrome->kxLeftBarItem(); }
    std::shared_ptr<ui::BarButtonItem> kxRightBarItem() { return m_chrome->kxRightBarItem(); }
    std::shared_ptr<ui::Toolbar> kxWebViewToolBar() { return m_chrome->kxWebViewToolBar(); }
    const std::string& kxWebViewRealURL() const { return m_chrome->kxWebViewRealURL(); }
    void setKxWebViewRealURL(std::string url) { m_chrome->setKxWebViewRealURL(std::move(url)); }
    std::shared_ptr<ui::ProgressView> progressView() const { return m_chrome->progressView(); }
    const std::vector<std::string>& needOpenPrefixs() const { return m_needOpenPrefixs; }
    std::shared_ptr<PQMLateralSpreadsMenu> sideSlipView() const { return m_chrome->sideSlipView(); }
    std::shared_ptr<KXRightMenuView> rightMenuView() const { return m_chrome->rightMenuView(); }
    std::shared_ptr<ui::LayoutConstraint> toolbarBottomConstraint() const { return m_chrome->toolbarBottomConstraint(); }
    std::shared_ptr<ui::LayoutConstraint> webviewBottomConstraint() const { return m_chrome->webviewBottomConstraint(); }
    std::shared_ptr<VHGuidePageHUD> guideView() const { return m_chrome->guideView(); }
    std::shared_ptr<KXADView> adView() const { return m_chrome->adView(); }

    // Notification handlers.
    void videoFullScreen(const base::Notification&) { m_chrome->videoFullScreen(); }
    void videoExitFullScreen(const base::Notification&) { m_chrome->videoExitFullScreen(); }
    void receivedPushNotificationWithUserInfo(const base::Notification& notification) { m_chrome->receivedPushNotificationWithUserInfo(notification); }
    bool shouldRecognizeSimultaneouslyWithGestureRecognizer(ui::GestureRecognizer&, ui::GestureRecognizer&) override { return true; }

    // Bars and items.
    void hideToolbar(bool hidden) { m_chrome->hideToolbar(hidden); }
    void kxSideBarItemClicked(ui::Object* sender) { m_chrome->kxSideBarItemClicked(sender); }
    void kxRightSideBarItemClicked(ui::Object* sender) { m_chrome->kxRightSideBarItemClicked(sender); }

    // The action vocabulary and its handlers; the sender may be null (side-menu rows pass none).
    // The vocabulary's table says which handler each word has at each place; items reach these
    // forwards by name.
    static const ActionVocabulary<KXWebViewController>& actionVocabulary();
    // Whether every handler of the table was registered under its own selector name.
    static bool actionHandlersResolve();
    static std::string selStringForLink(const base::Json& action) { return KXPageChrome::selStringForLink(action); }
    void stringToActions(const base::Json& action) { m_chrome->stringToActions(action); }
    void mainButtonClicked(ui::Object* sender) { m_chrome->mainButtonClicked(sender); }
    void kxRightBarItemClicked(ui::Object* sender) { m_chrome->kxRightBarItemClicked(sender); }
    void backwardButtonClicked(ui::Object* sender) { m_chrome->backwardButtonClicked(sender); }
    void kxNavBackBarItemClicked(ui::Object* sender) { m_chrome->kxNavBackBarItemClicked(sender); }
    void forwardButtonClicked(ui::Object* sender) { m_chrome->forwardButtonClicked(sender); }
    void refreshButtonClicked(ui::Object* sender) { m_chrome->refreshButtonClicked(sender); }
    void kxShareBarItemClicked(ui::Object* sender) { m_chrome->kxShareBarItemClicked(sender); }
    void kxSystemShareBarItemClicked(ui::Object* sender) { m_chrome->kxSystemShareBarItemClicked(sender); }
    void kxScanBarItemClicked(ui::Object* sender) { m_chrome->kxScanBarItemClicked(sender); }
    void clearCacheBarItemClicked(ui::Object* sender) { m_chrome->clearCacheBarItemClicked(sender); }
    void urlButtonClicked(ui::Object* sender) { m_chrome->urlButtonClicked(sender); }
    void settingButtonClicked(ui::Object* sender) { m_chrome->settingButtonClicked(sender); }
    void openURLWithSystemBrowserBarItemClicked(ui::Object* sender) { m_chrome->openURLWithSystemBrowserBarItemClicked(sender); }
    static bool isBackForwardGestureEnabled(const base::Json& dictionary) { return KXPageChrome::isBackForwardGestureEnabled(dictionary); }
    static std::shared_ptr<ui::Image> coloredImage(const ui::Image& image, const ui::Color& color) { return KXPageChrome::coloredImage(image, color); }
    void processToLaunchSocialWith(const std::string& url) { KXPageChrome::processToLaunchSocialWith(url); }
    void clearWebViewCaches() { m_chrome->clearWebViewCaches(); }
    static wk::URLRequest readWebViewURLRequestWith(const std::string& address) { return wk::URLRequest::withURL(address); }

    // The home address.
    void requestGetWebViewRealURLString() { m_chrome->requestGetWebViewRealURLString(); }
    void getRealURLString() { m_chrome->getRealURLString(); }
    void kxWebViewStartLoadRealURLWith(const std::string& address) { m_chrome->kxWebViewStartLoadRealURLWith(address); }

    // Image long press: the base page's lookup is the legacy web view's.
    void longPressed(ui::GestureRecognizer& recognizer) override { m_chrome->lookUpImageSynchronously(recognizer); }
    void showImageOptionsWithUrl(const std::string& url, std::shared_ptr<ui::Image> image) { m_chrome->showImageOptionsWithUrl(url, std::move(image)); }
    bool isAvailableQRcodeIn(const ui::Image& image) { return m_chrome->isAvailableQRcodeIn(image); }
    void processQRCodeDetect() { m_chrome->processQRCodeDetect(); }
    void saveImageToDiskWithUrl(const std::string& url) { m_chrome->saveImageToDiskWithUrl(url); }
    // The photo album's completion of a save.
    void didFinishSavingWithError(std::shared_ptr<ui::Image> image, const std::optional<services::PhotoAlbumError>& error, void*) { m_chrome->didFinishSavingWithError(std::move(image), error); }
    const std::string& qrCodeString() const { return m_chrome->qrCodeString(); }

    // Side menus.
    void layoutLateralSpreadsMenu() { m_chrome->layoutLateralSpreadsMenu(); }
    void layoutRightSpreadsMenu() { m_chrome->layoutRightSpreadsMenu(); }

    // The URL of the web view's current page.
    virtual std::string webViewCurrentURL() { return m_chrome->webViewCurrentURL(); }

    static ui::Rect overlayFrame() { return KXPageChrome::overlayFrame(); }
    static ui::AffineTransform overlayTransform() { return KXPageChrome::overlayTransform(); }
    static std::vector<std::string> makeNeedOpenPrefixs() { return KXPageChrome::needOpenPrefixs(); }
    static constexpr const char* appStoreWebLinkPrefix = KXPageChrome::appStoreWebLinkPrefix;

protected:
    // Subclasses create the web view here, store it and add it to the page's view.
    virtual void setupWebView() { }
    // Loads an address in the page's web view.
    void loadAddress(const std::string& address) { m_chrome->loadAddress(address); }
    // The start-up load of the home page.
    void startUpLoad() { m_chrome->startUpLoad(); }
    KXPageChrome& chrome() { return *m_chrome; }

    std::shared_ptr<wk::WebView> m_kxWebView;
    std::vector<std::string> m_needOpenPrefixs;
    KXHandOffLimiter m_handOffLimiter;

private:
    std::shared_ptr<KXPageChrome> m_chrome;
};

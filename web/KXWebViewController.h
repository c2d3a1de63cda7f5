#pragma once

// The base page of the two web page types. When its view loads it builds everything the
// configuration asks for around the web content, in one fixed order: title and bar look, bar
// items, cache clearing, the web view (made by the subclass), the home load, long press, tool
// bar, pull-to-refresh, reachability watch, splash, status bar, progress bar, observers and the
// side menus. It keeps the guide and splash overlays centred and upright while the window turns,
// and dispatches the action vocabulary of the bar and menu items.
#include "base/Json.h"
#include "base/NotificationCenter.h"
#include "web/KXHandOffLimiter.h"
#include "ui/AlertView.h"
#include "ui/GestureRecognizer.h"
#include "ui/ViewController.h"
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
template <typename Page>
struct ActionVocabulary;

class KXWebViewController : public ui::ViewController, public ui::GestureRecognizerDelegate, public ui::AlertViewDelegate {
public:
    KXWebViewController();
    ~KXWebViewController() override;

    // ^ui::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewWillTransitionToSize(ui::Size, ui::TransitionCoordinator&) override;

    // Properties.
    std::shared_ptr<wk::WebView> kxWebView() const { return m_kxWebView; }
    void setKxWebView(std::shared_ptr<wk::WebView> view) { m_kxWebView = std::move(view); }
    std::shared_ptr<ui::BarButtonItem> kxLeftBarItem();
    std::shared_ptr<ui::BarButtonItem> kxRightBarItem();
    std::shared_ptr<ui::Toolbar> kxWebViewToolBar();
    const std::string& kxWebViewRealURL() const { return m_kxWebViewRealURL; }
    void setKxWebViewRealURL(std::string url) { m_kxWebViewRealURL = std::move(url); }
    std::shared_ptr<ui::ProgressView> progressView() const { return m_progressView; }
    const std::vector<std::string>& needOpenPrefixs() const { return m_needOpenPrefixs; }
    std::shared_ptr<PQMLateralSpreadsMenu> sideSlipView() const { return m_sideSlipView; }
    std::shared_ptr<KXRightMenuView> rightMenuView() const { return m_rightMenuView; }
    std::shared_ptr<ui::LayoutConstraint> toolbarBottomConstraint() const { return m_toolbarBottomConstraint; }
    std::shared_ptr<ui::LayoutConstraint> webviewBottomConstraint() const { return m_webviewBottomConstraint; }
    std::shared_ptr<VHGuidePageHUD> guideView() const { return m_guideView; }
    std::shared_ptr<KXADView> adView() const { return m_adView; }

    // Notification handlers.
    void videoFullScreen(const base::Notification&);
    void videoExitFullScreen(const base::Notification&);
    void receivedPushNotificationWithUserInfo(const base::Notification&);
    bool shouldRecognizeSimultaneouslyWithGestureRecognizer(ui::GestureRecognizer&, ui::GestureRecognizer&) override { return true; }

    // Bars and items.
    void hideToolbar(bool hidden);
    void kxSideBarItemClicked(ui::Object* sender);
    void kxRightSideBarItemClicked(ui::Object* sender);

    // The action vocabulary and its handlers; the sender may be null (side-menu rows pass none).
    // The vocabulary's table says which handler each word has at each place.
    static const ActionVocabulary<KXWebViewController>& actionVocabulary();
    // Whether every handler of the table was registered under its own selector name.
    static bool actionHandlersResolve();
    static std::string selStringForLink(const base::Json& action);
    void stringToActions(const base::Json& action);
    void mainButtonClicked(ui::Object* sender);
    void kxRightBarItemClicked(ui::Object* sender);
    void backwardButtonClicked(ui::Object* sender);
    void kxNavBackBarItemClicked(ui::Object* sender);
    void forwardButtonClicked(ui::Object* sender);
    void refreshButtonClicked(ui::Object* sender);
    void kxShareBarItemClicked(ui::Object* sender);
    void kxSystemShareBarItemClicked(ui::Object* sender);
    void kxScanBarItemClicked(ui::Object* sender);
    void clearCacheBarItemClicked(ui::Object* sender);
    void urlButtonClicked(ui::Object* sender);
    void settingButtonClicked(ui::Object* sender);
    void openURLWithSystemBrowserBarItemClicked(ui::Object* sender);
    static bool isBackForwardGestureEnabled(const base::Json& dictionary);
    static std::shared_ptr<ui::Image> coloredImage(const ui::Image&, const ui::Color&);
    void processToLaunchSocialWith(const std::string& url);
    void clearWebViewCaches();
    static wk::URLRequest readWebViewURLRequestWith(const std::string& address);

    // The home address.
    void requestGetWebViewRealURLString();
    void getRealURLString();
    void kxWebViewStartLoadRealURLWith(const std::string& address);

    // Image long press.
    virtual void longPressed(ui::GestureRecognizer&);
    void showImageOptionsWithUrl(const std::string& url, std::shared_ptr<ui::Image> image);
    bool isAvailableQRcodeIn(const ui::Image&);
    void processQRCodeDetect();
    void saveImageToDiskWithUrl(const std::string& url);
    // The photo album's completion of a save.
    void didFinishSavingWithError(std::shared_ptr<ui::Image>, const std::optional<services::PhotoAlbumError>&, void* contextInfo);
    const std::string& qrCodeString() const { return m_qrCodeString; }

    // Side menus.
    void layoutLateralSpreadsMenu();
    void layoutRightSpreadsMenu();

    // The URL of the web view's current page.
    virtual std::string webViewCurrentURL();

    // The overlay frame and transform of the guide and splash views: portrait-shaped, turned
    // upright by a quarter turn when the screen is landscape.
    static ui::Rect overlayFrame();
    static ui::AffineTransform overlayTransform();

    // The external-link prefix list: the App Store web-link prefix, then "%@://" for each
    // scheme the property list declares.
    static std::vector<std::string> makeNeedOpenPrefixs();
    static const char* const appStoreWebLinkPrefix;

protected:
    // Subclasses create the web view here, store it and add it to the page's view.
    virtual void setupWebView() { }
    // The navigation-bar items of both sides, from the configured item arrays.
    void setupNavigationBarItems();
    // Whether the page places and hides a tool bar: asked for and with items to show.
    static bool showsToolbar();
    // Loads an address in the page's web view.
    void loadAddress(const std::string& address);
    // What a tool-bar button or side-menu row does with a string that is no word of its place:
    // a "@systemBrowser|" action opens its address with the system, anything else loads as an
    // address in the page.
    void openWithSystemOrLoad(const std::string& action);
    // The start-up load of the home page.
    void startUpLoad();

    std::shared_ptr<wk::WebView> m_kxWebView;
    std::shared_ptr<ui::BarButtonItem> m_kxLeftBarItem;
    std::shared_ptr<ui::BarButtonItem> m_kxRightBarItem;
    std::shared_ptr<ui::Toolbar> m_kxWebViewToolBar;
    std::string m_kxWebViewRealURL;
    std::shared_ptr<ui::ProgressView> m_progressView;
    std::vector<std::string> m_needOpenPrefixs;
    KXHandOffLimiter m_handOffLimiter;
    std::shared_ptr<PQMLateralSpreadsMenu> m_sideSlipView;
    std::shared_ptr<KXRightMenuView> m_rightMenuView;
    std::shared_ptr<ui::LayoutConstraint> m_toolbarBottomConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_webviewBottomConstraint;
    std::shared_ptr<VHGuidePageHUD> m_guideView;
    std::shared_ptr<KXADView> m_adView;
    std::shared_ptr<ui::GestureRecognizer> m_longPress;
    std::string m_qrCodeString;
};

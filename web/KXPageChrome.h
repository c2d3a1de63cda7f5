#pragma once

// The configured chrome around a page's web content, written once for every page type: the
// title and navigation-bar look, the status bar, the guide pages and splash with their turning
// and centring, the navigation-bar items, the tool bar and its pins, pull-to-refresh, the
// reachability watch, the video and push observers, the side menus, the progress bar and the
// loading display at a load's start, the long press with the image lookup and the image options,
// the home address, the external-link prefixes, the back item, and the handlers of the action
// table.
//
// A page owns one chrome, made with the page and what the page does differently (Differences),
// and calls its steps in its own order; a step the page does not have is simply not called. Each
// step reads the configuration itself and does nothing when its feature is off. Every page
// derives from KXChromePage, which owns the chrome and runs its appearance, layout and turning
// steps; the web pages derive from KXWebPage, where the methods they are known by
// (mainButtonClicked:, hideToolbar:, ...) are one-line forwards to the chrome and the action
// table's names reach the chrome's handlers.
#include "base/Json.h"
#include "base/NotificationCenter.h"
#include "ui/ViewController.h"
#include "web/KXActionVocabulary.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class BarButtonItem;
class GestureRecognizer;
class Image;
class ImageFetchTask;
class LayoutConstraint;
class ProgressView;
class Toolbar;
}

namespace wk {
class WebView;
}

namespace services {
struct PhotoAlbumError;
}

class KXADView;
class KXRightMenuView;
class PQMLateralSpreadsMenu;
class VHGuidePageHUD;

class KXPageChrome : public std::enable_shared_from_this<KXPageChrome> {
public:
    // What the chrome asks of the page it surrounds. The recogniser of addLongPress() sends
    // "longPressed:" to the page, which reaches longPressed() of any page that implements this.
    class Page {
    public:
        virtual ~Page() = default;
        // The page's web view, once it has one.
        virtual std::shared_ptr<wk::WebView> chromeWebView() const = 0;
        // The page's own way of finding the image under the finger (usually one of the two
        // lookups below).
        virtual void longPressed(ui::GestureRecognizer&) { }
    };

    enum class Title {
        TitleBarTextOrAppName, // "titleBarText" whenever it is a text, an empty one included
        NonEmptyTitleBarTextOrAppName, // "titleBarText" only when it is a text longer than 0
    };
    enum class OverlayFrames {
        // The screen's bounds made portrait-shaped and turned a quarter in landscape.
        PortraitTurnedUpright,
        // As they are: the splash the screen's bounds, the guide the navigation view's frame.
        AsTheyAre,
    };
    enum class SideMenuOrder { RightFirst, LeftFirst };

    struct Differences {
        Title title { Title::TitleBarTextOrAppName };
        // The tint of the navigation bar's items: the title colour, or white.
        bool whiteBarItems { false };
        // The user-defaults key of the first-run flag that gates the guide pages and the splash.
        const char* firstRunKey { "VFirstView" };
        OverlayFrames overlayFrames { OverlayFrames::PortraitTurnedUpright };
        // Whether the guide view is pinned to the four edges of the navigation view it lies on.
        bool pinGuideToNavigationEdges { false };
        SideMenuOrder sideMenuOrder { SideMenuOrder::RightFirst };
        // On each appearance: whether the page asks for a status-bar refresh before the guide
        // pages, and whether the status bar's style, visibility and background follow them.
        bool refreshesStatusBarOnAppearance { true };
        bool appliesStatusBarOnAppearance { false };
        // Whether the image lookups write "image url：" with the address to the log.
        bool logsImageAddress { true };
        // Whether "KXReceivedRemotePushNotification" is observed and shows the message page.
        bool showsPushMessages { true };
        // The address the system opens for the text after "@systemBrowser|"; nothing opens nothing.
        std::optional<std::string> (*systemBrowserAddress)(std::string_view) { systemBrowserAddressAsWritten };
    };

    // The page must outlive its chrome (the page owns it). `hooks` may be null for a page without
    // a web view or long press of its own (the in-app browser page).
    KXPageChrome(ui::ViewController& page, Page* hooks, Differences);
    ~KXPageChrome();

    // Steps at view loading, named after what they build. The web pages call them in this order
    // (the in-app browser page and the kit page take the ones they have, in their own order).
    void forgetRealAddress();
    void setTitle();
    void applyNavigationBarLook();
    void addNavigationBarItems(); // when the bar shows
    void clearCachesWhenAsked();
    void pinWebView(); // top, left, right; the bottom above a placed tool bar
    void startUpLoad();
    void addLongPress();
    void placeToolbar();
    void addPullToRefresh();
    void watchReachability();
    void showSplash();
    void applyStatusBarAtLoad();
    void addProgressBar(); // for the bar loading type
    void observeVideoAndPush();
    void layoutSideMenus(); // in Differences::sideMenuOrder
    // At each load's end: after the first, the closed side menus are drawn once off the screen,
    // so that the first swipe's slide finds their rows' font and glyphs ready.
    void drawSideMenusAhead();

    // Steps on appearance, layout and turning.
    // The steps of each appearance: the status-bar refresh, the guide pages and the status bar,
    // as the Differences say.
    void willAppear();
    void showGuidePages(); // on the first appearance of a first launch with guide pages
    void applyStatusBarOnAppearance();
    void setStatusBarBackgroundColor(const ui::Color&);
    void keepOverlaysCentred();
    // Turns the overlays upright alongside a transition; once it ends, hides the tool bar in
    // landscape when configured.
    void turnOverlaysUpright(ui::Size, ui::TransitionCoordinator&);

    // The external-link prefix list: the App Store web-link prefix, then "%@://" for each scheme
    // the property list declares.
    static std::vector<std::string> needOpenPrefixs();
    static constexpr const char* appStoreWebLinkPrefix = "https://itunes.apple.com/";
    // The first prefix of the list that the address begins with, ignoring case; null for none.
    static const std::string* externalPrefixOf(std::string_view address, const std::vector<std::string>& prefixes);

    // The overlay frame and transform of the portrait-shaped overlays.
    static ui::Rect overlayFrame();
    static ui::AffineTransform overlayTransform();

    // Loading display at a load's start: the spinner for the spinner type, else the progress bar
    // (when there is one) shown afresh at the front. True when the bar was shown.
    bool showLoadingAtStart();
    // The back item enabled as far as the web view can go back.
    void updateBackItem(wk::WebView&);
    std::string webViewCurrentURL() const;

    // Image long press: the two ways of finding the image under the finger, each reading the
    // element's source in CSS pixels and then the image through the bounded fetch, which never
    // waits on the main thread. An address whose image cannot be read still gets the options
    // that need no image.
    void lookUpImageAsynchronously(ui::GestureRecognizer&); // any web view, the answer comes later
    void lookUpImageSynchronously(ui::GestureRecognizer&); // the legacy web view only
    void showImageOptionsWithUrl(const std::string& url, std::shared_ptr<ui::Image>);
    bool isAvailableQRcodeIn(const ui::Image&);
    void processQRCodeDetect();
    void saveImageToDiskWithUrl(const std::string& url);
    void didFinishSavingWithError(std::shared_ptr<ui::Image>, const std::optional<services::PhotoAlbumError>&);

    // Observers.
    void videoFullScreen();
    void videoExitFullScreen();
    void receivedPushNotificationWithUserInfo(const base::Notification&);

    // The home address.
    void requestGetWebViewRealURLString();
    void getRealURLString();
    void kxWebViewStartLoadRealURLWith(const std::string& address);
    void loadAddress(const std::string& address);

    // The action table's handlers and dispatchers: the rows of actionRows<KXPageChrome>(), which
    // the pages register by name.
    static std::span<const ActionRow<KXPageChrome>> actionTable();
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
    void kxSideBarItemClicked(ui::Object* sender);
    void kxRightSideBarItemClicked(ui::Object* sender);
    void urlButtonClicked(ui::Object* sender);
    void settingButtonClicked(ui::Object* sender);
    void openURLWithSystemBrowserBarItemClicked(ui::Object* sender);
    void clearWebViewCaches();
    void hideToolbar(bool hidden);
    static bool isBackForwardGestureEnabled(const base::Json& dictionary);
    static std::shared_ptr<ui::Image> coloredImage(const ui::Image&, const ui::Color&);
    static void processToLaunchSocialWith(const std::string& url);
    void layoutLateralSpreadsMenu();
    void layoutRightSpreadsMenu();

    // What the chrome built and keeps.
    std::shared_ptr<ui::BarButtonItem> kxLeftBarItem();
    void setKxLeftBarItem(std::shared_ptr<ui::BarButtonItem> item) { m_kxLeftBarItem = std::move(item); }
    std::shared_ptr<ui::BarButtonItem> kxRightBarItem();
    std::shared_ptr<ui::Toolbar> kxWebViewToolBar();
    const std::string& kxWebViewRealURL() const { return m_realURL; }
    void setKxWebViewRealURL(std::string url) { m_realURL = std::move(url); }
    std::shared_ptr<ui::ProgressView> progressView() const { return m_progressView; }
    std::shared_ptr<PQMLateralSpreadsMenu> sideSlipView() const { return m_sideSlipView; }
    std::shared_ptr<KXRightMenuView> rightMenuView() const { return m_rightMenuView; }
    std::shared_ptr<ui::LayoutConstraint> toolbarBottomConstraint() const { return m_toolbarBottomConstraint; }
    std::shared_ptr<ui::LayoutConstraint> webviewBottomConstraint() const { return m_webviewBottomConstraint; }
    std::shared_ptr<VHGuidePageHUD> guideView() const { return m_guideView; }
    std::shared_ptr<KXADView> adView() const { return m_adView; }
    const std::string& qrCodeString() const { return m_qrCodeString; }

private:
    std::shared_ptr<wk::WebView> webView() const;
    // Whether the page places and hides a tool bar: asked for and with items to show.
    static bool showsToolbar();
    void openWithSystemOrLoad(const std::string& action);
    // A press that found an address: its image is read and decoded off the main thread, and the
    // options come when it is ready. A later press supersedes it (its answer and its fetch).
    std::uint64_t beginImagePress();
    void offerImageAt(const std::string& address, std::uint64_t press);

    ui::ViewController& m_page;
    Page* m_hooks;
    Differences m_differences;
    ActionVocabulary<KXPageChrome> m_vocabulary;

    std::shared_ptr<ui::BarButtonItem> m_kxLeftBarItem;
    std::shared_ptr<ui::BarButtonItem> m_kxRightBarItem;
    std::shared_ptr<ui::Toolbar> m_kxWebViewToolBar;
    std::string m_realURL;
    std::shared_ptr<ui::ProgressView> m_progressView;
    std::shared_ptr<PQMLateralSpreadsMenu> m_sideSlipView;
    std::shared_ptr<KXRightMenuView> m_rightMenuView;
    bool m_sideMenusDrawnAhead { false };
    std::shared_ptr<ui::LayoutConstraint> m_toolbarBottomConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_webviewBottomConstraint;
    std::shared_ptr<VHGuidePageHUD> m_guideView;
    std::shared_ptr<KXADView> m_adView;
    std::shared_ptr<ui::GestureRecognizer> m_longPress;
    std::uint64_t m_imagePress { 0 };
    std::shared_ptr<ui::ImageFetchTask> m_imageFetch;
    std::string m_qrCodeString;
};

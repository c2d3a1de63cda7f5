#pragma once

// What the base page and the kit page have alike around their web content: the configured
// chrome with its bar items, tool bar, side menus, image options and home address, and the
// handlers of the action table. Bar items, tool-bar buttons and side-menu rows reach the handlers
// by name: each row of actionRows<KXPageChrome>() is registered once for every page of this kind
// and runs on the page's chrome, so an action is one row and one handler of the chrome. The
// methods the pages are known by stay callable on the page as the one-line forwards below.
#include "base/Json.h"
#include "base/NotificationCenter.h"
#include "ui/AlertView.h"
#include "ui/GestureRecognizer.h"
#include "ui/ViewController.h"
#include "web/KXActionVocabulary.h"
#include "web/KXChromePage.h"
#include "web/KXHandOffLimiter.h"
#include "web/KXPageChrome.h"
#include "wk/URLRequest.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ui {
class BarButtonItem;
class Image;
class LayoutConstraint;
class Toolbar;
}

namespace services {
struct PhotoAlbumError;
}

class KXRightMenuView;
class PQMLateralSpreadsMenu;

class KXWebPage : public KXChromePage<ui::ViewController>, public ui::GestureRecognizerDelegate, public ui::AlertViewDelegate, public KXPageChrome::Page {
public:
    // The action table, its handlers registered by name for every page of this kind.
    static const ActionVocabulary<KXPageChrome>& actionVocabulary();
    // Whether every handler of the table was registered under its own selector name.
    static bool actionHandlersResolve();

    // Notification handlers.
    void videoFullScreen(const base::Notification&) { chrome().videoFullScreen(); }
    void videoExitFullScreen(const base::Notification&) { chrome().videoExitFullScreen(); }
    bool shouldRecognizeSimultaneouslyWithGestureRecognizer(ui::GestureRecognizer&, ui::GestureRecognizer&) override { return true; }

    // What the chrome built and keeps.
    std::shared_ptr<ui::BarButtonItem> kxLeftBarItem() { return chrome().kxLeftBarItem(); }
    std::shared_ptr<ui::BarButtonItem> kxRightBarItem() { return chrome().kxRightBarItem(); }
    std::shared_ptr<ui::Toolbar> kxWebViewToolBar() { return chrome().kxWebViewToolBar(); }
    std::shared_ptr<PQMLateralSpreadsMenu> sideSlipView() const { return chrome().sideSlipView(); }
    std::shared_ptr<KXRightMenuView> rightMenuView() const { return chrome().rightMenuView(); }
    std::shared_ptr<ui::LayoutConstraint> toolbarBottomConstraint() const { return chrome().toolbarBottomConstraint(); }
    std::shared_ptr<ui::LayoutConstraint> webviewBottomConstraint() const { return chrome().webviewBottomConstraint(); }
    const std::string& qrCodeString() const { return chrome().qrCodeString(); }

    // Bars and items; the sender may be null (side-menu rows pass none).
    void hideToolbar(bool hidden) { chrome().hideToolbar(hidden); }
    static std::string selStringForLink(const base::Json& action) { return KXPageChrome::selStringForLink(action); }
    void stringToActions(const base::Json& action) { chrome().stringToActions(action); }
    void mainButtonClicked(ui::Object* sender) { chrome().mainButtonClicked(sender); }
    void kxRightBarItemClicked(ui::Object* sender) { chrome().kxRightBarItemClicked(sender); }
    void backwardButtonClicked(ui::Object* sender) { chrome().backwardButtonClicked(sender); }
    void kxNavBackBarItemClicked(ui::Object* sender) { chrome().kxNavBackBarItemClicked(sender); }
    void forwardButtonClicked(ui::Object* sender) { chrome().forwardButtonClicked(sender); }
    void refreshButtonClicked(ui::Object* sender) { chrome().refreshButtonClicked(sender); }
    void kxShareBarItemClicked(ui::Object* sender) { chrome().kxShareBarItemClicked(sender); }
    void kxSystemShareBarItemClicked(ui::Object* sender) { chrome().kxSystemShareBarItemClicked(sender); }
    void kxScanBarItemClicked(ui::Object* sender) { chrome().kxScanBarItemClicked(sender); }
    void clearCacheBarItemClicked(ui::Object* sender) { chrome().clearCacheBarItemClicked(sender); }
    void kxSideBarItemClicked(ui::Object* sender) { chrome().kxSideBarItemClicked(sender); }
    void kxRightSideBarItemClicked(ui::Object* sender) { chrome().kxRightSideBarItemClicked(sender); }
    void urlButtonClicked(ui::Object* sender) { chrome().urlButtonClicked(sender); }
    void settingButtonClicked(ui::Object* sender) { chrome().settingButtonClicked(sender); }
    void openURLWithSystemBrowserBarItemClicked(ui::Object* sender) { chrome().openURLWithSystemBrowserBarItemClicked(sender); }
    static bool isBackForwardGestureEnabled(const base::Json& dictionary) { return KXPageChrome::isBackForwardGestureEnabled(dictionary); }
    static std::shared_ptr<ui::Image> coloredImage(const ui::Image& image, const ui::Color& color) { return KXPageChrome::coloredImage(image, color); }
    void processToLaunchSocialWith(const std::string& url) { KXPageChrome::processToLaunchSocialWith(url); }
    void clearWebViewCaches() { chrome().clearWebViewCaches(); }
    static wk::URLRequest readWebViewURLRequestWith(const std::string& address) { return wk::URLRequest::withURL(address); }

    // The home address.
    void requestGetWebViewRealURLString() { chrome().requestGetWebViewRealURLString(); }
    void getRealURLString() { chrome().getRealURLString(); }
    void kxWebViewStartLoadRealURLWith(const std::string& address) { chrome().kxWebViewStartLoadRealURLWith(address); }

    // Image options.
    void showImageOptionsWithUrl(const std::string& url, std::shared_ptr<ui::Image> image) { chrome().showImageOptionsWithUrl(url, std::move(image)); }
    bool isAvailableQRcodeIn(const ui::Image& image) { return chrome().isAvailableQRcodeIn(image); }
    void processQRCodeDetect() { chrome().processQRCodeDetect(); }
    void saveImageToDiskWithUrl(const std::string& url) { chrome().saveImageToDiskWithUrl(url); }
    // The photo album's completion of a save.
    void didFinishSavingWithError(std::shared_ptr<ui::Image> image, const std::optional<services::PhotoAlbumError>& error, void*) { chrome().didFinishSavingWithError(std::move(image), error); }

    // Side menus.
    void layoutLateralSpreadsMenu() { chrome().layoutLateralSpreadsMenu(); }
    void layoutRightSpreadsMenu() { chrome().layoutRightSpreadsMenu(); }

    // The URL the web view shows now (not the one its last request asked for).
    virtual std::string webViewCurrentURL() { return chrome().webViewCurrentURL(); }

    // The link prefixes handed to the system rather than loaded; each page reads them from the
    // configuration at its own step of loading its view.
    const std::vector<std::string>& needOpenPrefixs() const { return m_needOpenPrefixs; }
    void setNeedOpenPrefixs(std::vector<std::string> prefixes) { m_needOpenPrefixs = std::move(prefixes); }

protected:
    explicit KXWebPage(KXPageChrome::Differences);

    std::vector<std::string> m_needOpenPrefixs;
    // Rations the hand-offs to the system that no user action started; the link policy asks it.
    KXHandOffLimiter m_handOffLimiter;

private:
    // Registered before main, so every item built later reaches its handler by name.
    static const bool s_handlersResolve;
};

#pragma once

// The in-app browser: a controller that shows one web address in a web view of its own, with
// the controls a browser view brings along. Its bar across the top holds "Done" (shown only when
// the browser was presented or pushed, never on the root view), the host of the page shown and a
// reload; its bar along the bottom holds back, forward, share (the address through the activity
// sheet) and open in the desktop's browser. A link that asks for a new window opens in the
// browser itself; the page's script alerts, confirmations and prompts show as panels over it.
//
// Like a browser, it hands what no page shows to the system: a "tel:", "mailto:" or "sms:"
// address, or one of another app's scheme, asked for by the page or the user, goes to the
// desktop's handler and is not loaded. While a page loads, a thin bar under the top bar shows
// how far it has got; a load that fails shows, in the page's place, the address and the reason
// (and the log says the same).
//
// It is a browser of its own, not one of the app's pages: its web view sends the engine's own
// user agent, never the agent the app registers for its pages. An address that is not http or
// https is not loaded: the browser shows an empty page and says so in the log.
#include "ui/ViewController.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class BarButtonItem;
class Label;
class ProgressView;
class TextView;
class Toolbar;
class View;
}

namespace wk {

struct Error;
class UIDelegate;
class WebView;

class SafariViewController : public ui::ViewController {
public:
    // initWithURL:
    explicit SafariViewController(std::string url);
    ~SafariViewController() override;

    // The address given at creation.
    const std::string& url() const { return m_url; }

    // ^ui::ViewController
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    // The browser's controls and its web view (made with the view).
    std::shared_ptr<WebView> webView() const { return m_webView; }
    std::shared_ptr<ui::View> browserBar() const { return m_browserBar; }
    std::shared_ptr<ui::Label> hostLabel() const { return m_hostLabel; }
    std::shared_ptr<ui::BarButtonItem> doneItem() const { return m_doneItem; }
    std::shared_ptr<ui::BarButtonItem> reloadItem() const { return m_reloadItem; }
    std::shared_ptr<ui::Toolbar> browserToolbar() const { return m_toolbar; }
    std::shared_ptr<ui::BarButtonItem> backItem() const { return m_backItem; }
    std::shared_ptr<ui::BarButtonItem> forwardItem() const { return m_forwardItem; }
    std::shared_ptr<ui::BarButtonItem> shareItem() const { return m_shareItem; }
    std::shared_ptr<ui::BarButtonItem> openInBrowserItem() const { return m_openInBrowserItem; }
    // The load's progress bar (hidden while nothing loads) and the failure message in the page's
    // place (hidden unless the last load failed).
    std::shared_ptr<ui::ProgressView> progressView() const { return m_progressView; }
    std::shared_ptr<ui::TextView> failureView() const { return m_failureView; }

    // What the browser shows of its page's loads.
    void pageDidStartLoading();
    void pageDidEndLoading();
    void pageDidFailLoading(const Error&);

    // Item actions (the sender is the item, or null).
    void doneItemClicked(ui::Object* sender);
    void reloadItemClicked(ui::Object* sender);
    void backItemClicked(ui::Object* sender);
    void forwardItemClicked(ui::Object* sender);
    void shareItemClicked(ui::Object* sender);
    void openInBrowserItemClicked(ui::Object* sender);

    // Whether an address for another app that the page or the user asked for goes to the system
    // now; the browser itself lets every one through.
    virtual bool mayHandOff(const std::string& address, bool userStarted);

    static constexpr double barHeight = 44;
    static constexpr double progressBarHeight = 2;

private:
    void updateControls();
    // The failure shows over a page the web view still holds from before: Back returns to it.
    bool failureCoversAPage() const;
    // Whether the browser is the root of its navigation stack and not presented: there is
    // nothing to be done with, so "Done" hides.
    bool isRootView() const;
    double bottomInset() const;

    std::string m_url;
    std::shared_ptr<WebView> m_webView;
    std::shared_ptr<ui::View> m_browserBar;
    std::shared_ptr<ui::Label> m_hostLabel;
    std::shared_ptr<ui::BarButtonItem> m_doneItem;
    std::shared_ptr<ui::BarButtonItem> m_reloadItem;
    std::shared_ptr<ui::Toolbar> m_toolbar;
    std::shared_ptr<ui::BarButtonItem> m_backItem;
    std::shared_ptr<ui::BarButtonItem> m_forwardItem;
    std::shared_ptr<ui::BarButtonItem> m_shareItem;
    std::shared_ptr<ui::BarButtonItem> m_openInBrowserItem;
    std::shared_ptr<ui::ProgressView> m_progressView;
    std::shared_ptr<ui::TextView> m_failureView;
    // The address whose load failed while the failure shows; Reload tries it again.
    std::string m_failedAddress;
    std::vector<std::size_t> m_observations;
    // The web view holds its delegates (one object) weakly.
    std::shared_ptr<UIDelegate> m_uiDelegate;
};

} // namespace wk

#pragma once

#include "wk/WebView.h"
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace wk {

class LegacyWebView;

// How a load of the legacy web view came about. A link or a form counts as clicked or
// submitted only when the user did it; what a script starts is Other.
enum class WebViewNavigationType { LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5 };

// The legacy web view's delegate: every method is optional. It hears of top-level loads only.
class LegacyWebViewDelegate {
public:
    virtual ~LegacyWebViewDelegate() = default;
    // Asked before every navigation, frames inside the page included (the request's
    // mainDocumentURL tells them apart); false keeps the web view from loading it.
    virtual bool shouldStartLoadWithRequest(LegacyWebView&, const URLRequest&, WebViewNavigationType) { return true; }
    virtual void webViewDidStartLoad(LegacyWebView&) { }
    virtual void webViewDidFinishLoad(LegacyWebView&) { }
    virtual void didFailLoadWithError(LegacyWebView&, const Error&) { }
};

// The legacy web view of the platform: the same engine under the older delegate shape. It
// tells no progress of its own (a page that wants a bar simulates one). Its script evaluation is
// synchronous: the main context runs until the result arrives or a time-out passes, so a hung
// page cannot freeze the app; the main loop's other work (timers, replies) may run meanwhile.
// Like every web view it sends the registered "UserAgent" default when it has no agent of its
// own.
//
// What its delegate is not asked about, it does by itself:
// - a page's alert, confirmation and prompt show as the app's panels, titled with the page's
//   host, over the controller at the root of its window (wk/ScriptPanels.h);
// - a link or script that asks for a new window loads in this view instead, and the delegate
//   hears of that load as of the click that asked for it;
// - a "tel:", "mailto:" or "sms:" address that the delegate lets load is handed to the system
//   (when the top-level document or the user asked for it) and not loaded.
class LegacyWebView : public WebView {
public:
    static std::shared_ptr<LegacyWebView> make(ui::Rect frame);
    explicit LegacyWebView(ui::Rect frame);
    const char* className() const override { return "UIWebView"; }

    std::shared_ptr<LegacyWebViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<LegacyWebViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // Whether the view hands a load of the address to the system instead of loading it.
    static bool isSystemAddress(std::string_view address);
    // Loads a new window's request here, on the next turn of the main loop; the delegate is
    // asked about that load as about the action that asked for the window.
    void loadNewWindowRequest(const NavigationAction&);
    // The new window's action a load of the address comes from, once; nothing for other loads.
    std::optional<NavigationAction> takeNewWindowAction(const std::string& address);

    // The script's result as text; empty when it fails, gives nothing or times out.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
    // The longest a synchronous evaluation waits, in seconds.
    static constexpr double scriptTimeout = 5;

protected:
    bool reportsProgress() const override { return false; }

private:
    std::weak_ptr<LegacyWebViewDelegate> m_delegate;
    std::optional<NavigationAction> m_newWindowAction;
};

} // namespace wk

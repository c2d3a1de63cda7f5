#pragma once

#include "wk/WebView.h"
#include <memory>
#include <string>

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
class LegacyWebView : public WebView {
public:
    static std::shared_ptr<LegacyWebView> make(ui::Rect frame);
    explicit LegacyWebView(ui::Rect frame);
    const char* className() const override { return "UIWebView"; }

    std::shared_ptr<LegacyWebViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<LegacyWebViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // The script's result as text; empty when it fails, gives nothing or times out.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
    // The longest a synchronous evaluation waits, in seconds.
    static constexpr double scriptTimeout = 5;

protected:
    bool reportsProgress() const override { return false; }

private:
    std::weak_ptr<LegacyWebViewDelegate> m_delegate;
};

} // namespace wk

#pragma once

// The root page built on the WebKit-style web view: the web view with its configuration, user
// agent and no-selection script, the status bar on each appearance, the loading display by the
// configured loading type, the long-press image lookup; and its answers to the engine as
// navigation and UI delegate: the link policy, new-window requests and the script panels.
#include "web/KXWebViewController.h"
#include "wk/ScriptPanels.h"

class KXWkWebViewController : public KXWebViewController, public wk::NavigationDelegate, public wk::ScriptPanels {
public:
    KXWkWebViewController();
    ~KXWkWebViewController() override;

    // The style script that turns off text selection and the long-press callout outside input
    // fields and text areas (286 characters).
    static const std::string& noSelectionScript();

    // ^ui::ViewController
    void viewDidLoad() override;

    // The estimated-progress observer.
    void observeValueForKeyPath(const std::string& keyPath, const base::Json& newValue);

    // ^KXWebViewController
    void longPressed(ui::GestureRecognizer&) override;

    // ^wk::NavigationDelegate
    void decidePolicyForNavigationAction(wk::WebView&, const wk::NavigationAction&, wk::DecisionHandler) override;
    void didStartProvisionalNavigation(wk::WebView&, const wk::Navigation&) override;
    void didReceiveServerRedirectForProvisionalNavigation(wk::WebView&, const wk::Navigation&) override;
    void didFinishNavigation(wk::WebView&, const wk::Navigation&) override;
    void didFailProvisionalNavigation(wk::WebView&, const wk::Navigation&, const wk::Error&) override;
    void didFailNavigation(wk::WebView&, const wk::Navigation&, const wk::Error&) override;

    // ^wk::UIDelegate
    std::shared_ptr<wk::WebView> createWebViewWithConfiguration(wk::WebView&, const wk::WebViewConfiguration&, const wk::NavigationAction&, const wk::WindowFeatures&) override;

    // The script panels: titled with the script's text; "OK"; "好" and "取消"; a prompt with one
    // field holding the default text and "完成", which always answers a text unless Escape
    // dismisses it.
    static const wk::ScriptPanelSet& scriptPanelSet();

    // The shopping app's click-through deep-link prefix: addresses that begin with it are never
    // opened by the page.
    static const char* const shoppingClickThroughPrefix;

protected:
    void setupWebView() override;
    // ^wk::ScriptPanels: the page itself, unless something is presented over it already.
    std::shared_ptr<ui::ViewController> scriptPanelPresenter(wk::WebView&) override;

private:
    std::size_t m_progressObservation { 0 };
};

// The page's answers to the engine: which navigations load in the page and which go to the
// system, new-window requests, and the script panels. Every decision handler and every panel
// completion is answered exactly once.
#include "web/KXWkWebViewController.h"

#include "base/RunLoop.h"
#include "ui/AlertController.h"
#include "web/KXNavigationPolicy.h"
#include "wk/ScriptPanels.h"

// The Taobao app's click-through deep link: its URL scheme "tbopen", "://", then the
// click-through host and page. Shopping pages bounce visitors into the app through it; the page
// never follows such a bounce. (The App Store web-link prefix, "https://itunes.apple.com/", is
// the first entry of needOpenPrefixs.)
const char* const KXWkWebViewController::shoppingClickThroughPrefix = "tbopen://m.taobao.com/tbopen/index.html";

namespace {

// The WebKit page cancels an external link that nothing opens, with a message, and never follows
// the shopping app's click-through bounce.
const KXNavigationPolicy wkPagePolicy { .systemAddressesNeedAPrefix = false, .refusesWhatNothingOpens = true,
    .neverOpenedPrefix = KXWkWebViewController::shoppingClickThroughPrefix };

} // namespace

void KXWkWebViewController::decidePolicyForNavigationAction(wk::WebView& webView, const wk::NavigationAction& action, wk::DecisionHandler decisionHandler)
{
    chrome().updateBackItem(webView);
    decisionHandler(wkPagePolicy.decide(action, m_needOpenPrefixs, m_handOffLimiter));
}

void KXWkWebViewController::didReceiveServerRedirectForProvisionalNavigation(wk::WebView&, const wk::Navigation&)
{
}

std::shared_ptr<wk::WebView> KXWkWebViewController::createWebViewWithConfiguration(wk::WebView& webView, const wk::WebViewConfiguration&, const wk::NavigationAction& action, const wk::WindowFeatures&)
{
    // No second window: the request loads in this page.
    if (!action.targetFrame || !action.targetFrame->isMainFrame)
        webView.loadRequest(action.request);
    return nullptr;
}

const wk::ScriptPanelSet& KXWkWebViewController::scriptPanelSet()
{
    using Text = wk::ScriptPanelSet::Text;
    using Style = ui::AlertAction::Style;
    using Answer = wk::ScriptPanelSet::Answer;
    static const wk::ScriptPanelSet set {
        .alert = { Text::Script, Text::None, { { "OK", Style::Cancel, Answer::Positive } } },
        .confirm = { Text::Script, Text::None, { { "好", Style::Default, Answer::Positive }, { "取消", Style::Cancel, Answer::Negative } } },
        .prompt = { Text::Script, Text::Empty, { { "完成", Style::Default, Answer::Positive } } },
        .unshownPromptAnswer = std::string(),
    };
    return set;
}

std::shared_ptr<ui::ViewController> KXWkWebViewController::scriptPanelPresenter(wk::WebView&)
{
    if (presentedViewController())
        return nullptr;
    return sharedFromThis<ui::ViewController>();
}

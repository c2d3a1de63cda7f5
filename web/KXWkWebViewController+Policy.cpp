// The page's answers to the engine: which navigations load in the page and which go to the
// system, new-window requests, and the script panels. Every decision handler and every panel
// completion is answered exactly once.
#include "web/KXWkWebViewController.h"

#include "base/RunLoop.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/ProgressOverlay.h"
#include "wk/ScriptPanels.h"

#include <algorithm>
#include <array>
#include <string_view>

// The Taobao app's click-through deep link: its URL scheme "tbopen", "://", then the
// click-through host and page. Shopping pages bounce visitors into the app through it; the page
// never follows such a bounce. (The App Store web-link prefix, "https://itunes.apple.com/", is
// the first entry of needOpenPrefixs.)
const char* const KXWkWebViewController::shoppingClickThroughPrefix = "tbopen://m.taobao.com/tbopen/index.html";

namespace {

// Addresses that always go to the system, tested as plain text prefixes, in this order.
constexpr std::array<std::string_view, 3> systemPrefixes { "tel", "sms", "mailto" };

bool hasPrefix(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool isSystemAddress(std::string_view address)
{
    return std::any_of(systemPrefixes.begin(), systemPrefixes.end(), [address](std::string_view system) { return hasPrefix(address, system); });
}

// Whether the navigation may hand its address to another app: it loads the top-level page, or
// the user asked for it. A frame inside the page that navigates by itself launches nothing.
bool mayLeaveThePage(const wk::NavigationAction& action)
{
    return !action.targetFrame || action.targetFrame->isMainFrame || action.isUserGesture;
}

// A system address goes to the system, without asking whether anything can open it.
wk::NavigationActionPolicy decideSystemAddress(const std::string& address, const wk::NavigationAction& action, KXHandOffLimiter& limiter)
{
    if (mayLeaveThePage(action) && limiter.allows(address, action.isUserGesture))
        ui::Application::shared().openURL(address);
    return wk::NavigationActionPolicy::Cancel;
}

// An App Store link or an address of a declared scheme never loads in the page: it goes to the
// app that opens it, or the user learns that none is installed. The shopping app's
// click-through bounce is never followed.
wk::NavigationActionPolicy decideDeclaredScheme(const std::string& address, const wk::NavigationAction& action, KXHandOffLimiter& limiter)
{
    if (!mayLeaveThePage(action))
        return wk::NavigationActionPolicy::Cancel;
    auto& application = ui::Application::shared();
    if (!application.canOpenURL(address)) {
        ui::ProgressOverlay::showErrorWithStatus("链接无法打开,未安装对应的应用!");
        return wk::NavigationActionPolicy::Cancel;
    }
    if (hasPrefix(address, KXWkWebViewController::shoppingClickThroughPrefix) || !limiter.allows(address, action.isUserGesture))
        return wk::NavigationActionPolicy::Cancel;
    if (ui::Device::systemVersionAtLeast(10))
        application.openURL(address, base::Json { { "UIApplicationOpenURLOptionUniversalLinksOnly", false } }, nullptr);
    else
        application.openURL(address);
    return wk::NavigationActionPolicy::Cancel;
}

} // namespace

void KXWkWebViewController::decidePolicyForNavigationAction(wk::WebView& webView, const wk::NavigationAction& action, wk::DecisionHandler decisionHandler)
{
    chrome().updateBackItem(webView);

    const std::string& address = action.request.url;
    if (isSystemAddress(address)) {
        decisionHandler(decideSystemAddress(address, action, m_handOffLimiter));
        return;
    }
    if (KXPageChrome::externalPrefixOf(address, m_needOpenPrefixs)) {
        decisionHandler(decideDeclaredScheme(address, action, m_handOffLimiter));
        return;
    }
    decisionHandler(wk::NavigationActionPolicy::Allow);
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

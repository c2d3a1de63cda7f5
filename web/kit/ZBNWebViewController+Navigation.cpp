// The kit page's answers to the engine: the navigation policy, the load events told to the
// page's delegate with the loading display, and the untitled script panels. Every decision
// handler and every panel completion is answered exactly once.
#include "web/kit/ZBNWebViewController.h"

#include "config/KXConfig.h"
#include "base/Log.h"
#include "base/RunLoop.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/ProgressOverlay.h"
#include "ui/ProgressView.h"
#include "web/KXNavigationPolicy.h"
#include "web/kit/ZBNWKCustomProtocol.h"

namespace {

// The kit page hands phone, message and mail addresses over only while it has an external-link
// prefix, loads an external link that nothing opens, and opens every link that something does.
const KXNavigationPolicy kitPagePolicy { .systemAddressesNeedAPrefix = true, .refusesWhatNothingOpens = false, .neverOpenedPrefix = nullptr };

} // namespace

void ZBNWebViewController::decidePolicyForNavigationAction(wk::WebView&, const wk::NavigationAction& action, wk::DecisionHandler decisionHandler)
{
    updateNavigationItems();
    decisionHandler(kitPagePolicy.decide(action, m_needOpenPrefixs, m_handOffLimiter));
}

void ZBNWebViewController::decidePolicyForNavigationResponse(wk::WebView&, const wk::NavigationResponse&, wk::ResponseDecisionHandler decisionHandler)
{
    decisionHandler(wk::NavigationResponsePolicy::Allow);
}

void ZBNWebViewController::interceptRequestWithNavigationAction(const wk::NavigationAction&, wk::DecisionHandler decisionHandler)
{
    decisionHandler(wk::NavigationActionPolicy::Cancel);
}

void ZBNWebViewController::didStartProvisionalNavigation(wk::WebView&, const wk::Navigation&)
{
    m_loadFailed = false;
    didStartLoad();
    if (KXConfig::sharedInstance().isSpinLoadingType()) {
        ui::ProgressOverlay::show();
        return;
    }
    auto bar = progressView();
    bar->setHidden(false);
    bar->setTransform(ui::AffineTransform::scale(1.0, 1.5));
    if (bar->superview() == view())
        view()->bringSubviewToFront(bar);
}

// The reuse page the web view may still be showing when the page takes it is no answer to
// the page's request; a cancelled load is none either.
static bool answersRequest(wk::WebView& webView)
{
    return webView.URL() != ZBNWKCustomProtocol::reuseAddress;
}

void ZBNWebViewController::didCommitNavigation(wk::WebView& webView, const wk::Navigation&)
{
    if (m_homeLoadWaiting && answersRequest(webView))
        requestAnswered();
}

void ZBNWebViewController::didFinishNavigation(wk::WebView& webView, const wk::Navigation&)
{
    didFinishLoad();
    ui::ProgressOverlay::dismiss();
    chrome().drawSideMenusAhead();
    if (m_homeLoadWaiting && answersRequest(webView))
        requestAnswered();
}

void ZBNWebViewController::didFailProvisionalNavigation(wk::WebView&, const wk::Navigation&, const wk::Error& error)
{
    ui::ProgressOverlay::dismiss();
    if (error.code != cancelledErrorCode)
        didFailLoadWithError(error);
    if (m_homeLoadWaiting && error.code != cancelledErrorCode)
        requestAnswered();
}

void ZBNWebViewController::didFailNavigation(wk::WebView&, const wk::Navigation&, const wk::Error& error)
{
    didFailLoadWithError(error);
    if (m_homeLoadWaiting && error.code != cancelledErrorCode)
        requestAnswered();
}

void ZBNWebViewController::webViewWebContentProcessDidTerminate(wk::WebView& webView)
{
    m_terminate = true;
    webView.reload();
}

void ZBNWebViewController::didStartLoad()
{
    ui::Application::shared().setNetworkActivityIndicatorVisible(true);
    updateNavigationItems();
    if (auto observer = delegate())
        observer->webViewControllerDidStartLoad(*this);
}

void ZBNWebViewController::didFinishLoad()
{
    ui::Application::shared().setNetworkActivityIndicatorVisible(false);
    updateTitleOfWebVC();
    updateNavigationItems();
    if (auto observer = delegate())
        observer->webViewControllerDidFinishLoad(*this);
}

void ZBNWebViewController::didFailLoadWithError(const wk::Error& error)
{
    ui::Application::shared().setNetworkActivityIndicatorVisible(false);
    updateTitleOfWebVC();
    updateNavigationItems();
    if (auto observer = delegate())
        observer->didFailLoadWithError(*this, error);
    progressView()->setProgress(failedLoadProgress, true);
    m_loadFailed = true;
}

ui::ViewController* ZBNWebViewController::viewController() const
{
    if (!m_webView)
        return nullptr;
    for (auto view = m_webView->superview(); view; view = view->superview()) {
        if (auto* controller = view->viewController())
            return controller;
    }
    return nullptr;
}

const wk::ScriptPanelSet& ZBNWebViewController::scriptPanelSet()
{
    using Text = wk::ScriptPanelSet::Text;
    using Style = ui::AlertAction::Style;
    using Answer = wk::ScriptPanelSet::Answer;
    const wk::ScriptPanelSet::Button ok { "确定", Style::Default, Answer::Positive };
    const wk::ScriptPanelSet::Button cancel { "取消", Style::Cancel, Answer::Negative };
    static const wk::ScriptPanelSet set {
        .alert = { Text::None, Text::Script, { ok } },
        .confirm = { Text::None, Text::Script, { ok, cancel } },
        .prompt = { Text::None, Text::Script, { ok, cancel } },
        .defaultAsPlaceholder = true,
        .fieldTextColor = ui::Color::black(),
    };
    return set;
}

std::shared_ptr<wk::WebView> ZBNWebViewController::createWebViewWithConfiguration(wk::WebView&, const wk::WebViewConfiguration&, const wk::NavigationAction& action, const wk::WindowFeatures&)
{
    base::log("kit page: a new window for \"" + action.request.url + "\" is not opened; the kit page opens no second window");
    return nullptr;
}

// Only where a controller shows the web view, and one panel at a time: a controller that
// already presents one cannot show another.
std::shared_ptr<ui::ViewController> ZBNWebViewController::scriptPanelPresenter(wk::WebView&)
{
    auto* presenter = viewController();
    if (!presenter || !presenter->isViewLoaded() || !m_webView || !m_webView->superview())
        return nullptr;
    if (presenter->presentedViewController())
        return nullptr;
    return presenter->sharedFromThis<ui::ViewController>();
}

// The legacy page: its web view, the edge swipes, the loading display with the simulated
// progress bar, the link policy and the long-press lookup.
#include "web/KXUIWebViewController.h"

#include "config/KXConfig.h"
#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/ProgressOverlay.h"
#include "ui/ProgressView.h"
#include "ui/Runtime.h"
#include "web/KXWkWebViewController.h"

namespace {

// Whether the load may hand its address to another app: it loads the top-level document, or
// the user clicked or submitted it. A frame inside the page that navigates by itself launches
// nothing.
bool mayLeaveThePage(const wk::URLRequest& request, wk::WebViewNavigationType navigationType)
{
    const bool topLevel = request.mainDocumentURL.empty() || request.mainDocumentURL == request.url;
    return topLevel || navigationType == wk::WebViewNavigationType::LinkClicked || navigationType == wk::WebViewNavigationType::FormSubmitted;
}

// The bar's progress is a float that climbs in steps: a sum meant to read 0.95 or 1 may come
// out a hair below it.
constexpr float fullBar = 1.0f - 1e-6f;

const bool actionsRegistered = [] {
    auto isPage = [](ui::Object& object) { return dynamic_cast<KXUIWebViewController*>(&object) != nullptr; };
    ui::Runtime::registerAction("backGestureAction:", isPage, [](ui::Object& target, ui::Object* sender) {
        if (auto* recognizer = dynamic_cast<ui::GestureRecognizer*>(sender))
            dynamic_cast<KXUIWebViewController&>(target).backGestureAction(*recognizer);
    });
    ui::Runtime::registerAction("forwardGestureAction:", isPage, [](ui::Object& target, ui::Object* sender) {
        if (auto* recognizer = dynamic_cast<ui::GestureRecognizer*>(sender))
            dynamic_cast<KXUIWebViewController&>(target).forwardGestureAction(*recognizer);
    });
    ui::Runtime::registerAction("kxLeftBarItemClicked:", isPage, [](ui::Object& target, ui::Object* sender) {
        dynamic_cast<KXUIWebViewController&>(target).kxLeftBarItemClicked(sender);
    });
    return true;
}();

} // namespace

KXUIWebViewController::KXUIWebViewController() = default;

KXUIWebViewController::~KXUIWebViewController()
{
    stopProgressTimer();
}

void KXUIWebViewController::setupWebView()
{
    auto webView = wk::LegacyWebView::make(view()->bounds());
    webView->setDelegate(weakFromThis<KXUIWebViewController>());
    // From iOS 11 on its insets never adjust, whatever the status bar does.
    if (ui::Device::systemVersionAtLeast(11))
        webView->scrollView()->setContentInsetAdjustmentBehavior(ui::ScrollViewContentInsetAdjustment::Never);
    m_kxWebView = webView;
    view()->addSubview(webView);
}

void KXUIWebViewController::viewDidLoad()
{
    KXWebViewController::viewDidLoad();
    (void)actionsRegistered;

    // Edge swipes, when asked for. The external-link prefixes were worked out by the base page.
    if (KXConfig::sharedInstance().isBackForwardGestureEnabled() && m_kxWebView)
        addBackForwardGesture();
}

void KXUIWebViewController::addBackForwardGesture()
{
    m_backGesture = ui::ScreenEdgePanGestureRecognizer::make(weakFromThis(), "backGestureAction:");
    m_backGesture->setEdges(ui::ScreenEdgePanGestureRecognizer::EdgeLeft);
    m_kxWebView->addGestureRecognizer(m_backGesture);
    m_forwardGesture = ui::ScreenEdgePanGestureRecognizer::make(weakFromThis(), "forwardGestureAction:");
    m_forwardGesture->setEdges(ui::ScreenEdgePanGestureRecognizer::EdgeRight);
    m_kxWebView->addGestureRecognizer(m_forwardGesture);
}

void KXUIWebViewController::backGestureAction(ui::GestureRecognizer& recognizer)
{
    if (recognizer.state() == ui::GestureRecognizer::State::Ended && m_kxWebView && m_kxWebView->canGoBack())
        m_kxWebView->goBack();
}

void KXUIWebViewController::forwardGestureAction(ui::GestureRecognizer& recognizer)
{
    if (recognizer.state() == ui::GestureRecognizer::State::Ended && m_kxWebView && m_kxWebView->canGoForward())
        m_kxWebView->goForward();
}

void KXUIWebViewController::webViewDidStartLoad(wk::LegacyWebView&)
{
    if (KXConfig::sharedInstance().isSpinLoadingType()) {
        chrome().showLoadingAtStart();
        return;
    }
    m_webViewFinishLoad = false;
    stopProgressTimer();
    // Only the bar type has a bar; without one the simulated progress would never reach its
    // end, so no timer runs.
    if (!chrome().showLoadingAtStart())
        return;
    progressView()->setProgress(0);
    std::weak_ptr<KXUIWebViewController> weakPage = weakFromThis<KXUIWebViewController>();
    m_webViewProgressTimer = base::Timer::scheduled(progressTickInterval, true, [weakPage](base::Timer&) {
        if (auto page = weakPage.lock())
            page->progressTimerCallback();
    });
}

void KXUIWebViewController::progressTimerCallback()
{
    auto bar = progressView();
    if (!bar) {
        stopProgressTimer();
        return;
    }
    const float progress = bar->progress();
    if (!m_webViewFinishLoad) {
        const float next = progress + progressLoadingStep;
        bar->setProgress(next >= progressLoadingCeiling - 1e-6f ? progressLoadingCeiling : next);
        return;
    }
    if (progress >= fullBar) {
        bar->setHidden(true);
        stopProgressTimer();
        return;
    }
    bar->setProgress(progress + progressEndingStep);
}

void KXUIWebViewController::stopProgressTimer()
{
    if (m_webViewProgressTimer)
        m_webViewProgressTimer->invalidate();
    m_webViewProgressTimer = nullptr;
}

void KXUIWebViewController::webViewDidFinishLoad(wk::LegacyWebView& webView)
{
    m_webViewFinishLoad = true;
    if (auto bar = progressView())
        bar->setHidden(true);
    ui::ProgressOverlay::dismiss();
    chrome().updateBackItem(webView);
    chrome().drawSideMenusAhead();
    // The style element goes into every finished document; the answer is not needed, so the
    // page does not wait for it.
    if (!KXConfig::sharedInstance().isSupportLongPressCopy())
        webView.evaluateJavaScript(KXWkWebViewController::noSelectionScript());
}

void KXUIWebViewController::didFailLoadWithError(wk::LegacyWebView&, const wk::Error&)
{
    m_webViewFinishLoad = true;
    if (auto bar = progressView())
        bar->setHidden(true);
    ui::ProgressOverlay::dismiss();
    // The bar is gone with the failed load; nothing is left for the timer to move.
    stopProgressTimer();
}

bool KXUIWebViewController::shouldStartLoadWithRequest(wk::LegacyWebView& webView, const wk::URLRequest& request, wk::WebViewNavigationType navigationType)
{
    chrome().updateBackItem(webView);

    // App Store links and declared schemes go to the system when something opens them.
    const std::string& address = request.url;
    auto& application = ui::Application::shared();
    // A load the user clicked or submitted is the user's own; any other hand-off is rationed.
    const bool clicked = navigationType == wk::WebViewNavigationType::LinkClicked || navigationType == wk::WebViewNavigationType::FormSubmitted;
    // The web view hands phone, mail and message addresses to the system itself once it may load
    // them: a refused one is not loaded, and so not handed over.
    if (mayLeaveThePage(request, navigationType) && wk::LegacyWebView::isSystemAddress(address))
        return m_handOffLimiter.allows(address, clicked);
    if (mayLeaveThePage(request, navigationType) && KXPageChrome::externalPrefixOf(address, m_needOpenPrefixs) && application.canOpenURL(address)
        && m_handOffLimiter.allows(address, clicked))
        application.openURL(address);
    // The web view goes on with the load, also after the system was asked to open it.
    return true;
}

void KXUIWebViewController::longPressed(ui::GestureRecognizer& recognizer)
{
    chrome().lookUpImageSynchronously(recognizer);
}

void KXUIWebViewController::kxLeftBarItemClicked(ui::Object*)
{
    if (m_kxWebView && m_kxWebView->canGoBack())
        m_kxWebView->goBack();
}

// The legacy page: its web view, the edge swipes, the loading display with the simulated
// progress bar, the link policy and the long-press lookup.
#include "web/KXUIWebViewController.h"

#include "app/KXConfig.h"
#include "base/Log.h"
#include "ui/Application.h"
#include "ui/BarButtonItem.h"
#include "ui/Device.h"
#include "ui/Image.h"
#include "ui/ImageFetch.h"
#include "ui/ProgressOverlay.h"
#include "ui/ProgressView.h"
#include "ui/Runtime.h"
#include "web/KXWkWebViewController.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

namespace {

bool hasPrefixIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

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

wk::LegacyWebView* KXUIWebViewController::legacyWebView() const
{
    return static_cast<wk::LegacyWebView*>(m_kxWebView.get());
}

void KXUIWebViewController::setupWebView()
{
    // 1.
    auto webView = wk::LegacyWebView::make(view()->bounds());
    webView->setDelegate(weakFromThis<KXUIWebViewController>());
    // 2.
    if (ui::Device::systemVersionAtLeast(11))
        webView->scrollView()->setContentInsetAdjustmentBehavior(ui::ScrollViewContentInsetAdjustment::Never);
    // 3.
    m_kxWebView = webView;
    view()->addSubview(webView);
}

void KXUIWebViewController::viewDidLoad()
{
    KXWebViewController::viewDidLoad();
    (void)actionsRegistered;

    // 1.
    if (KXConfig::sharedInstance().isBackForwardGestureEnabled() && m_kxWebView)
        addBackForwardGesture();
    // 2.
    m_needOpenPrefixs = makeNeedOpenPrefixs();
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
        ui::ProgressOverlay::show();
        return;
    }
    m_webViewFinishLoad = false;
    stopProgressTimer();
    // Only the bar type has a bar; without one the simulated progress would never reach its
    // end, so no timer runs.
    if (!m_progressView)
        return;
    m_progressView->setHidden(false);
    m_progressView->setTransform(ui::AffineTransform::scale(1.0, 1.5));
    view()->bringSubviewToFront(m_progressView);
    m_progressView->setProgress(0);
    std::weak_ptr<KXUIWebViewController> weakPage = weakFromThis<KXUIWebViewController>();
    m_webViewProgressTimer = base::Timer::scheduled(progressTickInterval, true, [weakPage](base::Timer&) {
        if (auto page = weakPage.lock())
            page->progressTimerCallback();
    });
}

void KXUIWebViewController::progressTimerCallback()
{
    if (!m_progressView) {
        stopProgressTimer();
        return;
    }
    const float progress = m_progressView->progress();
    if (!m_webViewFinishLoad) {
        const float next = progress + progressLoadingStep;
        m_progressView->setProgress(next >= progressLoadingCeiling - 1e-6f ? progressLoadingCeiling : next);
        return;
    }
    if (progress >= fullBar) {
        m_progressView->setHidden(true);
        stopProgressTimer();
        return;
    }
    m_progressView->setProgress(progress + progressEndingStep);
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
    if (m_progressView)
        m_progressView->setHidden(true);
    ui::ProgressOverlay::dismiss();
    if (auto backItem = kxLeftBarItem())
        backItem->setEnabled(webView.canGoBack());
    // The style element goes into every finished document; the answer is not needed, so the
    // page does not wait for it.
    if (!KXConfig::sharedInstance().isSupportLongPressCopy())
        webView.evaluateJavaScript(KXWkWebViewController::noSelectionScript());
}

void KXUIWebViewController::didFailLoadWithError(wk::LegacyWebView&, const wk::Error&)
{
    m_webViewFinishLoad = true;
    if (m_progressView)
        m_progressView->setHidden(true);
    ui::ProgressOverlay::dismiss();
    // The bar is gone with the failed load; nothing is left for the timer to move.
    stopProgressTimer();
}

bool KXUIWebViewController::shouldStartLoadWithRequest(wk::LegacyWebView& webView, const wk::URLRequest& request, wk::WebViewNavigationType navigationType)
{
    // 1.
    if (auto backItem = kxLeftBarItem())
        backItem->setEnabled(webView.canGoBack());

    // 2.
    const std::string& address = request.url;
    if (mayLeaveThePage(request, navigationType)) {
        auto& application = ui::Application::shared();
        for (const auto& prefix : m_needOpenPrefixs) {
            if (hasPrefixIgnoringCase(address, prefix) && application.canOpenURL(address)) {
                bool clicked = navigationType == wk::WebViewNavigationType::LinkClicked || navigationType == wk::WebViewNavigationType::FormSubmitted;
                if (m_handOffLimiter.allows(address, clicked))
                    application.openURL(address);
                break;
            }
        }
    }
    // 3. The web view goes on with the load, also after the system was asked to open it.
    return true;
}

void KXUIWebViewController::longPressed(ui::GestureRecognizer& recognizer)
{
    if (recognizer.state() != ui::GestureRecognizer::State::Began || !m_kxWebView)
        return;

    // 1. The page places elements in CSS pixels: the point in the view, divided by the zoom.
    const ui::Point inView = recognizer.locationInView(m_kxWebView.get());
    const double zoom = m_kxWebView->pageZoom();
    // 2.
    char script[160];
    std::snprintf(script, sizeof script, "document.elementFromPoint(%f, %f).src", inView.x / zoom, inView.y / zoom);
    const std::string address = legacyWebView()->stringByEvaluatingJavaScriptFromString(script);
    // 4.
    if (address.empty())
        return;
    // 3. The address comes from the page: only network and data: addresses are read, bounded in
    // time, bytes and pixels. An address that makes no image offers nothing.
    base::log("image url：" + address);
    auto fetched = ui::ImageFetch::fetch(address);
    if (!fetched.image) {
        base::log("image not read: " + fetched.message);
        return;
    }
    showImageOptionsWithUrl(address, fetched.image);
}

void KXUIWebViewController::kxLeftBarItemClicked(ui::Object*)
{
    if (m_kxWebView && m_kxWebView->canGoBack())
        m_kxWebView->goBack();
}

std::string KXUIWebViewController::webViewCurrentURL()
{
    return m_kxWebView ? m_kxWebView->URL() : std::string();
}

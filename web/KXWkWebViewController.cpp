// The WebKit-style page: its web view and configuration, the status bar on each appearance and
// the loading display by the configured loading type (both through its chrome), and the
// asynchronous image lookup of a long press.
#include "web/KXWkWebViewController.h"

#include "config/KXConfig.h"
#include "base/Log.h"
#include "base/UserDefaults.h"
#include "ui/Device.h"
#include "ui/ProgressOverlay.h"
#include "ui/ProgressView.h"

#include <cstdio>

namespace {

std::string format(const char* pattern, double a)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, a);
    return buffer;
}

// After the base page's steps of each appearance, this page sets its status bar.
KXPageChrome::Differences wkPageDifferences()
{
    KXPageChrome::Differences differences;
    differences.appliesStatusBarOnAppearance = true;
    return differences;
}

} // namespace

KXWkWebViewController::KXWkWebViewController()
    : KXWebViewController(wkPageDifferences())
    , wk::ScriptPanels(scriptPanelSet())
{
}

KXWkWebViewController::~KXWkWebViewController()
{
    if (m_kxWebView && m_progressObservation)
        m_kxWebView->removeObserver(m_progressObservation);
}

const std::string& KXWkWebViewController::noSelectionScript()
{
    static const std::string script = "var style = document.createElement('style');         style.type = 'text/css';         style.innerText = '*:not(input):not(textarea) { -webkit-user-select: none; -webkit-touch-callout: none; }';         var head = document.getElementsByTagName('head')[0];        head.appendChild(style);";
    return script;
}

void KXWkWebViewController::setupWebView()
{
    auto& config = KXConfig::sharedInstance();

    // Inline and picture-in-picture media.
    wk::WebViewConfiguration configuration;
    configuration.allowsInlineMediaPlayback = true;
    if (ui::Device::systemVersionAtLeast(9))
        configuration.allowsPictureInPictureMediaPlayback = true;

    // No text selection unless long-press copy is on.
    if (!config.isSupportLongPressCopy()) {
        auto contentController = wk::UserContentController::make();
        contentController->addUserScript({ noSelectionScript(), wk::UserScript::InjectionTime::AtDocumentEnd, true });
        configuration.userContentController = contentController;
    }

    // The web view and its delegates.
    auto webView = wk::WebView::make({}, configuration);
    m_kxWebView = webView;
    webView->setNavigationDelegate(weakFromThis<KXWkWebViewController>());
    webView->setUIDelegate(weakFromThis<KXWkWebViewController>());

    // A page that may not be scaled bounces only vertically.
    if (!config.webViewScaleEnabled()) {
        auto scrollView = webView->scrollView();
        scrollView->setAlwaysBounceVertical(true);
        scrollView->setShowsHorizontalScrollIndicator(false);
        scrollView->setBouncesZoom(false);
    }

    // Subviews follow the web view's size.
    webView->setAutoresizesSubviews(true);

    // The composed user agent.
    if (ui::Device::systemVersionAtLeast(9)) {
        if (auto agent = base::json::string(base::UserDefaults::standardUserDefaults().objectForKey("CustomUserAgent")))
            webView->setCustomUserAgent(*agent);
    }

    // Into the page's view, at its full size.
    webView->setAutoresizingMask(ui::View::FlexibleWidth | ui::View::FlexibleHeight);
    view()->addSubview(webView);
}

void KXWkWebViewController::viewDidLoad()
{
    KXWebViewController::viewDidLoad();
    if (!m_kxWebView)
        return;

    // Load-progress observer.
    std::weak_ptr<KXWkWebViewController> weakPage = weakFromThis<KXWkWebViewController>();
    m_progressObservation = m_kxWebView->addObserver("estimatedProgress", [weakPage](const std::string& keyPath, const base::Json& value) {
        if (auto page = weakPage.lock())
            page->observeValueForKeyPath(keyPath, value);
    });

    // Back and forward swipes.
    m_kxWebView->setAllowsBackForwardNavigationGestures(KXConfig::sharedInstance().isBackForwardGestureEnabled());
}

void KXWkWebViewController::observeValueForKeyPath(const std::string& keyPath, const base::Json&)
{
    if (keyPath != "estimatedProgress" || !m_kxWebView)
        return;

    const double estimated = m_kxWebView->estimatedProgress();
    auto bar = progressView();
    if (bar)
        bar->setProgress(static_cast<float>(estimated), false);
    base::log(format("loading pr======%f", estimated));

    // Hide when done: the bar shrinks after a moment and goes away once the shrink has ended.
    if (!bar || bar->progress() != 1.0f)
        return;
    std::weak_ptr<ui::ProgressView> weakBar = bar;
    ui::View::animateWithDuration(
        0.25, 0.3, ui::AnimationOptionCurveEaseOut, [weakBar] {
        if (auto bar = weakBar.lock())
            bar->setTransform(ui::AffineTransform::scale(1.0, 1.4)); }, [weakBar](bool) {
        if (auto bar = weakBar.lock())
            bar->setHidden(true); });
}

void KXWkWebViewController::didStartProvisionalNavigation(wk::WebView&, const wk::Navigation&)
{
    chrome().showLoadingAtStart();
}

void KXWkWebViewController::didFinishNavigation(wk::WebView& webView, const wk::Navigation&)
{
    ui::ProgressOverlay::dismiss();
    chrome().updateBackItem(webView);
    chrome().drawSideMenusAhead();
}

void KXWkWebViewController::didFailProvisionalNavigation(wk::WebView&, const wk::Navigation&, const wk::Error&)
{
    if (auto bar = progressView(); bar && !KXConfig::sharedInstance().isSpinLoadingType())
        bar->setHidden(true);
    ui::ProgressOverlay::dismiss();
}

void KXWkWebViewController::didFailNavigation(wk::WebView&, const wk::Navigation&, const wk::Error&)
{
    // A load that fails after it was committed would otherwise leave the spinner up for good.
    ui::ProgressOverlay::dismiss();
}

void KXWkWebViewController::longPressed(ui::GestureRecognizer& recognizer)
{
    chrome().lookUpImageAsynchronously(recognizer);
}

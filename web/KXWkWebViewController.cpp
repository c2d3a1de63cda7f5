// The WebKit-style page: its web view and configuration, the status bar on each appearance,
// the loading display by the configured loading type, and the image lookup of a long press.
#include "web/KXWkWebViewController.h"

#include "app/HexColor.h"
#include "app/KXConfig.h"
#include "base/Bundle.h"
#include "base/Log.h"
#include "base/UserDefaults.h"
#include "ui/Application.h"
#include "ui/BarButtonItem.h"
#include "ui/Device.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageFetch.h"
#include "ui/ProgressOverlay.h"
#include "ui/ProgressView.h"

#include <cstdio>
#include <string_view>

namespace {

std::string format(const char* pattern, double a)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, a);
    return buffer;
}

std::string format(const char* pattern, double a, double b)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, pattern, a, b);
    return buffer;
}

} // namespace

KXWkWebViewController::KXWkWebViewController() = default;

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

    // External-link prefixes.
    m_needOpenPrefixs = makeNeedOpenPrefixs();
}

void KXWkWebViewController::viewWillAppear(bool animated)
{
    KXWebViewController::viewWillAppear(animated);
    auto& config = KXConfig::sharedInstance();
    auto& application = ui::Application::shared();

    // Status-bar style.
    application.setStatusBarStyle(config.statusBarTextColorMode() ? ui::StatusBarStyle::Default : ui::StatusBarStyle::LightContent);

    if (config.supportFullScreen()) {
        // Full screen: no status bar.
        application.setStatusBarHidden(true);
    } else {
        // A status bar, in the configured colour unless the page extends under it.
        application.setStatusBarHidden(false);
        if (!config.isSupportStatusBarBackgroundExtend()) {
            setStatusBarBackgroundColor(HexColor(config.statusBarColor()));
            return;
        }
    }

    // The page reaches under the status bar: no inset adjustment.
    if (ui::Device::systemVersionAtLeast(11)) {
        if (m_kxWebView)
            m_kxWebView->scrollView()->setContentInsetAdjustmentBehavior(ui::ScrollViewContentInsetAdjustment::Never);
    } else
        setEdgesForExtendedLayout(0);
}

void KXWkWebViewController::setStatusBarBackgroundColor(const ui::Color& color)
{
    // The window draws its own status-bar strip; its background is the application's.
    ui::Application::shared().setStatusBarBackgroundColor(color);
}

void KXWkWebViewController::observeValueForKeyPath(const std::string& keyPath, const base::Json&)
{
    // Only the load progress.
    if (keyPath != "estimatedProgress" || !m_kxWebView)
        return;

    const double estimated = m_kxWebView->estimatedProgress();
    // Progress bar.
    if (m_progressView)
        m_progressView->setProgress(static_cast<float>(estimated), false);
    // Log line.
    base::log(format("loading pr======%f", estimated));

    // Hide when done: the bar shrinks after a moment and goes away once the shrink has ended.
    if (!m_progressView || m_progressView->progress() != 1.0f)
        return;
    std::weak_ptr<KXWkWebViewController> weakPage = weakFromThis<KXWkWebViewController>();
    ui::View::animateWithDuration(
        0.25, 0.3, ui::AnimationOptionCurveEaseOut, [weakPage] {
        if (auto page = weakPage.lock(); page && page->m_progressView)
            page->m_progressView->setTransform(ui::AffineTransform::scale(1.0, 1.4)); }, [weakPage](bool) {
        if (auto page = weakPage.lock(); page && page->m_progressView)
            page->m_progressView->setHidden(true); });
}

void KXWkWebViewController::didStartProvisionalNavigation(wk::WebView&, const wk::Navigation&)
{
    if (KXConfig::sharedInstance().isSpinLoadingType()) {
        ui::ProgressOverlay::show();
        return;
    }
    // Any other type shows the bar, which exists only for the bar type.
    if (m_progressView) {
        m_progressView->setHidden(false);
        m_progressView->setTransform(ui::AffineTransform::scale(1.0, 1.5));
        view()->bringSubviewToFront(m_progressView);
    }
}

void KXWkWebViewController::didFinishNavigation(wk::WebView& webView, const wk::Navigation&)
{
    ui::ProgressOverlay::dismiss();
    kxLeftBarItem()->setEnabled(webView.canGoBack());
}

void KXWkWebViewController::didFailProvisionalNavigation(wk::WebView&, const wk::Navigation&, const wk::Error&)
{
    if (!KXConfig::sharedInstance().isSpinLoadingType() && m_progressView)
        m_progressView->setHidden(true);
    ui::ProgressOverlay::dismiss();
}

void KXWkWebViewController::didFailNavigation(wk::WebView&, const wk::Navigation&, const wk::Error&)
{
    // A load that fails after it was committed would otherwise leave the spinner up for good.
    ui::ProgressOverlay::dismiss();
}

void KXWkWebViewController::longPressed(ui::GestureRecognizer& recognizer)
{
    if (recognizer.state() != ui::GestureRecognizer::State::Began || !m_kxWebView)
        return;

    // Touch point. The page places elements in CSS pixels: the point in the view, divided by
    // the zoom.
    const ui::Point inView = recognizer.locationInView(m_kxWebView.get());
    const double zoom = m_kxWebView->pageZoom();
    const ui::Point touch { inView.x / zoom, inView.y / zoom };
    // Ask the page for the element's source.
    std::weak_ptr<KXWkWebViewController> weakPage = weakFromThis<KXWkWebViewController>();
    m_kxWebView->evaluateJavaScript(format("document.elementFromPoint(%f, %f).src", touch.x, touch.y),
        [weakPage](const std::optional<base::Json>& result, const std::optional<wk::Error>& error) {
            // Only a non-empty text names an image.
            if (error || !result || !result->is_string() || result->get<std::string>().empty())
                return;
            auto page = weakPage.lock();
            if (!page)
                return;
            // Read the image and offer the options.
            const std::string address = result->get<std::string>();
            base::log("image url：" + address);
            // The image is read at once, as the page's own lookup does. The address comes from
            // the page: only network and data: addresses are read, and the read is bounded in
            // time, bytes and pixels.
            auto fetched = ui::ImageFetch::fetch(address);
            if (!fetched.image) {
                base::log("image not read: " + fetched.message);
                return;
            }
            // The options are about an image; an address without one offers nothing.
            page->showImageOptionsWithUrl(address, fetched.image);
        });
}

std::string KXWkWebViewController::webViewCurrentURL()
{
    return m_kxWebView ? m_kxWebView->URL() : std::string();
}

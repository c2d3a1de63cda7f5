#include "web/KXWkWebViewController.h"

#include "base/UserDefaults.h"
#include "ui/Device.h"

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

void KXWkWebViewController::viewDidLoad() { KXWebViewController::viewDidLoad(); }
void KXWkWebViewController::viewWillAppear(bool animated) { KXWebViewController::viewWillAppear(animated); }
void KXWkWebViewController::setStatusBarBackgroundColor(const ui::Color&) { }
void KXWkWebViewController::observeValueForKeyPath(const std::string&, const base::Json&) { }
void KXWkWebViewController::longPressed(ui::GestureRecognizer&) { }
std::string KXWkWebViewController::webViewCurrentURL() { return m_kxWebView ? m_kxWebView->URL() : std::string(); }
void KXWkWebViewController::didStartProvisionalNavigation(wk::WebView&, const wk::Navigation&) { }
void KXWkWebViewController::didFinishNavigation(wk::WebView&, const wk::Navigation&) { }
void KXWkWebViewController::didFailProvisionalNavigation(wk::WebView&, const wk::Navigation&, const wk::Error&) { }

void KXWkWebViewController::setupWebView()
{
    wk::WebViewConfiguration configuration;
    configuration.allowsInlineMediaPlayback = true;
    auto webView = wk::WebView::make({}, configuration);
    if (ui::Device::systemVersionAtLeast(9)) {
        auto agent = base::UserDefaults::standardUserDefaults().objectForKey("CustomUserAgent");
        if (agent.is_string())
            webView->setCustomUserAgent(agent.get<std::string>());
    }
    webView->setAutoresizingMask(ui::View::FlexibleWidth | ui::View::FlexibleHeight);
    m_kxWebView = webView;
    view()->addSubview(webView);
}

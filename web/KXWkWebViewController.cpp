#include "web/KXWkWebViewController.h"

#include "base/UserDefaults.h"
#include "ui/Device.h"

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

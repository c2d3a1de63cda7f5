#include "web/KXWebViewController.h"

#include "app/KXConfig.h"

void KXWebViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    auto& config = KXConfig::sharedInstance();
    setTitle(config.titleBarText().is_string() ? config.titleBarText().get<std::string>() : base::json::stringOr(config.appName()));
    setupWebView();
    if (m_kxWebView) {
        m_kxWebView->setFrame(view()->bounds());
        m_kxWebView->loadRequest(wk::URLRequest::withURL(base::json::stringOr(config.webViewURLString())));
    }
}

#include "web/KXSafariViewController.h"

#include "app/KXConfig.h"

KXSafariViewController::KXSafariViewController(std::string url)
    : m_url(std::move(url))
{
}

void KXSafariViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    auto& config = KXConfig::sharedInstance();
    setTitle(config.pageTitle());
    m_webView = wk::WebView::make(view()->bounds());
    m_webView->setAutoresizingMask(ui::View::FlexibleWidth | ui::View::FlexibleHeight);
    view()->addSubview(m_webView);
    m_webView->loadRequest(wk::URLRequest::withURL(m_url));
}

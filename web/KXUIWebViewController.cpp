#include "web/KXUIWebViewController.h"

void KXUIWebViewController::setupWebView()
{
    auto webView = wk::LegacyWebView::make({});
    webView->setAutoresizingMask(ui::View::FlexibleWidth | ui::View::FlexibleHeight);
    m_kxWebView = webView;
    view()->addSubview(webView);
}

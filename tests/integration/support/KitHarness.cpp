#include "KitHarness.h"

#include "GtkTestLoop.h"
#include "gtk/GtkWindowHost.h"
#include "ui/Device.h"
#include "web/kit/WKWebView+ExternalNavigationDelegates.h"
#include "web/kit/ZBNWKCustomProtocol.h"
#include "web/kit/ZBNWKWebViewPool.h"

namespace testsupport {

std::shared_ptr<KitHarnessPage> KitHarnessPage::open(const std::string& address)
{
    return show(wk::URLRequest::withURL(address));
}

std::shared_ptr<KitHarnessPage> KitHarnessPage::openPost(const std::string& address, const std::string& body)
{
    auto post = wk::URLRequest::withURL(address);
    post.HTTPMethod = "POST";
    post.HTTPBody = std::vector<std::uint8_t>(body.begin(), body.end());
    auto written = ZBNWKCustomProtocol::postSchemeRequestForRequest(post);
    return written ? show(*written) : nullptr;
}

std::shared_ptr<KitHarnessPage> KitHarnessPage::show(wk::URLRequest request)
{
    ZBNWKWebView::zbn_registerProtocolWithHTTP(false, { "post", "kwebkit" }, wk::URLProtocol::Class::of<ZBNWKCustomProtocol>("ZBNWKCustomProtocol"));
    auto page = std::make_shared<KitHarnessPage>();
    page->m_request = std::move(request);
    page->m_window = ui::Window::make(ui::Screen::mainBounds());
    page->m_window->setRootViewController(page);
    page->m_window->makeKeyAndVisible();
    runUntil([] {
        auto* host = dynamic_cast<gtkbackend::GtkWindowHost*>(ui::WindowHost::current());
        return !host || host->isSettled();
    });
    return page;
}

void KitHarnessPage::viewDidLoad()
{
    m_webView = ZBNWKWebViewPool::sharedInstance().getReusedWebViewForHolder(shared_from_this());
    WKWebView_ExternalNavigationDelegates::useExternalNavigationDelegate(*m_webView);
    WKWebView_ExternalNavigationDelegates::setMainNavigationDelegate(*m_webView, std::dynamic_pointer_cast<wk::NavigationDelegate>(shared_from_this()));
    m_webView->setFrame(view()->bounds());
    m_webView->setAutoresizingMask(ui::View::FlexibleWidth | ui::View::FlexibleHeight);
    view()->addSubview(m_webView);
    m_webView->zbn_loadRequest(m_request);
}

void KitHarnessPage::close()
{
    if (!m_webView)
        return;
    m_webView->removeFromSuperview();
    ZBNWKWebViewPool::sharedInstance().recycleReusedWebView(m_webView);
    m_webView = nullptr;
    if (m_window) {
        m_window->setRootViewController(nullptr);
        m_window = nullptr;
    }
}

bool KitHarnessPage::waitForLoads(int count, double timeoutSeconds)
{
    return runUntil([&] { return m_finished + m_failed >= count; }, timeoutSeconds);
}

std::optional<base::Json> KitHarnessPage::evaluate(const std::string& script)
{
    auto state = std::make_shared<std::pair<bool, std::optional<base::Json>>>();
    m_webView->evaluateJavaScript(script, [state](const std::optional<base::Json>& result, const std::optional<wk::Error>&) {
        state->first = true;
        state->second = result;
    });
    runUntil([&] { return state->first; });
    return state->second;
}

} // namespace testsupport

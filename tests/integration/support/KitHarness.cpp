/*
 * The openers make the harness configuration (plus any extra keys) the shared KXConfig, then build
 * a kit page controller. `show` clears the stored real address, registers the harness as an
 * external navigation delegate of the page's web view, and roots the page in a navigation
 * controller in a screen-sized window. It then turns the loop until the GTK window host settles.
 * The delegate callbacks feed the load counters that `waitForLoads` polls. `close`, also run by
 * the destructor, drops the window and page and clears the shared configuration.
 */
#include "KitHarness.h"

#include "GtkTestLoop.h"
#include "config/KXConfig.h"
#include "base/UserDefaults.h"
#include "gtk/GtkWindowHost.h"
#include "ui/Device.h"
#include "web/kit/WKWebView+ExternalNavigationDelegates.h"

namespace testsupport {

base::Json KitHarnessPage::configuration()
{
    // The real home address would come from a port nothing listens on, and none is stored: the
    // page stays on its own request.
    return { { "url", "http://127.0.0.1:9/home" }, { "isLoadRealAddressByUrl", true }, { "loadingAnimationType", 1 } };
}

std::shared_ptr<KitHarnessPage> KitHarnessPage::open(const std::string& address, const base::Json& moreKeys)
{
    auto keys = configuration();
    // The extra keys are merged into the defaults before the configuration becomes shared and the
    // controller is made.
    keys.update(moreKeys);
    KXConfig::setSharedInstance(KXConfig::fromObject(keys));
    return show(ZBNWebViewController::initWithURLString(address));
}

std::shared_ptr<KitHarnessPage> KitHarnessPage::openWithCookies(const std::string& address, const base::Json& cookies)
{
    KXConfig::setSharedInstance(KXConfig::fromObject(configuration()));
    return show(ZBNWebViewController::initWithURL(address, cookies));
}

std::shared_ptr<KitHarnessPage> KitHarnessPage::openPost(const std::string& address, const std::string& body)
{
    KXConfig::setSharedInstance(KXConfig::fromObject(configuration()));
    auto post = wk::URLRequest::withURL(address);
    post.HTTPMethod = "POST";
    post.HTTPBody = std::vector<std::uint8_t>(body.begin(), body.end());
    return show(ZBNWebViewController::initWithURLRequest(post));
}

std::shared_ptr<KitHarnessPage> KitHarnessPage::show(std::shared_ptr<ZBNWebViewController> page)
{
    // Keeps any real address stored by an earlier page from being used.
    base::UserDefaults::standardUserDefaults().removeObjectForKey("KXRealURL");
    auto harness = std::make_shared<KitHarnessPage>();
    harness->m_page = page;
    harness->m_webView = page->webView();
    // The harness registers itself, so every navigation event of the web view reaches the counters
    // below.
    WKWebView_ExternalNavigationDelegates::addExternalNavigationDelegate(*harness->m_webView, harness);
    harness->m_navigation = ui::NavigationController::make(page);
    harness->m_window = ui::Window::make(ui::Screen::mainBounds());
    harness->m_window->setRootViewController(harness->m_navigation);
    harness->m_window->makeKeyAndVisible();
    // Waits for the GTK window host to settle; with no host, or a host of another kind, there is
    // nothing to wait for.
    runUntil([] {
        auto* host = dynamic_cast<gtkbackend::GtkWindowHost*>(ui::WindowHost::current());
        return !host || host->isSettled();
    });
    return harness;
}

KitHarnessPage::~KitHarnessPage()
{
    close();
}

void KitHarnessPage::close()
{
    // `m_page` is null after the first close, so the destructor after an explicit close does
    // nothing.
    if (!m_page)
        return;
    // The root controller is taken off the window before the references go.
    if (m_window)
        m_window->setRootViewController(nullptr);
    m_window = nullptr;
    m_navigation = nullptr;
    m_page = nullptr;
    m_webView = nullptr;
    // The next page starts from its own configuration, not this one.
    KXConfig::setSharedInstance(std::nullopt);
}

bool KitHarnessPage::waitForLoads(int count, double timeoutSeconds)
{
    // The counters only grow over the harness's life, so a second load is awaited with a count of
    // 2.
    return runUntil([&] { return m_finished + m_failed >= count; }, timeoutSeconds);
}

std::optional<base::Json> KitHarnessPage::evaluate(const std::string& script)
{
    // The flag and result live in a shared block held by the callback, so a callback that comes
    // after a timed-out wait still writes to live memory.
    auto state = std::make_shared<std::pair<bool, std::optional<base::Json>>>();
    m_webView->evaluateJavaScript(script, [state](const std::optional<base::Json>& result, const std::optional<wk::Error>&) {
        state->first = true;
        state->second = result;
    });
    runUntil([&] { return state->first; });
    // Empty when the script failed or no result came within the wait.
    return state->second;
}

} // namespace testsupport

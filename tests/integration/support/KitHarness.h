#pragma once

// A kit page in the real window, for the kit's tests: the kit page controller itself, made for
// an address (or a POST), the root of a navigation controller in a window of the screen's size.
// Its configuration keeps it on its own request: the home address is looked up through an
// address nothing answers, so no home load takes the request's place. Every navigation event of
// its web view is counted as well; closing the page gives the web view back.
//
//     auto page = testsupport::KitHarnessPage::open(server.url("/page"));
//     ASSERT_TRUE(page->waitForLoads(1));
//     page->close();
#include "ui/NavigationController.h"
#include "ui/Window.h"
#include "web/kit/ZBNWKWebView.h"
#include "web/kit/ZBNWebViewController.h"
#include "wk/WebView.h"

#include <memory>
#include <optional>
#include <string>

namespace testsupport {

class KitHarnessPage final : public wk::NavigationDelegate {
public:
    // Shows a new kit page for the address in a window of the screen's size; further keys join
    // the harness's configuration.
    static std::shared_ptr<KitHarnessPage> open(const std::string& address, const base::Json& moreKeys = base::Json::object());
    // The same with cookies (name to value) sent with the first request.
    static std::shared_ptr<KitHarnessPage> openWithCookies(const std::string& address, const base::Json& cookies);
    // The same with a POST of the body to the address.
    static std::shared_ptr<KitHarnessPage> openPost(const std::string& address, const std::string& body);
    ~KitHarnessPage() override;

    // Takes the window down; the page goes and gives its web view back to the pool.
    void close();

    const std::shared_ptr<ZBNWebViewController>& page() const { return m_page; }
    const std::shared_ptr<ZBNWKWebView>& webView() const { return m_webView; }
    // Turns the main loop until this many loads have ended (finished or failed).
    bool waitForLoads(int count, double timeoutSeconds = 20);
    int finishedLoads() const { return m_finished; }
    int failedLoads() const { return m_failed; }

    // Runs a script in the page and waits for its result.
    std::optional<base::Json> evaluate(const std::string& script);

    // ^wk::NavigationDelegate
    void didFinishNavigation(wk::WebView&, const wk::Navigation&) override { ++m_finished; }
    void didFailProvisionalNavigation(wk::WebView&, const wk::Navigation&, const wk::Error& error) override
    {
        // The reuse page the pool began for the previous holder, stopped by this page's own
        // first load: no load of this page.
        if (error.cancelled && error.failingURL == "kwebkit://reuse-webView")
            return;
        ++m_failed;
        m_lastError = error.description;
        m_lastErrorCode = error.code;
    }
    void didFailNavigation(wk::WebView&, const wk::Navigation&, const wk::Error& error) override
    {
        ++m_failed;
        m_lastError = error.description;
        m_lastErrorCode = error.code;
    }
    // The description and the code of the last failed load.
    const std::string& lastError() const { return m_lastError; }
    int lastErrorCode() const { return m_lastErrorCode; }

    // The configuration the harness gives its pages.
    static base::Json configuration();

private:
    static std::shared_ptr<KitHarnessPage> show(std::shared_ptr<ZBNWebViewController>);

    std::shared_ptr<ZBNWebViewController> m_page;
    std::shared_ptr<ui::NavigationController> m_navigation;
    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<ZBNWKWebView> m_webView;
    int m_finished { 0 };
    int m_failed { 0 };
    std::string m_lastError;
    int m_lastErrorCode { 0 };
};

} // namespace testsupport

#pragma once

// A test-only page that shows a kit web view in the real window, as the kit page controller
// will: it takes the web view from the pool for itself, follows its navigation as the main
// delegate, fills its view with it and loads an address (or a POST); closing gives the web
// view back.
//
//     auto page = testsupport::KitHarnessPage::open(server.url("/page"));
//     ASSERT_TRUE(page->waitForLoads(1));
//     page->close();
#include "ui/ViewController.h"
#include "ui/Window.h"
#include "web/kit/ZBNWKWebView.h"
#include "wk/WebView.h"

#include <memory>
#include <optional>
#include <string>

namespace testsupport {

class KitHarnessPage final : public ui::ViewController, public wk::NavigationDelegate {
public:
    // Routes the kit's schemes to its protocol (once), then shows a new page in a window of
    // the screen's size and loads the address there.
    static std::shared_ptr<KitHarnessPage> open(const std::string& address);
    // The same with a POST of the body to the address.
    static std::shared_ptr<KitHarnessPage> openPost(const std::string& address, const std::string& body);

    void viewDidLoad() override;
    // Gives the web view back to the pool and takes the window down.
    void close();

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
        ++m_failed;
        m_lastError = error.description;
    }
    void didFailNavigation(wk::WebView&, const wk::Navigation&, const wk::Error& error) override
    {
        ++m_failed;
        m_lastError = error.description;
    }
    // The description of the last failed load.
    const std::string& lastError() const { return m_lastError; }

private:
    static std::shared_ptr<KitHarnessPage> show(wk::URLRequest);

    wk::URLRequest m_request;
    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<ZBNWKWebView> m_webView;
    int m_finished { 0 };
    int m_failed { 0 };
    std::string m_lastError;
};

} // namespace testsupport

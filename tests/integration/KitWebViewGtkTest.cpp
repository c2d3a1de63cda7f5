// The web-view kit on WebKitGTK, in process, against a local HTTP server: the website-data wipe
// and the history clear as the real engine does them.
#include "base/Log.h"
#include "base/RunLoop.h"
#include "support/GtkTestLoop.h"
#include "support/LocalHttpServer.h"
#include "web/kit/WKWebView+ClearWebCache.h"
#include "wk/WebView.h"

#include <gtest/gtest.h>

namespace {

using testsupport::HttpResponse;
using testsupport::LocalHttpServer;
using testsupport::runUntil;

// Counts the ends of loads, so a test can wait for the next one.
struct LoadWatcher : wk::NavigationDelegate {
    int finished { 0 };
    int failed { 0 };
    void didFinishNavigation(wk::WebView&, const wk::Navigation&) override { ++finished; }
    void didFailProvisionalNavigation(wk::WebView&, const wk::Navigation&, const wk::Error&) override { ++failed; }
    void didFailNavigation(wk::WebView&, const wk::Navigation&, const wk::Error&) override { ++failed; }
    int ends() const { return finished + failed; }
};

class KitGtk : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(testsupport::installGtkBackend()) << "no display"; }

    void SetUp() override
    {
        m_previousSink = base::setLogSink([this](const std::string& line) { logged.push_back(line); });
    }
    void TearDown() override { base::setLogSink(m_previousSink); }

    std::shared_ptr<wk::WebView> makeView()
    {
        auto view = wk::WebView::make({ 0, 0, 400, 300 });
        view->setNavigationDelegate(watcher);
        return view;
    }

    bool waitForLoad(const std::function<void()>& start)
    {
        int ends = watcher->ends();
        start();
        return runUntil([&] { return watcher->ends() > ends; });
    }

    std::optional<base::Json> evaluate(wk::WebView& view, const std::string& script)
    {
        bool done = false;
        std::optional<base::Json> value;
        view.evaluateJavaScript(script, [&](const std::optional<base::Json>& result, const std::optional<wk::Error>&) {
            value = result;
            done = true;
        });
        runUntil([&] { return done; });
        return value;
    }

    bool wasLogged(const std::string& line) const { return std::find(logged.begin(), logged.end(), line) != logged.end(); }

    LocalHttpServer server;
    std::shared_ptr<LoadWatcher> watcher = std::make_shared<LoadWatcher>();
    std::vector<std::string> logged;
    base::LogSink m_previousSink;
};

TEST_F(KitGtk, WipeDropsCookiesAndLocalStorage)
{
    server.setResponse("/page", HttpResponse("<html><body>page</body></html>").withHeader("Set-Cookie", "session=abc; Path=/"));
    auto view = makeView();
    ASSERT_TRUE(waitForLoad([&] { view->loadRequest(wk::URLRequest::withURL(server.url("/page"))); }));
    evaluate(*view, "localStorage.setItem('kept', 'yes'); 1");
    ASSERT_TRUE(waitForLoad([&] { view->reload(); }));
    ASSERT_EQ(server.requestsFor("/page").back().header("Cookie"), "session=abc");
    ASSERT_EQ(evaluate(*view, "localStorage.getItem('kept')"), base::Json("yes"));

    server.setResponse("/page", HttpResponse("<html><body>page</body></html>"));
    WKWebView_ClearWebCache::clearAllWebCache();
    ASSERT_TRUE(runUntil([&] { return wasLogged("WKWebView (ClearWebCache) Clear All Cache Done"); }));
    ASSERT_TRUE(waitForLoad([&] { view->reload(); }));
    EXPECT_FALSE(server.requestsFor("/page").back().header("Cookie").has_value());
    EXPECT_EQ(evaluate(*view, "localStorage.length"), base::Json(0));
}

TEST_F(KitGtk, HistoryClearLeavesNoWayBack)
{
    server.setResponse("/a", HttpResponse("<html><body>a</body></html>"));
    server.setResponse("/b", HttpResponse("<html><body>b</body></html>"));
    server.setResponse("/c", HttpResponse("<html><body>c</body></html>"));
    auto view = makeView();
    ASSERT_TRUE(waitForLoad([&] { view->loadRequest(wk::URLRequest::withURL(server.url("/a"))); }));
    ASSERT_TRUE(waitForLoad([&] { view->loadRequest(wk::URLRequest::withURL(server.url("/b"))); }));
    ASSERT_TRUE(view->canGoBack());

    WKWebView_ClearWebCache::clearBrowseHistory(*view);
    EXPECT_FALSE(view->canGoBack());
    EXPECT_FALSE(view->canGoForward());
    EXPECT_EQ(view->URL(), server.url("/b"));
    view->goBack();
    runUntil([] { return false; }, 0.3);
    EXPECT_EQ(server.requestsFor("/a").size(), 1u);
    EXPECT_EQ(view->URL(), server.url("/b"));

    ASSERT_TRUE(waitForLoad([&] { view->loadRequest(wk::URLRequest::withURL(server.url("/c"))); }));
    EXPECT_TRUE(view->canGoBack());
}

} // namespace

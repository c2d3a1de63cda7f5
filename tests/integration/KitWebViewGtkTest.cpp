// The web-view kit on WebKitGTK, in process, against a local HTTP server: the website-data wipe
// and the history clear as the real engine does them, and kit web views shown in the real
// window by the test harness page (POST loads, the post scheme's refusals, the page bridge,
// the pool's reuse).
#include "common/CapturedLog.h"
#include "base/Bundle.h"
#include "base/Log.h"
#include "base/RunLoop.h"
#include "support/GtkTestLoop.h"
#include "support/KitHarness.h"
#include "support/LocalHttpServer.h"
#include "ui/Device.h"
#include "ui/Runtime.h"
#include "web/kit/WKCallNativeMethodMessageHandler.h"
#include "web/kit/WKMessageHandlerDispatch.h"
#include "web/kit/WKWebView+ClearWebCache.h"
#include "web/kit/ZBNWKWebViewPool.h"
#include "wk/WebView.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <optional>
#include <set>
#include <stdexcept>

namespace {

using testsupport::HttpResponse;
using testsupport::LocalHttpServer;
using testsupport::runUntil;

// Counts the ends of loads, so a test can wait for the next one.
struct LoadWatcher : wk::NavigationDelegate {
    // Loads that finished.
    int finished { 0 };
    // Loads that failed, whether before the first response or later.
    int failed { 0 };
    void didFinishNavigation(wk::WebView&, const wk::Navigation&) override { ++finished; }
    void didFailProvisionalNavigation(wk::WebView&, const wk::Navigation&, const wk::Error&) override { ++failed; }
    void didFailNavigation(wk::WebView&, const wk::Navigation&, const wk::Error&) override { ++failed; }
    // Both outcomes count as an end, so a wait does not hang when a load fails.
    int ends() const { return finished + failed; }
};

class KitGtk : public testing::Test {
protected:
    // Runs once for the suite; without a display every test of the suite fails here.
    static void SetUpTestSuite() { ASSERT_TRUE(testsupport::installGtkBackend()) << "no display"; }

    void SetUp() override
    {
        base::Bundle::setMainBundle(SITESHELL_SOURCE_DIR "/resources");
        // Clears the captured log, so wasLogged only sees lines written during this test.
        logged.clear();
    }
    void TearDown() override
    {
        // Only on failure is the captured log printed, to help find out why.
        if (HasFailure()) {
            for (auto& line : logged.lines())
                std::fprintf(stderr, "logged: %s\n", line.c_str());
        }
    }

    std::shared_ptr<wk::WebView> makeView()
    {
        auto view = wk::WebView::make({ 0, 0, 400, 300 });
        // Every view made here reports to the one shared watcher.
        view->setNavigationDelegate(watcher);
        return view;
    }

    bool waitForLoad(const std::function<void()>& start)
    {
        // Takes the count before start() runs, so only an end after this call is counted, never an
        // earlier one.
        int ends = watcher->ends();
        start();
        return runUntil([&] { return watcher->ends() > ends; });
    }

    // Turns the loop until the script's callback has run; the result stays empty if the script
    // gave no value or the wait ran out.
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

    bool wasLogged(const std::string& line) const { return logged.has(line); }

    LocalHttpServer server;
    // One watcher per test, shared by every view made with makeView.
    std::shared_ptr<LoadWatcher> watcher = std::make_shared<LoadWatcher>();
    testsupport::CapturedLog logged;
};

// The wipe on either system road, by the system major version it runs as.
class KitGtkWipe : public KitGtk, public testing::WithParamInterface<int> { };

TEST_P(KitGtkWipe, DropsCookiesAndLocalStorage)
{
    // The device profile is changed for this test and restored at the end, because it is state
    // shared across the process.
    auto profile = ui::Device::current();
    auto kept = profile;
    profile.systemMajor = GetParam();
    ui::Device::setCurrent(profile);
    // The first response sets a session cookie, so the store holds one before the wipe.
    server.setResponse("/page", HttpResponse("<html><body>page</body></html>").withHeader("Set-Cookie", "session=abc; Path=/"));
    auto page = testsupport::KitHarnessPage::open(server.url("/page"));
    ASSERT_TRUE(page->waitForLoads(1));
    // The trailing 1 gives the script a plain value to return.
    page->evaluate("localStorage.setItem('kept', 'yes'); 1");
    page->webView()->reload();
    ASSERT_TRUE(page->waitForLoads(2));
    // After the reload the cookie goes back to the server and localStorage still holds the value:
    // both are really stored before the wipe.
    ASSERT_EQ(server.requestsFor("/page").back().header("Cookie"), "session=abc");
    ASSERT_EQ(page->evaluate("localStorage.getItem('kept')"), base::Json("yes"));

    // From here the page sets no cookie any more, so a reload after the wipe cannot bring one
    // back.
    server.setResponse("/page", HttpResponse("<html><body>page</body></html>"));
    ZBNWKWebView::zbn_clearAllWebCache();
    // Version 10 and higher report the end through a log line; below that the store has to be
    // polled.
    if (GetParam() >= 10) {
        ASSERT_TRUE(runUntil([&] { return wasLogged("WKWebView (ClearWebCache) Clear All Cache Done"); }));
    } else {
        // This road reports no end: the store is asked until it holds no cookie for the page.
        ASSERT_TRUE(runUntil([&] {
            // The inner loop waits for the store's asynchronous answer, and the outer loop asks
            // again until the count is zero.
            std::optional<size_t> count;
            wk::WebViewEngineFactory::current().cookiesForURL(server.url("/page"), [&](std::vector<base::HTTPCookie> cookies) { count = cookies.size(); });
            runUntil([&] { return count.has_value(); });
            return count == 0u;
        }));
    }
    // The page's storage goes in the same removal, which may end a moment after the cookies.
    int loads = 2;
    EXPECT_TRUE(runUntil([&] {
        page->webView()->reload();
        return page->waitForLoads(++loads) && page->evaluate("localStorage.length") == base::Json(0);
    }));
    // The last request after the wipe carries no Cookie header at all.
    EXPECT_FALSE(server.requestsFor("/page").back().header("Cookie").has_value());
    page->close();
    ui::Device::setCurrent(kept);
}

// Runs the wipe once as system 9 and once as system 10, named System9 and System10.
INSTANTIATE_TEST_SUITE_P(Systems, KitGtkWipe, testing::Values(9, 10), [](const testing::TestParamInfo<int>& info) { return "System" + std::to_string(info.param); });

TEST_F(KitGtk, HistoryClearLeavesNoWayBack)
{
    server.setResponse("/a", HttpResponse("<html><body>a</body></html>"));
    server.setResponse("/b", HttpResponse("<html><body>b</body></html>"));
    server.setResponse("/c", HttpResponse("<html><body>c</body></html>"));
    auto view = makeView();
    ASSERT_TRUE(waitForLoad([&] { view->loadRequest(wk::URLRequest::withURL(server.url("/a"))); }));
    ASSERT_TRUE(waitForLoad([&] { view->loadRequest(wk::URLRequest::withURL(server.url("/b"))); }));
    ASSERT_TRUE(view->canGoBack());

    // After the clear, only the current entry remains in the history.
    WKWebView_ClearWebCache::clearBrowseHistory(*view);
    EXPECT_FALSE(view->canGoBack());
    EXPECT_FALSE(view->canGoForward());
    EXPECT_EQ(view->URL(), server.url("/b"));
    // Going back after the clear does nothing: after the pause /a has still been requested once,
    // and the view is still on /b.
    view->goBack();
    runUntil([] { return false; }, 0.3);
    EXPECT_EQ(server.requestsFor("/a").size(), 1u);
    EXPECT_EQ(view->URL(), server.url("/b"));

    ASSERT_TRUE(waitForLoad([&] { view->loadRequest(wk::URLRequest::withURL(server.url("/c"))); }));
    // New loads build up history again from the remaining entry.
    EXPECT_TRUE(view->canGoBack());
}

TEST_F(KitGtk, PostReachesTheServerOnceWithItsBody)
{
    server.setResponse("/form", HttpResponse("<html><head><title>posted</title></head><body>done</body></html>"));
    // Opens the page with a POST; the query stays in the target and the body is sent as given.
    auto page = testsupport::KitHarnessPage::openPost(server.url("/form?x=1"), "a=1&b=2");
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->waitForLoads(1));
    // One finished load, with no failure, and a single POST on the wire.
    EXPECT_EQ(page->finishedLoads(), 1) << page->lastError();
    auto posts = server.requestsFor("/form");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].target, "/form?x=1");
    EXPECT_EQ(posts[0].body, "a=1&b=2");
    // The title from the POST's answer shows that the answer was rendered.
    EXPECT_TRUE(runUntil([&] { return page->webView()->title() == "posted"; }, 5)) << page->webView()->title();
    page->close();
}

TEST_F(KitGtk, PostKeepsTheSiteSessionBothWays)
{
    // The site set a session cookie on a GET; the log-in form's POST carries it, the answer's
    // redirect sets a new one, and the page after it and the next GET carry that.
    server.setResponse("/start", HttpResponse("<html><body>start</body></html>").withHeader("Set-Cookie", "session=before; Path=/"));
    // The log-in answer is a 302 to /home that sets a new session value.
    server.setResponse("/login", HttpResponse("", 302).withHeader("Location", "/home").withHeader("Set-Cookie", "session=after; Path=/"));
    server.setResponse("/home", HttpResponse("<html><head><title>home</title></head><body>home</body></html>"));
    server.setResponse("/next", HttpResponse("<html><body>next</body></html>"));
    auto start = testsupport::KitHarnessPage::open(server.url("/start"));
    ASSERT_TRUE(start->waitForLoads(1));
    // The first page is closed; the cookie remains in the engine's store for the pages that
    // follow.
    start->close();

    auto page = testsupport::KitHarnessPage::openPost(server.url("/login"), "user=a");
    ASSERT_TRUE(page->waitForLoads(1));
    EXPECT_EQ(page->finishedLoads(), 1) << page->lastError();
    ASSERT_EQ(server.requestsFor("/login").size(), 1u);
    // The POST carries the session cookie from the GET, and the redirect's GET carries the one
    // from the redirect.
    EXPECT_EQ(server.requestsFor("/login")[0].header("Cookie"), "session=before");
    ASSERT_EQ(server.requestsFor("/home").size(), 1u);
    EXPECT_EQ(server.requestsFor("/home")[0].header("Cookie"), "session=after");

    page->webView()->loadRequest(wk::URLRequest::withURL(server.url("/next")));
    ASSERT_TRUE(page->waitForLoads(2));
    ASSERT_EQ(server.requestsFor("/next").size(), 1u);
    // A normal load afterwards still sends the new value.
    EXPECT_EQ(server.requestsFor("/next")[0].header("Cookie"), "session=after");
    page->close();

    // A log-out form's answer expires the session: the next GET carries none.
    server.setResponse("/logout", HttpResponse("<html><body>bye</body></html>").withHeader("Set-Cookie", "session=gone; Path=/; Max-Age=0"));
    auto out = testsupport::KitHarnessPage::openPost(server.url("/logout"), "");
    ASSERT_TRUE(out->waitForLoads(1));
    // The log-out POST still carries the session, because it is only expired by the answer.
    EXPECT_EQ(server.requestsFor("/logout")[0].header("Cookie"), "session=after");
    out->webView()->loadRequest(wk::URLRequest::withURL(server.url("/next")));
    ASSERT_TRUE(out->waitForLoads(2));
    ASSERT_EQ(server.requestsFor("/next").size(), 2u);
    // The second /next request carries no Cookie header.
    EXPECT_FALSE(server.requestsFor("/next")[1].header("Cookie").has_value());
    out->close();
}

TEST_F(KitGtk, PostedPageLoadsItsRelativeAddressesFromTheSite)
{
    // The answer comes from a redirect's target in another folder: its relative style sheet and
    // link resolve against that, as in a browser.
    server.setResponse("/form", HttpResponse("", 303).withHeader("Location", "/done/page"));
    server.setResponse("/done/page", HttpResponse("<!DOCTYPE html><html><head><link rel=\"stylesheet\" href=\"style.css\"></head>"
                                                  "<body><a id=\"next\" href=\"next\">next</a></body></html>"));
    server.setResponse("/done/style.css", HttpResponse("body { background-color: rgb(1, 2, 3); }", 200, "text/css"));
    auto page = testsupport::KitHarnessPage::openPost(server.url("/form"), "a=1");
    ASSERT_TRUE(page->waitForLoads(1));
    EXPECT_EQ(page->finishedLoads(), 1) << page->lastError();
    // The style sheet applies, which proves it loaded from /done/style.css.
    EXPECT_TRUE(runUntil([&] { return page->evaluate("getComputedStyle(document.body).backgroundColor") == base::Json("rgb(1, 2, 3)"); }, 10));
    EXPECT_EQ(server.requestsFor("/done/style.css").size(), 1u);
    // The link's address is resolved to /done/next.
    EXPECT_EQ(page->evaluate("document.getElementById('next').href"), base::Json(server.url("/done/next")));
    // The doctype puts the page into standards mode, as with a normal load.
    EXPECT_EQ(page->evaluate("document.compatMode"), base::Json("CSS1Compat"));
    // The page's own relative loads did not go through the post scheme's refusal.
    EXPECT_FALSE(wasLogged("ZBNWKCustomProtocol: refused a post-scheme request that the app did not make"));
    page->close();
}

TEST_F(KitGtk, WebViewLentAgainAtOnceHoldsNoPageOfTheLastHolder)
{
    server.setResponse("/a", HttpResponse("<html><body>a</body></html>"));
    server.setResponse("/b", HttpResponse("<html><body>b</body></html>"));
    auto first = testsupport::KitHarnessPage::open(server.url("/a"));
    ASSERT_TRUE(first->waitForLoads(1));
    // The view is closed and at once opened again for another page.
    first->close();
    auto second = testsupport::KitHarnessPage::open(server.url("/b"));
    ASSERT_TRUE(runUntil([&] { return second->webView()->URL() == server.url("/b") && second->finishedLoads() >= 1; }));
    EXPECT_FALSE(second->webView()->canGoBack());
    // Nothing of /a remains reachable as the previous entry.
    EXPECT_NE(second->webView()->backItemURL(), std::optional<std::string>(server.url("/a")));
    second->webView()->goBack();
    runUntil([] { return false; }, 0.5);
    // Going back neither fetches /a nor leaves /b.
    EXPECT_EQ(server.requestsFor("/a").size(), 1u);
    EXPECT_EQ(second->webView()->URL(), server.url("/b"));
    second->close();
}

TEST_F(KitGtk, PageFetchOfThePostSchemeReadsNoFile)
{
    // The page tries the post scheme with a file target, with and without the app's headers,
    // and reports what it got.
    server.setResponse("/page", HttpResponse("<html><body>page</body></html>"));
    server.setResponse("/report", HttpResponse("ok", 200, "text/plain"));
    auto page = testsupport::KitHarnessPage::open(server.url("/page"));
    ASSERT_TRUE(page->waitForLoads(1));
    // The first four characters of the server's address (its http scheme) become "post", giving
    // the post scheme's form of /etc/passwd on this server.
    std::string target = server.url("/etc/passwd").replace(0, 4, "post");
    // Fetches with the old-scheme header set to "file", then posts whatever came of it to /report,
    // marked "got:" for a text and "error:" for a rejection.
    page->evaluate("fetch('" + target + "', { method: 'POST', headers: { oldScheme: 'file' }, body: 'a=1' })"
                                        ".then(function (r) { return r.text().then(function (t) { return 'got:' + t; }); }, function (e) { return 'error:' + e; })"
                                        ".then(function (text) { return fetch('/report', { method: 'POST', body: text }); }); 1");
    ASSERT_TRUE(server.waitForRequests("/report", 1, 20));
    auto report = server.requestsFor("/report")[0].body;
    // The fetch was rejected.
    EXPECT_EQ(report.rfind("error:", 0), 0u) << report;
    // No file content came back.
    EXPECT_EQ(report.find("root:"), std::string::npos);
    // The request was not passed on to the server either.
    EXPECT_TRUE(server.requestsFor("/etc/passwd").empty());
    page->close();
}

// The bridge target of these tests: "Echo" answers "ping" with the text it was given.
struct EchoTarget final : WKMessageHandlerTarget {
    // A single action, "func_ping:", answers successfully with the given "text" field, or with
    // null if it is missing.
    std::map<std::string, Action> actions() override
    {
        return { { "func_ping:", [](WKMessageParams& params) -> WKActionResult {
                      params.success({ { "echo", params.fields.value("text", base::Json()) } });
                      // An empty result: the answer is delivered through params.success, not
                      // through the return value.
                      return std::monostate {};
                  } } };
    }
};

TEST_F(KitGtk, BridgeCallComesBackToThePageCallback)
{
    // Registered as Service_Echo; the page calls the target 'Echo'.
    ui::Runtime::registerClass("Service_Echo", [] { return std::make_shared<EchoTarget>(); });
    // The allowed hosts are global state, so every bridge test sets them itself.
    WKCallNativeMethodMessageHandler::allowedHosts() = { "127.0.0.1" };
    // The identifier contains a quote, and the second call goes to a target that was never
    // registered.
    server.setResponse("/bridge", HttpResponse(R"(<html><body><script>
        window.addEventListener('load', function () {
            ZBNJSBridge.call('Echo', 'ping', { identifier: "7'x", text: 'hi' }, function (result, data) {
                fetch('/report?result=' + result + '&echo=' + data.echo + '&kind=' + data.result);
            });
            ZBNJSBridge.call('Nobody', 'ping', { text: 'lost' }, function () { fetch('/report?unknown'); });
        });
    </script></body></html>)"));
    server.setResponse("/report", HttpResponse("ok", 200, "text/plain"));
    auto page = testsupport::KitHarnessPage::open(server.url("/bridge"));
    ASSERT_TRUE(page->waitForLoads(1));
    ASSERT_TRUE(server.waitForRequests("/report", 1, 20));
    // A short pause lets any late report arrive before the count is taken.
    runUntil([] { return false; }, 0.3);
    auto reports = server.requestsFor("/report");
    // Only one report arrives: the call to the unregistered target never reaches its callback.
    ASSERT_EQ(reports.size(), 1u);
    // The callback gets the result "success", the echoed text and the result field in data.
    EXPECT_EQ(reports[0].target, "/report?result=success&echo=hi&kind=success");
    page->close();
}

TEST_F(KitGtk, BridgeServesThePageTheAppOpenedAndNoOtherHost)
{
    ui::Runtime::registerClass("Service_Echo", [] { return std::make_shared<EchoTarget>(); });
    // Nothing is allowed explicitly, and yet the page the app opened gets its answer.
    WKCallNativeMethodMessageHandler::allowedHosts().clear();
    auto pageText = [](const std::string& name) {
        return "<html><body><script>window.addEventListener('load', function () {"
               "  ZBNJSBridge.call('Echo', 'ping', { text: '" + name + "' }, function (result, data) { fetch('/report?' + data.echo); });"
               "});</script><a id=\"away\" href=\"ADDRESS\">away</a></body></html>";
    };
    std::string other = server.url("/other");
    other.replace(other.find("127.0.0.1"), 9, "localhost");
    auto opened = pageText("opened");
    // Puts the other host's address in place of the seven-letter placeholder ADDRESS.
    opened.replace(opened.find("ADDRESS"), 7, other);
    server.setResponse("/opened", HttpResponse(opened));
    server.setResponse("/other", HttpResponse(pageText("other")));
    server.setResponse("/report", HttpResponse("ok", 200, "text/plain"));
    auto page = testsupport::KitHarnessPage::open(server.url("/opened"));
    ASSERT_TRUE(page->waitForLoads(1));
    ASSERT_TRUE(server.waitForRequests("/report", 1, 20));
    EXPECT_EQ(server.requestsFor("/report")[0].target, "/report?opened");
    // Only the opened page's host is served by the bridge.
    EXPECT_EQ(page->webView()->bridgeHosts(), (std::set<std::string> { "127.0.0.1" }));

    // A link to another host: the page there reaches no target.
    page->evaluate("document.getElementById('away').click(); 1");
    ASSERT_TRUE(page->waitForLoads(2));
    ASSERT_TRUE(runUntil([&] { return page->webView()->URL() == other; }));
    runUntil([] { return false; }, 0.5);
    // The page on the other host did not report anything; the ignored message is logged.
    EXPECT_EQ(server.requestsFor("/report").size(), 1u);
    EXPECT_TRUE(wasLogged("WKCallNativeMethodMessageHandler: a message from a page whose address is not allowed is ignored"));
    page->close();
    // After close the harness no longer holds a view.
    EXPECT_TRUE(page->webView() == nullptr);
}

TEST_F(KitGtk, LateAnswerReachesNoPageAfterANavigation)
{
    // "Later" holds its answer; the page navigates to another host (localhost) with a bridge
    // callback under the same identifier; the held answer then comes and must reach neither.
    std::function<void()> answerLater;
    struct LaterTarget final : WKMessageHandlerTarget {
        // Points at the test's answerLater, where each hold action leaves its pending answer.
        std::function<void()>* slot;
        explicit LaterTarget(std::function<void()>* slot)
            : slot(slot)
        {
        }
        std::map<std::string, Action> actions() override
        {
            // Stores a closure holding the page's success callback, so the answer can be given
            // later and from outside.
            return { { "func_hold:", [slot = slot](WKMessageParams& params) -> WKActionResult {
                          *slot = [success = params.success] { success({ { "secret", "s3cr3t" } }); };
                          return std::monostate {};
                      } } };
        }
    };
    // The factory captures answerLater by reference; every instance writes to the same slot.
    ui::Runtime::registerClass("Service_Later", [&answerLater] { return std::make_shared<LaterTarget>(&answerLater); });
    WKCallNativeMethodMessageHandler::allowedHosts() = { "127.0.0.1", "localhost" };
    auto pageText = [](const std::string& name) {
        return "<html><body><script>window.addEventListener('load', function () {"
               "  ZBNJSBridge.call('Later', 'hold', { identifier: '1' }, function (result, data) { fetch('/report?" + name + "=' + data.secret); });"
               "});</script></body></html>";
    };
    server.setResponse("/first", HttpResponse(pageText("first")));
    server.setResponse("/second", HttpResponse(pageText("second")));
    server.setResponse("/report", HttpResponse("ok", 200, "text/plain"));
    auto page = testsupport::KitHarnessPage::open(server.url("/first"));
    ASSERT_TRUE(page->waitForLoads(1));
    ASSERT_TRUE(runUntil([&] { return bool(answerLater); }));
    // Takes the first page's pending answer and empties the slot, so the second page's call can be
    // seen filling it again.
    auto held = std::exchange(answerLater, nullptr);
    std::string other = server.url("/second");
    other.replace(other.find("127.0.0.1"), 9, "localhost");
    page->webView()->loadRequest(wk::URLRequest::withURL(other));
    ASSERT_TRUE(page->waitForLoads(2));
    ASSERT_TRUE(runUntil([&] { return bool(answerLater); }));
    // The held answer is given only after the second page has made its own call with the same
    // identifier.
    held();
    runUntil([] { return false; }, 0.5);
    EXPECT_TRUE(server.requestsFor("/report").empty()) << server.requestsFor("/report")[0].target;
    page->close();
}

// The message shape pages are written for, posted by the page itself: the main frame's message
// is answered; a frame of another host inside the page (a host the bridge would serve) finds no
// handler to post to.
TEST_F(KitGtk, MessageShapedForTheBridgeIsHeardFromTheMainFrameOnly)
{
    // Static, so the closure in the local struct can reach it without capturing; it is cleared at
    // the start of each run.
    static std::vector<std::string> paid;
    paid.clear();
    struct PayTarget final : WKMessageHandlerTarget {
        std::map<std::string, Action> actions() override
        {
            return { { "func_start:", [](WKMessageParams& params) -> WKActionResult {
                          // Records each identifier that reaches the target.
                          paid.push_back(base::json::text(params.fields.value("identifier", base::Json())));
                          params.success({ { "paid", true } });
                          return std::monostate {};
                      } } };
        }
    };
    ui::Runtime::registerClass("Service_Pay", [] { return std::make_shared<PayTarget>(); });
    WKCallNativeMethodMessageHandler::allowedHosts() = { "127.0.0.1", "localhost" };
    std::string frame = server.url("/frame");
    // The frame comes from the same server under the name localhost, a host that is in the allowed
    // list.
    frame.replace(frame.find("127.0.0.1"), 9, "localhost");
    std::string shaped = R"(<html><body><script>
        window.Callback = function (identifier, result, json) {
            fetch('/report?answer=' + identifier + '&' + result + '&' + JSON.parse(json).paid);
        };
        window.webkit.messageHandlers.WKNativeMethodMessage.postMessage({identifier:'7', targetName:'Pay', actionName:'start'});
    </script><iframe src="FRAME"></iframe></body></html>)";
    // Puts the frame's address in place of the five-letter placeholder FRAME.
    shaped.replace(shaped.find("FRAME"), 5, frame);
    server.setResponse("/shaped", HttpResponse(shaped));
    server.setResponse("/frame", HttpResponse(R"(<html><body><script>
        var handlers = window.webkit && window.webkit.messageHandlers;
        var reachable = !!(handlers && handlers.WKNativeMethodMessage);
        try { handlers.WKNativeMethodMessage.postMessage({identifier:'8', targetName:'Pay', actionName:'start'}); } catch (error) { }
        fetch('/report?frame=' + reachable);
    </script></body></html>)"));
    server.setResponse("/report", HttpResponse("ok", 200, "text/plain"));
    auto page = testsupport::KitHarnessPage::open(server.url("/shaped"));
    ASSERT_TRUE(page->waitForLoads(1));
    // Waits for both reports; the pause then catches any extra one.
    ASSERT_TRUE(server.waitForRequests("/report", 2, 20));
    runUntil([] { return false; }, 0.3);
    std::set<std::string> reports;
    for (auto& request : server.requestsFor("/report"))
        reports.insert(request.target);
    // Compared as a set, because the main frame and the inner frame report in no fixed order.
    EXPECT_EQ(reports, (std::set<std::string> { "/report?answer=7&success&true", "/report?frame=false" }));
    // Only the main frame's "7" reached the target.
    EXPECT_EQ(paid, (std::vector<std::string> { "7" }));
    // The refusal line for a non-main frame is missing: the frame never found a handler to post
    // to.
    EXPECT_FALSE(wasLogged("WKCallNativeMethodMessageHandler: a message that does not come from the page's main frame is ignored"));
    page->close();
}

// A target streams answers while its page goes to another host: not one of them runs in the
// next page, neither before the app hears of the new page nor after.
TEST_F(KitGtk, StreamedAnswersOfAPageNeverRunInTheNextPage)
{
    struct Stream {
        // Guards progress, which the streaming thread reads while the main thread's action sets
        // it.
        std::mutex lock;
        std::function<void(const base::Json&)> progress;
        std::atomic<bool> stop { false };
    };
    // Static, so the action's closure and the thread can reach the stream without capturing.
    static Stream* stream;
    Stream current;
    stream = &current;
    struct StreamTarget final : WKMessageHandlerTarget {
        std::map<std::string, Action> actions() override
        {
            return { { "func_start:", [](WKMessageParams& params) -> WKActionResult {
                          std::lock_guard guard(stream->lock);
                          stream->progress = params.progress;
                          return std::monostate {};
                      } } };
        }
    };
    ui::Runtime::registerClass("Service_Stream", [] { return std::make_shared<StreamTarget>(); });
    WKCallNativeMethodMessageHandler::allowedHosts() = { "127.0.0.1", "localhost" };
    std::string second = server.url("/second");
    second.replace(second.find("127.0.0.1"), 9, "localhost");
    // After its 30th answer, the first page navigates to the second page on localhost.
    server.setResponse("/first", HttpResponse("<html><body><script>var answers = 0; window.addEventListener('load', function () {"
                                              "  ZBNJSBridge.call('Stream', 'start', { identifier: 's' }, function () {"
                                              "    if (++answers == 30) location.href = '" + second + "'; });"
                                              "});</script></body></html>"));
    // The second page counts any answer for identifier 's' through both routes, passes other
    // callbacks on, and reports the count after a second.
    server.setResponse("/second", HttpResponse("<html><head><script>var leaks = 0;"
                                               "JSCallBackMethodManager.addCallBack('s', function () { leaks++; });"
                                               "var bridged = window.Callback; window.Callback = function (identifier) { if (identifier === 's') leaks++; else bridged.apply(this, arguments); };"
                                               "setTimeout(function () { fetch('/report?leaks=' + leaks); }, 1000);"
                                               "</script></head><body>second</body></html>"));
    server.setResponse("/report", HttpResponse("ok", 200, "text/plain"));
    // Answers every millisecond from a thread of their own, as a target that streams would.
    std::thread streamer([] {
        for (int i = 0; i < 10000 && !stream->stop; ++i) {
            {
                // progress is read under the lock, so an answer is never sent while the action is
                // still setting it.
                std::lock_guard guard(stream->lock);
                if (stream->progress)
                    stream->progress({ { "n", i } });
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    auto page = testsupport::KitHarnessPage::open(server.url("/first"));
    bool reported = runUntil([&] { return !server.requestsFor("/report").empty(); });
    // The thread is stopped and joined before the asserts, so it is ended even when the wait
    // failed.
    current.stop = true;
    streamer.join();
    ASSERT_TRUE(reported);
    // The page did reach the second page, and it counted no leaked answers.
    EXPECT_EQ(page->webView()->URL(), second);
    EXPECT_EQ(server.requestsFor("/report")[0].target, "/report?leaks=0");
    page->close();
}

TEST_F(KitGtk, OpenAndCloseTwiceBuildsNoSecondView)
{
    auto& pool = ZBNWKWebViewPool::sharedInstance();
    // Empties the pool and notes how many views have been built, so only this test's builds are
    // counted.
    pool.cleanReusableViews();
    auto built = pool.builtCount();
    ZBNWKWebViewPool::prepareWebView();
    ASSERT_TRUE(runUntil([&] { return pool.reusableWebViewSet().size() == 1; }));
    auto prewarmed = pool.reusableWebViewSet()[0];
    // This title marks the blank page the idle view shows.
    ASSERT_TRUE(runUntil([&] { return prewarmed->title() == "ZBNWebKit-Reuse"; }));

    // A page of its own each round: the engine may answer a second load of one address from its
    // memory cache, and the point is that each holder's load reaches the site.
    const char* pages[] = { "/page0", "/page1" };
    for (auto* path : pages)
        server.setResponse(path, HttpResponse("<html><body>page</body></html>"));
    for (auto* path : pages) {
        auto page = testsupport::KitHarnessPage::open(server.url(path));
        ASSERT_TRUE(page->waitForLoads(1));
        // Each round lends the same prewarmed view, without history from the round before.
        EXPECT_EQ(page->webView(), prewarmed);
        EXPECT_FALSE(page->webView()->canGoBack());
        page->close();
        // After close the view returns to its blank page.
        ASSERT_TRUE(runUntil([&] { return prewarmed->title() == "ZBNWebKit-Reuse"; }));
        EXPECT_FALSE(prewarmed->canGoBack());
    }
    // Over both rounds exactly one view was built.
    EXPECT_EQ(pool.builtCount() - built, 1u);
    for (auto* path : pages)
        EXPECT_EQ(server.requestsFor(path).size(), 1u) << path;
}

// The idle view's blank page runs none of the view's scripts (no script heap for a page nobody
// sees); the pages it is lent for run them all, the bridge included, and so does the page after
// it came back.
TEST_F(KitGtk, TheIdleViewsBlankPageRunsNoScriptsAndItsPagesDo)
{
    auto& pool = ZBNWKWebViewPool::sharedInstance();
    pool.cleanReusableViews();
    ZBNWKWebViewPool::prepareWebView();
    ASSERT_TRUE(runUntil([&] { return pool.reusableWebViewSet().size() == 1; }));
    auto idle = pool.reusableWebViewSet()[0];
    ASSERT_TRUE(runUntil([&] { return idle->title() == "ZBNWebKit-Reuse"; }));
    const std::string probe = "typeof window.ZBNJSBridge";
    // No bridge object on the idle page: its scripts did not run.
    EXPECT_EQ(evaluate(*idle, probe), base::Json("undefined"));

    server.setResponse("/lent", HttpResponse("<html><body>lent</body></html>"));
    auto page = testsupport::KitHarnessPage::open(server.url("/lent"));
    ASSERT_TRUE(page->waitForLoads(1));
    ASSERT_EQ(page->webView(), idle);
    // The lent page has the bridge.
    EXPECT_EQ(page->evaluate(probe), base::Json("object"));
    page->close();
    ASSERT_TRUE(runUntil([&] { return idle->title() == "ZBNWebKit-Reuse"; }));
    // Once it is idle again the bridge is gone, and the next loan gets it back.
    EXPECT_EQ(evaluate(*idle, probe), base::Json("undefined"));

    auto next = testsupport::KitHarnessPage::open(server.url("/lent"));
    ASSERT_TRUE(next->waitForLoads(1));
    EXPECT_EQ(next->evaluate(probe), base::Json("object"));
    next->close();
}

} // namespace

namespace {

// Cookies given to a kit page go with its first request and into the engine's store, where the
// engine's own later requests to the host find them: on an IPv6 literal host as on a name or an
// IPv4 address.
class KitGtkCookieHost : public KitGtk, public testing::WithParamInterface<LocalHttpServer::Loopback> { };

TEST_P(KitGtkCookieHost, CookiesOfThePageGoWithEveryLoadOfItsHost)
{
    // The server is built inside the try: if its constructor throws runtime_error for this
    // loopback, the test is skipped with that message.
    std::optional<LocalHttpServer> site;
    try {
        site.emplace(GetParam());
    } catch (const std::runtime_error& error) {
        GTEST_SKIP() << error.what();
    }
    site->setResponse("/page", HttpResponse("<html><body>page</body></html>"));
    // The cookie name and value are given as a JSON object.
    auto page = testsupport::KitHarnessPage::openWithCookies(site->url("/page"), base::Json { { "kit", "1" } });
    ASSERT_TRUE(page->waitForLoads(1)) << page->lastError();
    ASSERT_EQ(site->requestsFor("/page").size(), 1u);
    // The first request carries the given cookie.
    EXPECT_EQ(site->requestsFor("/page")[0].header("Cookie"), "kit=1");

    page->webView()->reload();
    ASSERT_TRUE(page->waitForLoads(2));
    ASSERT_EQ(site->requestsFor("/page").size(), 2u);
    // The engine's own reload finds the cookie in its store for this host.
    EXPECT_EQ(site->requestsFor("/page")[1].header("Cookie"), "kit=1") << "the engine's reload of " << site->url("/page");
    page->close();
}

// Runs once over IPv4 and once over IPv6, with the case named after the address family.
INSTANTIATE_TEST_SUITE_P(Loopbacks, KitGtkCookieHost, testing::Values(LocalHttpServer::Loopback::IPv4, LocalHttpServer::Loopback::IPv6),
    [](const testing::TestParamInfo<LocalHttpServer::Loopback>& info) { return info.param == LocalHttpServer::Loopback::IPv6 ? "IPv6" : "IPv4"; });

} // namespace

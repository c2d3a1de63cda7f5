// The reusable kit web view, its cookie texts and user-agent sync, and the pool that lends it.
#include "common/CapturedLog.h"
#include "base/HTTPCookieStorage.h"
#include "base/Bundle.h"
#include "base/Log.h"
#include "base/NotificationCenter.h"
#include "testing/ScriptedWebEngine.h"
#include "testing/TestBackend.h"
#include "ui/Device.h"
#include "web/kit/WKWebView+CookiesManager.h"
#include "web/kit/WKWebView+ExternalNavigationDelegates.h"
#include "web/kit/ZBNWKWebViewPool.h"

#include <set>

#include <gtest/gtest.h>

namespace {

using testbackend::ScriptedWebEngine;
using testbackend::ScriptedWebEngineFactory;

// One row of the cookie-matching table: a stored cookie, the request's host and path, whether the
// request is secure, and whether the cookie should be sent. name becomes the test's name.
struct CookieCase {
    const char* name;
    base::HTTPCookie cookie;
    std::string host;
    std::string path;
    bool secure;
    bool sent;
};

// Builds a cookie named "c" with value "v" unless told otherwise. expires is stored as given, and
// rows that leave it at 0 still expect the cookie to be sent, so these tests treat 0 as no expiry.
base::HTTPCookie cookie(std::string domain, std::string path = "/", bool secure = false, std::int64_t expires = 0, std::string name = "c")
{
    base::HTTPCookie value;
    value.name = std::move(name);
    value.value = "v";
    value.domain = std::move(domain);
    value.path = std::move(path);
    value.isSecure = secure;
    value.expiresDate = expires;
    return value;
}

class CookieChoice : public testing::TestWithParam<CookieCase> {
protected:
    // Deletes every cookie in the shared storage before each row, so the row's own cookie is the
    // only one that can match.
    void SetUp() override
    {
        for (auto& stored : base::HTTPCookieStorage::sharedHTTPCookieStorage().cookies())
            base::HTTPCookieStorage::sharedHTTPCookieStorage().deleteCookie(stored);
    }
};

TEST_P(CookieChoice, MatchesAsBrowsersDo)
{
    // cookieStringWithValidDomain reads from this shared storage, so storing the cookie here is
    // what puts it in reach of the call below.
    base::HTTPCookieStorage::sharedHTTPCookieStorage().setCookie(GetParam().cookie);
    auto text = WKWebView_CookiesManager::cookieStringWithValidDomain(GetParam().host, GetParam().path, GetParam().secure);
    // With one stored cookie, a match is just "name=v" with no separator, for example "c=v" for
    // PathPrefixOnSlash. A miss is the empty string.
    EXPECT_EQ(text, GetParam().sent ? GetParam().cookie.name + "=v" : "");
}

// Absolute expiry in seconds since the epoch, offset from now. The rows are built when the suite
// is instantiated, so seven hours ahead is still in the future while the tests run, and an hour
// ago is already past.
std::int64_t fromNow(std::int64_t seconds) { return static_cast<std::int64_t>(std::time(nullptr)) + seconds; }

// The rows show the rules. A leading-dot domain matches subdomains, but a host-only cookie matches
// its exact host alone. "badexample.com" shows that a suffix match needs a dot boundary, and a
// longer cookie domain never matches a shorter host. Hosts compare without case. "/app" covers
// "/app/page" but not "/application". Secure cookies go only to secure requests. A name containing
// a quote is never sent.
INSTANTIATE_TEST_SUITE_P(Cookies, CookieChoice, testing::Values(CookieCase { "SameHost", cookie("example.com"), "example.com", "/", false, true }, CookieCase { "DomainCookieForSubdomain", cookie(".example.com"), "www.example.com", "/", false, true }, CookieCase { "HostOnlyCookieNotForSubdomain", cookie("example.com"), "www.example.com", "/", false, false }, CookieCase { "NoDotBoundary", cookie(".example.com"), "badexample.com", "/", false, false }, CookieCase { "LongerCookieDomain", cookie(".www.example.com"), "example.com", "/", false, false }, CookieCase { "HostCaseIgnored", cookie(".Example.com"), "WWW.example.COM", "/", false, true }, CookieCase { "PathPrefixOnSlash", cookie("example.com", "/app"), "example.com", "/app/page", false, true }, CookieCase { "PathPrefixWithoutSlash", cookie("example.com", "/app"), "example.com", "/application", false, false }, CookieCase { "SecureOverHttps", cookie("example.com", "/", true), "example.com", "/", true, true }, CookieCase { "SecureNotOverHttp", cookie("example.com", "/", true), "example.com", "/", false, false }, CookieCase { "ExpiresInSevenHours", cookie("example.com", "/", false, fromNow(7 * 3600)), "example.com", "/", false, true }, CookieCase { "ExpiredAnHourAgo", cookie("example.com", "/", false, fromNow(-3600)), "example.com", "/", false, false }, CookieCase { "QuoteInName", cookie("example.com", "/", false, 0, "it's"), "example.com", "/", false, false }),
    [](const testing::TestParamInfo<CookieCase>& info) { return std::string(info.param.name); });

TEST(CookieTexts, FromADictionaryAndAsScript)
{
    // Entries are joined by ";" with no space, and the number 1 is written as "1".
    EXPECT_EQ(WKWebView_CookiesManager::cookieStringWithParam({ { "a", 1 }, { "b", "2" } }), "a=1;b=2");
    // An empty Json yields empty text rather than failing.
    EXPECT_EQ(WKWebView_CookiesManager::cookieStringWithParam(base::Json()), "");
    // Empties the shared storage so the quoted cookie is the only one the script text can hold.
    for (auto& stored : base::HTTPCookieStorage::sharedHTTPCookieStorage().cookies())
        base::HTTPCookieStorage::sharedHTTPCookieStorage().deleteCookie(stored);
    auto quoted = cookie("example.com");
    quoted.value = "x'y";
    base::HTTPCookieStorage::sharedHTTPCookieStorage().setCookie(quoted);
    // The script puts the header text inside a double-quoted literal, so the single quote in the
    // value stays as it is.
    EXPECT_EQ(WKWebView_CookiesManager::jsCookieStringWithValidDomain("example.com"), R"(document.cookie = "c=x'y";)");
}

class KitWebView : public testing::Test {
protected:
    void SetUp() override
    {
        // installDefaults hands back a manual run loop. Work the kit posts for later runs only
        // when a test calls runPending, which lets tests look at the state before and after.
        m_loop = testbackend::installDefaults();
        // Drops lines captured by earlier tests, so each test's log checks see only its own
        // output.
        logged.clear();
    }

    std::shared_ptr<testbackend::ManualRunLoop> m_loop;
    testsupport::CapturedLog logged;
};

TEST_F(KitWebView, CarriesTheBridgeInItsMainFrame)
{
    auto webView = ZBNWKWebView::make({});
    // The load makes the view build its engine, which forView then finds.
    webView->loadRequest(wk::URLRequest::withURL("https://example.test/"));
    auto* engine = ScriptedWebEngine::forView(*webView);
    // Picks out the user script that defines window.ZBNJSBridge, the bridge the page talks
    // through.
    auto bridge = std::find_if(engine->userScripts().begin(), engine->userScripts().end(),
        [](auto& script) { return script.source.find("window.ZBNJSBridge") != std::string::npos; });
    ASSERT_NE(bridge, engine->userScripts().end());
    EXPECT_EQ(bridge->injectionTime, wk::UserScript::InjectionTime::AtDocumentStart);
    EXPECT_TRUE(bridge->forMainFrameOnly);
}

TEST_F(KitWebView, GivenBackItIsEmptiedAndTheReusePageIsNoHistory)
{
    struct Holder : ui::Object { };
    auto holder = std::make_shared<Holder>();
    auto delegate = std::make_shared<wk::NavigationDelegate>();
    auto webView = ZBNWKWebView::make({});
    webView->setHolderObject(holder);
    webView->loadRequest(wk::URLRequest::withURL("https://example.test/a"));
    auto* engine = ScriptedWebEngine::forView(*webView);
    // Three commits give a history of a, b and c. goBack then leaves b current, so there is both a
    // back item and a forward item for the give-back to clear.
    engine->completeNavigation("https://example.test/a");
    engine->completeNavigation("https://example.test/b");
    engine->completeNavigation("https://example.test/c");
    webView->goBack();
    ASSERT_TRUE(webView->backItemURL());
    ASSERT_TRUE(webView->forwardItemURL());
    // The delegate and external-delegate mode are set before the give-back, so the checks after it
    // show what the give-back keeps.
    webView->setNavigationDelegate(delegate);
    WKWebView_ExternalNavigationDelegates::useExternalNavigationDelegate(*webView);

    // Given back, it keeps no way to the holder's other pages, already before the reuse page.
    webView->webViewEndReuse();
    // Both history items are gone as soon as webViewEndReuse returns, before the reuse page
    // commits.
    EXPECT_EQ(webView->backItemURL(), std::nullopt);
    EXPECT_EQ(webView->forwardItemURL(), std::nullopt);
    EXPECT_EQ(webView->holderObject(), nullptr);
    // The give-back keeps the navigation delegate, but drops the holder.
    EXPECT_EQ(webView->navigationDelegate(), delegate);
    // The give-back stops the current load once, then loads the reuse page and drops the page's
    // JavaScript callbacks as its last script.
    EXPECT_EQ(engine->stopCount(), 1);
    EXPECT_EQ(engine->loads().back().url, "kwebkit://reuse-webView");
    auto scripts = engine->evaluatedScripts();
    ASSERT_FALSE(scripts.empty());
    EXPECT_EQ(scripts.back(), "JSCallBackMethodManager.removeAllCallBacks();");
    engine->completeNavigation("kwebkit://reuse-webView");
    // Even after the reuse page commits, no back item leads to the holder's pages.
    EXPECT_FALSE(webView->canGoBack());

    webView->webViewWillReuse();
    // External-delegate mode is on after webViewWillReuse.
    EXPECT_TRUE(WKWebView_ExternalNavigationDelegates::isUseExternalDelegate(*webView));
    // The first page committed after lending has neither a back item nor a forward item, so the
    // reuse page never becomes a way back.
    engine->completeNavigation("https://example.test/next");
    EXPECT_FALSE(webView->canGoBack());
    EXPECT_FALSE(webView->canGoForward());
    engine->completeNavigation("https://example.test/next2");
    // The second page has a back item, so only the first commit after lending clears the history.
    EXPECT_TRUE(webView->canGoBack());
}

TEST_F(KitWebView, CookiesForALoadGoToTheEngineFirst)
{
    // engineCookies is one store shared by every view, so it is emptied before the count is
    // checked.
    ScriptedWebEngineFactory::engineCookies().clear();
    auto webView = ZBNWKWebView::make({});
    webView->zbn_loadRequestURL("https://shop.example.test:8443/cart", { { "a", 1 } });
    // Asking for the engine makes it exist, so forView can find it before anything loads.
    webView->engine();
    auto* engine = ScriptedWebEngine::forView(*webView);
    // A load that carries a cookie dictionary waits: nothing reaches the engine until the cookies
    // are in its store, and that step runs on the run loop.
    EXPECT_TRUE(engine->loads().empty());
    m_loop->runPending();
    ASSERT_EQ(ScriptedWebEngineFactory::engineCookies().size(), 1u);
    // The cookie's domain is the host alone, with port 8443 dropped, and the value 1 is written as
    // its text "1".
    EXPECT_EQ(ScriptedWebEngineFactory::engineCookies()[0].domain, "shop.example.test");
    EXPECT_EQ(ScriptedWebEngineFactory::engineCookies()[0].value, "1");
    ASSERT_EQ(engine->loads().size(), 1u);
    // The cookies travel only through the engine's store, never as a Cookie header on the request.
    EXPECT_FALSE(engine->loads()[0].request.valueForHTTPHeaderField("Cookie"));

    // Without a dictionary the load goes through at once: the count reaches 2 without runPending.
    webView->zbn_loadRequestURL("https://example.test/plain");
    EXPECT_EQ(engine->loads().size(), 2u);
    EXPECT_FALSE(engine->loads()[1].request.valueForHTTPHeaderField("Cookie"));
}

// The cookies' domain is the address's host as the one URL reading gives it: no port, no user,
// lower case, an IPv6 literal whole.
TEST_F(KitWebView, CookieDomainIsTheHostWithoutPortOrUser)
{
    // Each case pairs an address with the cookie domain it must yield. Brackets stay on an IPv6
    // literal, user info and port are dropped, the host is lower-cased, and an IPv4 literal is
    // kept whole.
    struct {
        const char* address;
        const char* domain;
    } cases[] = {
        { "http://[::1]:8080/", "[::1]" },
        { "https://user:pw@Shop.Example.TEST:8443/a", "shop.example.test" },
        { "http://127.0.0.1:8417/index.html", "127.0.0.1" },
    };
    for (auto& c : cases) {
        // The store is shared, so it is emptied for each case. The single "a" entry then gives
        // exactly one cookie per load.
        ScriptedWebEngineFactory::engineCookies().clear();
        auto webView = ZBNWKWebView::make({});
        webView->zbn_loadRequestURL(c.address, { { "a", 1 } });
        m_loop->runPending();
        ASSERT_EQ(ScriptedWebEngineFactory::engineCookies().size(), 1u) << c.address;
        EXPECT_EQ(ScriptedWebEngineFactory::engineCookies()[0].domain, c.domain) << c.address;
    }
}

// A cookie value that is no text is written as its JSON, null as "null", both in the header text
// and for the engine's store; bytes that are no UTF-8 inside it become the replacement character.
TEST_F(KitWebView, CookieValuesThatAreNoTextAreWrittenAsJSON)
{
    base::Json values = { { "n", nullptr }, { "list", { 1, "x" } }, { "on", true }, { "bad", { "\xff" } } };
    // The entries were written as n, list, on, bad, but the text comes out in key order: bad,
    // list, n, on.
    EXPECT_EQ(WKWebView_CookiesManager::cookieStringWithParam(values), "bad=[\"\xEF\xBF\xBD\"];list=[1,\"x\"];n=null;on=true");

    ScriptedWebEngineFactory::engineCookies().clear();
    auto webView = ZBNWKWebView::make({});
    webView->zbn_loadRequestURL("https://example.test/cart", values);
    m_loop->runPending();
    // Values are compared by name, so the order of the engine's store does not matter.
    std::map<std::string, std::string> stored;
    for (auto& cookie : ScriptedWebEngineFactory::engineCookies())
        stored[cookie.name] = cookie.value;
    EXPECT_EQ(stored, (std::map<std::string, std::string> { { "bad", "[\"\xEF\xBF\xBD\"]" }, { "list", "[1,\"x\"]" }, { "n", "null" }, { "on", "true" } }));
}

// One user-agent row. type selects how the text is used, system is the device's major version, and
// expectedLog is the one line the sync must write, or empty when the row does not check the log.
struct AgentCase {
    const char* name;
    long type;
    std::string text;
    int system;
    // A leading "SYSTEM" stands for the engine's own agent, and whatever follows it is appended.
    std::string expectedAgent; // "" : unchanged
    std::string expectedLog;
};

// Reuses the fixture, so each row also gets the run loop and a fresh log.
class KitUserAgent : public KitWebView, public testing::WithParamInterface<AgentCase> { };

TEST_P(KitUserAgent, SyncsByType)
{
    // Sets the device's major system version for this row before the view is made.
    auto profile = ui::Device::current();
    profile.systemMajor = GetParam().system;
    ui::Device::setCurrent(profile);
    auto webView = ZBNWKWebView::make({});
    // Clears lines written while the view was built, so only the sync's output is compared.
    logged.clear();
    webView->zbn_syncCustomUserAgentWithType(GetParam().type, GetParam().text);
    auto system = ScriptedWebEngineFactory::engineUserAgent();
    std::string expected = GetParam().expectedAgent;
    // Swaps the "SYSTEM" prefix for the engine's agent. For example, "SYSTEM-Kit/1" becomes that
    // agent followed by "-Kit/1".
    if (expected.rfind("SYSTEM", 0) == 0)
        expected = system + expected.substr(6);
    // Below system 9 the custom agent stays empty for any type and text.
    EXPECT_EQ(webView->customUserAgent(), GetParam().system >= 9 ? expected : "");
    if (!GetParam().expectedLog.empty()) {
        // When a log line is expected, it must be the only line written.
        EXPECT_EQ(logged.lines(), (std::vector<std::string> { GetParam().expectedLog }));
    }
}

// Type 0 uses the engine's agent alone and ignores the text "x". Type 1 uses the text alone, and
// type 2 joins the two with "-". EmptyText uses type 0, which otherwise ignores the text, yet it
// still logs and leaves the agent unchanged, so empty text is rejected whatever the type. Type 3
// logs its number and changes nothing.
INSTANTIATE_TEST_SUITE_P(Types, KitUserAgent, testing::Values(AgentCase { "SystemAgent", 0, "x", 12, "SYSTEM", "" }, AgentCase { "TextAlone", 1, "Kit/1", 12, "Kit/1", "" }, AgentCase { "SystemAndText", 2, "Kit/1", 12, "SYSTEM-Kit/1", "" }, AgentCase { "EmptyText", 0, "", 12, "", "WKWebView (SyncConfigUserAgent) config with invalid string" }, AgentCase { "UnknownType", 3, "Kit/1", 12, "", "WKWebView (SyncConfigUA) config with invalid type :3" }, AgentCase { "BeforeNineRegistersTheDefault", 1, "Kit/1", 8, "", "" }),
    [](const testing::TestParamInfo<AgentCase>& info) { return std::string(info.param.name); });

TEST_F(KitWebView, TakenAgainItKeepsNoPageOfTheLastHolder)
{
    // Taken with a history of its own, the web view starts from its current page alone.
    auto webView = ZBNWKWebView::make({});
    webView->loadRequest(wk::URLRequest::withURL("https://example.test/a"));
    auto* engine = ScriptedWebEngine::forView(*webView);
    engine->completeNavigation("https://example.test/a");
    engine->completeNavigation("https://example.test/b");
    // With a history of a and b, webViewWillReuse clears the back item at once.
    webView->webViewWillReuse();
    EXPECT_EQ(webView->backItemURL(), std::nullopt);

    // Given back and lent again before the reuse page commits: the next page has no way back
    // to the last holder's page.
    engine->completeNavigation("https://example.test/c");
    // The view is given back and lent again at once, and the reuse page never commits in between.
    webView->webViewEndReuse();
    webView->webViewWillReuse();
    // Committing "next" clears the way back to c, even though no reuse page came before it.
    engine->completeNavigation("https://example.test/next");
    EXPECT_EQ(webView->backItemURL(), std::nullopt);
    EXPECT_FALSE(webView->canGoBack());
    // Only the first page after the give-back clears the history.
    engine->completeNavigation("https://example.test/next2");
    EXPECT_EQ(webView->backItemURL(), std::optional<std::string>("https://example.test/next"));
}

TEST_F(KitWebView, BridgeServesTheHostsTheAppOpenedAndAddedUntilGivenBack)
{
    auto webView = ZBNWKWebView::make({});
    // A new view serves no host until a load or addBridgeHost adds one.
    EXPECT_TRUE(webView->bridgeHosts().empty());
    // The host is stored lower-cased, without port, path or query.
    webView->zbn_loadRequestURL("https://Shop.Example.test:8443/a?b");
    // Loading the reuse page this way adds no host, which is why the set below holds only two.
    webView->zbn_loadRequest(wk::URLRequest::withURL("kwebkit://reuse-webView"));
    // Added hosts are lower-cased too.
    webView->addBridgeHost("Pay.Example.test");
    EXPECT_EQ(webView->bridgeHosts(), (std::set<std::string> { "shop.example.test", "pay.example.test" }));
    webView->webViewEndReuse();
    // The give-back empties the set, so the next holder starts with no bridge hosts.
    EXPECT_TRUE(webView->bridgeHosts().empty());
}

TEST_F(KitWebView, BridgeScriptIsPartOfTheProgram)
{
    // The main bundle now points at a path that does not exist, so the script cannot be read from
    // a resource there.
    base::Bundle::setMainBundle("/nonexistent");
    std::string script = ZBNWKWebView::bridgeScript();
    EXPECT_NE(script.find("window.Callback"), std::string::npos);
    EXPECT_NE(script.find("JSCallBackMethodManager"), std::string::npos);
    auto webView = ZBNWKWebView::make({});
    webView->loadRequest(wk::URLRequest::withURL("https://example.test/"));
    auto* engine = ScriptedWebEngine::forView(*webView);
    // The injected user script contains the whole bridge script.
    EXPECT_TRUE(std::any_of(engine->userScripts().begin(), engine->userScripts().end(), [&](auto& user) { return user.source.find(script) != std::string::npos; }));
    // No line is logged while the script is built or injected.
    EXPECT_TRUE(logged.lines().empty());
}

TEST_F(KitWebView, EndOfReuseClearsTheScrollViewDelegate)
{
    auto webView = ZBNWKWebView::make({});
    auto delegate = std::make_shared<ui::ScrollViewDelegate>();
    webView->scrollView()->setDelegate(delegate);
    // The give-back sets the scroll view's delegate to null rather than leaving the holder's
    // delegate in place.
    webView->webViewEndReuse();
    EXPECT_EQ(webView->scrollView()->delegate(), nullptr);
}

TEST_F(KitWebView, PageSessionChangesWithEveryPageAndEveryLend)
{
    auto webView = ZBNWKWebView::make({});
    webView->loadRequest(wk::URLRequest::withURL("https://example.test/a"));
    auto* engine = ScriptedWebEngine::forView(*webView);
    engine->completeNavigation("https://example.test/a");
    // The session is sampled after two commits, after the give-back and after lending. A set of
    // size 4 shows that all four values differ.
    std::set<std::uint64_t> sessions { webView->pageSession() };
    engine->completeNavigation("https://other.test/b");
    sessions.insert(webView->pageSession());
    webView->webViewEndReuse();
    sessions.insert(webView->pageSession());
    webView->webViewWillReuse();
    sessions.insert(webView->pageSession());
    EXPECT_EQ(sessions.size(), 4u);
}

class KitPool : public KitWebView {
protected:
    struct Holder : ui::Object { };
    // Each test builds its own pool rather than using the shared instance, so builtCount and both
    // sets start empty.
    ZBNWKWebViewPool pool;
};

TEST_F(KitPool, LendsTheIdleViewThenBuildsOne)
{
    // A null holder gets no view, and nothing is built for it: the count below is 2.
    EXPECT_EQ(pool.getReusedWebViewForHolder(nullptr), nullptr);
    // Preparing is posted to the run loop, so the idle set stays empty until runPending.
    pool._prepareReuseWebView();
    EXPECT_TRUE(pool.reusableWebViewSet().empty());
    m_loop->runPending();
    ASSERT_EQ(pool.reusableWebViewSet().size(), 1u);
    auto idle = pool.reusableWebViewSet()[0];
    auto* engine = ScriptedWebEngine::forView(*idle);
    ASSERT_NE(engine, nullptr); // its engine runs already: it loaded the reuse page
    EXPECT_EQ(engine->loads().back().url, "kwebkit://reuse-webView");

    auto first = std::make_shared<Holder>();
    auto second = std::make_shared<Holder>();
    // The first holder gets the prepared idle view, with external-delegate mode on.
    auto lentFirst = pool.getReusedWebViewForHolder(first);
    EXPECT_EQ(lentFirst, idle);
    EXPECT_TRUE(WKWebView_ExternalNavigationDelegates::isUseExternalDelegate(*lentFirst));
    // Nothing is idle any more, so a new view is built for the second holder, and that view does
    // not have external-delegate mode on.
    auto lentSecond = pool.getReusedWebViewForHolder(second);
    EXPECT_NE(lentSecond, idle);
    EXPECT_FALSE(WKWebView_ExternalNavigationDelegates::isUseExternalDelegate(*lentSecond));
    EXPECT_EQ(lentSecond->holderObject(), second);
    // Two views were built: the prepared one and the one for the second holder.
    EXPECT_EQ(pool.builtCount(), 2u);
    EXPECT_EQ(pool.visiableWebViewSet().size(), 2u);
}

TEST_F(KitPool, GoneHolderGivesTheViewBackAtTheNextLend)
{
    auto holder = std::make_shared<Holder>();
    auto webView = pool.getReusedWebViewForHolder(holder);
    // The view is left lent with no live holder. The pool finds this at the next lend, gives the
    // view back and lends it again, so builtCount stays 1 and the reuse page is the last load.
    holder.reset();
    auto next = std::make_shared<Holder>();
    auto lent = pool.getReusedWebViewForHolder(next);
    EXPECT_EQ(lent, webView);
    EXPECT_EQ(pool.builtCount(), 1u);
    EXPECT_EQ(ScriptedWebEngine::forView(*lent)->loads().back().url, "kwebkit://reuse-webView");
}

TEST_F(KitPool, GiveBackEndsTheReuse)
{
    auto holder = std::make_shared<Holder>();
    auto webView = pool.getReusedWebViewForHolder(holder);
    webView->loadRequest(wk::URLRequest::withURL("https://example.test/a"));
    auto* engine = ScriptedWebEngine::forView(*webView);
    engine->completeNavigation("https://example.test/a");
    auto delegate = std::make_shared<ui::ScrollViewDelegate>();
    webView->scrollView()->setDelegate(delegate);
    // The stop count is taken here, so the check below shows the give-back adds exactly one stop.
    int stops = engine->stopCount();
    // recycleReusedWebView runs the same end of reuse as webViewEndReuse: holder and scroll
    // delegate cleared, load stopped, reuse page loaded and callbacks removed.
    pool.recycleReusedWebView(webView);
    EXPECT_EQ(webView->holderObject(), nullptr);
    EXPECT_EQ(webView->scrollView()->delegate(), nullptr);
    EXPECT_EQ(engine->stopCount(), stops + 1);
    EXPECT_EQ(engine->loads().back().url, "kwebkit://reuse-webView");
    EXPECT_EQ(engine->evaluatedScripts().back(), "JSCallBackMethodManager.removeAllCallBacks();");
}

// The blank page a view waits on in the pool runs none of the view's scripts, whichever way the
// view reaches it; every other page runs them all; and while it waits the view follows that
// empty page, at its top.
TEST_F(KitPool, OnlyTheReusePageRunsWithoutTheViewsScripts)
{
    pool._prepareReuseWebView();
    m_loop->runPending();
    ASSERT_EQ(pool.reusableWebViewSet().size(), 1u);
    auto webView = pool.reusableWebViewSet()[0];
    // The frame is 320 by 480, which is the content size the give-back restores below.
    webView->setFrame({ 0, 0, 320, 480 });
    auto* engine = ScriptedWebEngine::forView(*webView);
    ASSERT_NE(engine, nullptr);
    // The user scripts are installed even though the pre-warm load did not run them, so whether
    // they run is decided for each load.
    EXPECT_FALSE(engine->userScripts().empty());

    auto holder = std::make_shared<Holder>();
    ASSERT_EQ(pool.getReusedWebViewForHolder(holder), webView);
    webView->loadRequest(wk::URLRequest::withURL("https://example.test/a"));
    engine->completeNavigation("https://example.test/a");
    // The page reports an offset of 300 and a height of 2000. After the give-back, the offset is
    // back at 0,0 and the content size equals the frame.
    engine->postScriptMessage("siteshellScrollView", base::Json::parse(R"({"x":0,"y":300,"width":320,"height":2000})"));
    // An upper-case scheme still counts as the reuse page (row 3).
    webView->loadRequest(wk::URLRequest::withURL("KWEBKIT://reuse-webView"));
    // HTML with an empty base URL runs the scripts (row 4).
    webView->loadHTMLString("<p>template</p>", "");
    pool.recycleReusedWebView(webView);
    EXPECT_EQ(webView->scrollView()->contentOffset(), (ui::Point { 0, 0 }));
    EXPECT_EQ(webView->scrollView()->contentSize(), (ui::Size { 320, 480 }));
    // Going back or forward leaves the blank page for one that runs them.
    webView->goBack();
    EXPECT_TRUE(engine->userScriptsEnabled());
    webView->loadRequest(wk::URLRequest::withURL("kwebkit://reuse-webView"));
    webView->goForward();
    EXPECT_TRUE(engine->userScriptsEnabled());
    // The given-back view is idle again, so the next lend returns it.
    ASSERT_EQ(pool.getReusedWebViewForHolder(std::make_shared<Holder>()), webView);
    // HTML loaded with the reuse page as its base URL counts as the reuse page too (row 7).
    webView->loadHTMLString("<p>template</p>", "kwebkit://reuse-webView");
    webView->loadRequest(wk::URLRequest::withURL("https://example.test/b"));

    const struct {
        const char* url;
        bool runsUserScripts;
    } expected[] = {
        { "kwebkit://reuse-webView", false }, // the pre-warm
        { "https://example.test/a", true },
        { "KWEBKIT://reuse-webView", false },
        { "", true },
        { "kwebkit://reuse-webView", false }, // given back
        { "kwebkit://reuse-webView", false },
        { "kwebkit://reuse-webView", false },
        { "https://example.test/b", true },
    };
    auto& loads = engine->loads();
    // Eight loads: the pre-warm, a, the upper-case reuse page, the HTML, the give-back, the
    // reload, the HTML with the reuse base, and b.
    ASSERT_EQ(loads.size(), std::size(expected));
    for (std::size_t i = 0; i < loads.size(); ++i) {
        EXPECT_EQ(loads[i].url, expected[i].url) << i;
        EXPECT_EQ(loads[i].runsUserScripts, expected[i].runsUserScripts) << i;
    }
}

TEST_F(KitPool, GiveBackTwiceOrUnknownChangesNothing)
{
    auto holder = std::make_shared<Holder>();
    auto webView = pool.getReusedWebViewForHolder(holder);
    // The first give-back moves the view to the idle set. The second, one for a view the pool
    // never lent, and one for null all change nothing, so the view appears once.
    pool.recycleReusedWebView(webView);
    pool.recycleReusedWebView(webView);
    pool.recycleReusedWebView(ZBNWKWebView::make({}));
    pool.recycleReusedWebView(nullptr);
    EXPECT_EQ(pool.reusableWebViewSet(), (std::vector<std::shared_ptr<ZBNWKWebView>> { webView }));
    EXPECT_TRUE(pool.visiableWebViewSet().empty());
}

TEST_F(KitPool, MemoryWarningDropsOnlyIdleViews)
{
    auto holder = std::make_shared<Holder>();
    // This holder stays alive, so its view must survive the warning.
    auto kept = pool.getReusedWebViewForHolder(holder);
    auto idle = pool.getReusedWebViewForHolder(std::make_shared<Holder>()); // its holder is gone at once
    std::weak_ptr<ZBNWKWebView> idleWeak = idle;
    // The test keeps only a weak reference, so expiry below shows the pool released the last
    // strong one.
    idle.reset();
    base::NotificationCenter::defaultCenter().post(ZBNWKWebViewPool::memoryWarningNotification);
    m_loop->runPending(); // the parked page's last script completes
    // The view whose holder was gone is given back and then dropped with the other idle views,
    // while the lent one stays.
    EXPECT_TRUE(pool.reusableWebViewSet().empty());
    EXPECT_EQ(pool.visiableWebViewSet(), (std::vector<std::shared_ptr<ZBNWKWebView>> { kept }));
    EXPECT_TRUE(idleWeak.expired());
    EXPECT_TRUE(logged.has("RTWKWebView dealloc"));
    pool.getReusedWebViewForHolder(std::make_shared<Holder>());
    // Nothing is idle after the warning, so this lend builds a third view.
    EXPECT_EQ(pool.builtCount(), 3u);
}

TEST_F(KitPool, GiveBackFromInsideAGiveBackIsHandled)
{
    // A delegate told of the stopped load gives another web view back at that moment.
    struct Recycler : wk::NavigationDelegate {
        // A raw pointer to the fixture's pool, which outlives this delegate within the test.
        ZBNWKWebViewPool* pool;
        std::shared_ptr<ZBNWKWebView> other;
        void didFailProvisionalNavigation(wk::WebView&, const wk::Navigation&, const wk::Error&) override
        {
            // exchange empties other first, so a repeated failure callback cannot give b back
            // twice.
            if (auto view = std::exchange(other, nullptr))
                pool->recycleReusedWebView(view);
        }
    };
    auto holderA = std::make_shared<Holder>();
    auto holderB = std::make_shared<Holder>();
    auto a = pool.getReusedWebViewForHolder(holderA);
    auto b = pool.getReusedWebViewForHolder(holderB);
    auto recycler = std::make_shared<Recycler>();
    recycler->pool = &pool;
    recycler->other = b;
    a->setNavigationDelegate(recycler);
    a->loadRequest(wk::URLRequest::withURL("https://example.test/"));
    // A provisional navigation is running on a, so the give-back's stop has a load to fail.
    ScriptedWebEngine::forView(*a)->startProvisionalNavigation("https://example.test/");
    // Stopping fails the load in progress, synchronously, as engines do.
    ScriptedWebEngine::forView(*a)->failNavigation(wk::Error { -999, "NSURLErrorDomain", "cancelled" });
    // Inside a's give-back, the delegate gives b back. Afterwards both views are idle and none is
    // lent.
    pool.recycleReusedWebView(a);
    EXPECT_TRUE(pool.visiableWebViewSet().empty());
    EXPECT_EQ(pool.reusableWebViewSet().size(), 2u);
}

TEST_F(KitPool, LaunchHookIsInstalledAndRunsOnce)
{
    // The launch hook is already installed before any launch notification is posted.
    EXPECT_TRUE(ZBNWKWebViewPool::isLoaded());
    auto& shared = ZBNWKWebViewPool::sharedInstance();
    auto before = shared.reusableWebViewSet().size();
    base::NotificationCenter::defaultCenter().post(ZBNWKWebViewPool::launchNotification);
    base::NotificationCenter::defaultCenter().post(ZBNWKWebViewPool::launchNotification);
    m_loop->runPending();
    // Two posts add only one view, because the observer removes itself after the first.
    EXPECT_EQ(shared.reusableWebViewSet().size(), before + 1);
    EXPECT_FALSE(ZBNWKWebViewPool::isLoaded()); // the observer removed itself
    // Drops the shared pool's idle views, including the one added here.
    shared.cleanReusableViews();
}

} // namespace

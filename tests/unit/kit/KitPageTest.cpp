// The kit page's own behaviour: initialisers and defaults, the container and the first load,
// the navigation policy, load events to its delegate, the progress bar and the title, the
// script panels, and giving the web view back.
#include "KitPageFixture.h"
#include "common/CapturedLog.h"
#include "common/HandOffSteps.h"
#include "ui/AlertController.h"
#include "ui/ProgressView.h"
#include "ui/TextField.h"
#include "web/kit/UIProgressView+WKWebView.h"
#include "web/kit/ZBNWKCustomProtocol.h"
#include "testing/ScriptedHttpTransport.h"

namespace {

using namespace kitpagetest;

// What a page's delegate heard, in order.
struct RecordingDelegate final : ZBNWebViewControllerDelegate {
    void webViewControllerWillGoBack(ZBNWebViewController&) override { events.push_back("willGoBack"); }
    void webViewControllerWillGoForward(ZBNWebViewController&) override { events.push_back("willGoForward"); }
    void webViewControllerWillReload(ZBNWebViewController&) override { events.push_back("willReload"); }
    void webViewControllerWillStop(ZBNWebViewController&) override { events.push_back("willStop"); }
    void webViewControllerDidStartLoad(ZBNWebViewController&) override { events.push_back("start"); }
    void webViewControllerDidFinishLoad(ZBNWebViewController&) override { events.push_back("finish"); }
    // A failure is recorded with its error code. This lets the expected sequences tell a
    // cancellation (-999) apart from a real failure (-1003).
    void didFailLoadWithError(ZBNWebViewController&, const wk::Error& error) override { events.push_back("fail " + std::to_string(error.code)); }
    // The events are kept in arrival order, and the tests compare whole sequences or their tail.
    std::vector<std::string> events;
};

// --- Initialisers and defaults -------------------------------------------------------------

struct InitCase {
    const char* name;
    // A factory that calls exactly one of the page's initialisers.
    std::function<std::shared_ptr<ZBNWebViewController>()> make;
    // The expected request address. A nullopt means the page must have no request at all, and the
    // test stops there.
    std::optional<std::string> url;
    // The expected Cookie header value. A nullopt means the request carries no Cookie header.
    std::optional<std::string> cookie;
    // The expected HTTP method. It is never compared when url is nullopt, because the test returns
    // first.
    const char* method;
};

class KitPageInitialisers : public KitPageTestWithParam<InitCase> { };

TEST_P(KitPageInitialisers, KeepTheRequestAndItsCookieHeader)
{
    // These pages are made without openKitPage, so an empty shared configuration is set before the
    // initialiser runs.
    KXConfig::setSharedInstance(KXConfig::fromObject({}));
    auto page = GetParam().make();
    ASSERT_TRUE(page->webView());
    if (!GetParam().url) {
        EXPECT_FALSE(page->request());
        return;
    }
    ASSERT_TRUE(page->request());
    EXPECT_EQ(page->request()->url, *GetParam().url);
    EXPECT_EQ(page->request()->HTTPMethod, GetParam().method);
    EXPECT_EQ(page->request()->valueForHTTPHeaderField("Cookie"), GetParam().cookie);
}

wk::URLRequest postRequest()
{
    auto post = wk::URLRequest::withURL("https://kit.test/form");
    post.HTTPMethod = "POST";
    post.HTTPBody = std::vector<std::uint8_t> { 'a', '=', '1' };
    return post;
}

// The cookie JSON becomes name=value pairs joined by ";" with no space, for example { a: 1, b: "x"
// } gives "a=1;b=x", with the string value unquoted. A null or empty object adds no header. The
// plain initialiser has no request.
INSTANTIATE_TEST_SUITE_P(Pages, KitPageInitialisers,
    testing::Values(
        InitCase { "URLString", [] { return ZBNWebViewController::initWithURLString("https://kit.test/a"); }, "https://kit.test/a", std::nullopt, "GET" },
        InitCase { "URL", [] { return ZBNWebViewController::initWithURL("https://kit.test/b"); }, "https://kit.test/b", std::nullopt, "GET" },
        InitCase { "OneCookie", [] { return ZBNWebViewController::initWithURL("https://kit.test/c", Json { { "a", 1 } }); }, "https://kit.test/c", "a=1", "GET" },
        InitCase { "TwoCookies", [] { return ZBNWebViewController::initWithURL("https://kit.test/c", Json { { "a", 1 }, { "b", "x" } }); }, "https://kit.test/c", "a=1;b=x", "GET" },
        InitCase { "NullCookies", [] { return ZBNWebViewController::initWithURL("https://kit.test/d", Json()); }, "https://kit.test/d", std::nullopt, "GET" },
        InitCase { "EmptyCookies", [] { return ZBNWebViewController::initWithURL("https://kit.test/e", Json::object()); }, "https://kit.test/e", std::nullopt, "GET" },
        InitCase { "Post", [] { return ZBNWebViewController::initWithURLRequest(postRequest()); }, "https://kit.test/form", std::nullopt, "POST" },
        InitCase { "Plain", [] { return ZBNWebViewController::init(); }, std::nullopt, std::nullopt, "" }),
    [](const auto& info) { return std::string(info.param.name); });

struct LoadingTypeCase {
    int loadingType;
    // Loading type 0 has no bar; types 1 and 2 both show one.
    bool showProgressView;
};

class KitPageLoadingType : public KitPageTestWithParam<LoadingTypeCase> { };

TEST_P(KitPageLoadingType, ChoosesTheProgressBarAndItsObserver)
{
    auto& page = openKitPage({ { "loadingAnimationType", GetParam().loadingType }, { "supportActionBar", true }, { "titleBarText", "Kit" } });
    EXPECT_EQ(page.showProgressView(), GetParam().showProgressView);
    // The defaults every page starts with: a 60-second timeout, a reload that ignores the local
    // cache, no back-forward swipe (on the page or the engine), the "back" and "close" image
    // names, no cookie storage and no ended process.
    EXPECT_EQ(page.timeoutInternal(), 60.0);
    EXPECT_EQ(page.cachePolicy(), wk::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    EXPECT_FALSE(page.allowsBFNavigationGesture());
    EXPECT_FALSE(kitEngine().allowsBackForwardNavigationGestures());
    EXPECT_EQ(page.backItemImgName(), "back");
    EXPECT_EQ(page.closeItemImgName(), "close");
    EXPECT_FALSE(page.useCookieStorage());
    EXPECT_FALSE(page.terminate());

    // The progress is observed only with a bar; the bar then lies on the navigation bar.
    kitEngine().setEstimatedProgress(0.4);
    auto bar = page.progressView();
    // The bar lies on the navigation bar exactly when the loading type shows it. Without a bar the
    // reported 0.4 never reaches it and it stays at 0.
    EXPECT_EQ(bar->superview() == m_kitNavigation->navigationBar(), GetParam().showProgressView);
    EXPECT_EQ(bar->progress(), GetParam().showProgressView ? 0.4f : 0.0f);
    // The title is always observed, and shows the configured title, not the document's.
    page.navigationItem()->setTitle("");
    kitEngine().setTitle("Document title");
    EXPECT_EQ(page.navigationItem()->title(), "Kit");
}

INSTANTIATE_TEST_SUITE_P(Types, KitPageLoadingType,
    testing::Values(LoadingTypeCase { 0, false }, LoadingTypeCase { 1, true }, LoadingTypeCase { 2, true }),
    [](const auto& info) { return "Type" + std::to_string(info.param.loadingType); });

TEST_F(KitPageTest, TheBackForwardSwipeSettingReachesTheWebView)
{
    auto& page = openKitPage({});
    page.setAllowsBFNavigationGesture(true);
    EXPECT_TRUE(kitEngine().allowsBackForwardNavigationGestures());
}

// Opening any page registers the custom protocol and routes both the "post" and "kwebkit" schemes
// to it.
TEST_F(KitPageTest, EveryPageRoutesTheKitSchemesToItsProtocol)
{
    openKitPage({});
    EXPECT_TRUE(wk::URLProtocol::isRegistered("ZBNWKCustomProtocol"));
    EXPECT_TRUE(wk::URLProtocol::isRouted("post"));
    EXPECT_TRUE(wk::URLProtocol::isRouted("kwebkit"));
}

// --- The container ---------------------------------------------------------------------------

struct ReserveCase {
    const char* name;
    bool xSeries;
    bool actionBar;
    bool navigator;
    double reserved;
};

class KitPageContainer : public KitPageTestWithParam<ReserveCase> { };

TEST_P(KitPageContainer, KeepsRoomForTheBars)
{
    // The X-series case uses a 375 by 812 screen; the other cases use the default phone profile.
    const auto device = GetParam().xSeries ? phone({ 375, 812 }, 34) : phone();
    auto& page = openKitPage({ { "supportActionBar", GetParam().actionBar }, { "supportNavigator", GetParam().navigator },
                                 { "menu", Json::array({ { { "action", "@home" }, { "text", "Home" }, { "icon", "home" } } }) } },
        plainPage(), device);
    auto container = page.containerView();
    ASSERT_TRUE(container);
    EXPECT_EQ(container->tag(), 1000);
    EXPECT_EQ(container->frame().origin.y, 0);
    EXPECT_EQ(container->frame().width(), device.screenSize.width);
    EXPECT_EQ(device.screenSize.height - container->frame().height(), GetParam().reserved);
    EXPECT_EQ(page.webView()->superview(), container);
    EXPECT_EQ(page.webView()->frame(), (ui::Rect { 0, 0, container->frame().width(), container->frame().height() }));
}

// Each value with both bars is the sum of the single-bar values: 171 = 88 + 83 on the X-series and
// 108 = 64 + 44 on the plain phone. With no bars the container fills the screen.
INSTANTIATE_TEST_SUITE_P(Devices, KitPageContainer,
    testing::Values(
        ReserveCase { "XSeriesBothBars", true, true, true, 171 },
        ReserveCase { "PlainBothBars", false, true, true, 108 },
        ReserveCase { "XSeriesNavigationBar", true, true, false, 88 },
        ReserveCase { "PlainNavigationBar", false, true, false, 64 },
        ReserveCase { "XSeriesToolBar", true, false, true, 83 },
        ReserveCase { "PlainToolBar", false, false, true, 44 },
        ReserveCase { "NoBars", false, false, false, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

// --- The first load ----------------------------------------------------------------------------

struct HomeLoadCase {
    const char* name;
    // This switches isLoadRealAddressByUrl, which fetches the home address and loads the text it
    // returns instead.
    bool indirection;
    // A value written under "KXRealURL" in the user defaults before the page opens.
    std::optional<std::string> stored;
    std::vector<std::string> loadsBeforeAnswer;
    std::vector<std::string> loadsAfterAnswer;
    // How many requests reach the home address.
    size_t fetches;
};

class KitPageHomeLoad : public KitPageTestWithParam<HomeLoadCase> { };

// The home load takes the place of the page's own request once that request was answered;
// with the real-address indirection and nothing stored, the request's page stays until the
// fetched address arrives.
TEST_P(KitPageHomeLoad, FollowsThePagesOwnRequest)
{
    auto http = testbackend::ScriptedHttpTransport::install();
    // The body of the home address's reply is itself the address to load.
    http->script("https://kit.test/home", testbackend::HttpReply::text("https://kit.test/real"));
    if (GetParam().stored)
        setDefault("KXRealURL", *GetParam().stored);
    openKitPage({ { "url", "https://kit.test/home" }, { "isLoadRealAddressByUrl", GetParam().indirection } },
        plainPage("https://kit.test/own"));
    auto& engine = kitEngine();
    EXPECT_EQ(engine.loadedURLs(), GetParam().loadsBeforeAnswer);
    // Completing the page's own navigation is what releases the home load (or the fetch) queued
    // behind it.
    engine.completeNavigation("https://kit.test/own");
    m_loop->runPending();
    EXPECT_EQ(engine.loadedURLs(), GetParam().loadsAfterAnswer);
    EXPECT_EQ(http->requestCount("https://kit.test/home"), GetParam().fetches);
    // A real address may only be present when at least one fetch was made.
    EXPECT_FALSE(m_kitPage->kxWebViewRealURL().has_value() && GetParam().fetches == 0);
}

INSTANTIATE_TEST_SUITE_P(Configurations, KitPageHomeLoad,
    testing::Values(
        HomeLoadCase { "WithoutIndirection", false, std::nullopt, { "https://kit.test/own" }, { "https://kit.test/own", "https://kit.test/home" }, 0 },
        HomeLoadCase { "WithAStoredAddress", true, "https://kit.test/stored", { "https://kit.test/own" }, { "https://kit.test/own", "https://kit.test/stored" }, 1 },
        HomeLoadCase { "FetchedAddress", true, std::nullopt, { "https://kit.test/own" }, { "https://kit.test/own", "https://kit.test/real" }, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

// The own request is never answered here. After homeLoadWait the home load follows anyway, as the
// second load.
TEST_F(KitPageTest, AHomeLoadDoesNotWaitLongForAnUnansweredRequest)
{
    openKitPage({ { "url", "https://kit.test/home" } }, plainPage("https://kit.test/own"));
    EXPECT_EQ(kitEngine().loadedURLs(), (std::vector<std::string> { "https://kit.test/own" }));
    m_loop->advance(ZBNWebViewController::homeLoadWait);
    EXPECT_EQ(kitEngine().loadedURLs(), (std::vector<std::string> { "https://kit.test/own", "https://kit.test/home" }));
}

TEST_F(KitPageTest, TheRealAddressIsNothingUntilAFetchSucceeds)
{
    auto http = testbackend::ScriptedHttpTransport::install();
    http->script("https://kit.test/home", testbackend::HttpReply::failure(base::HTTPError::Kind::Network));
    http->script("https://kit.test/home", testbackend::HttpReply::text("https://kit.test/real"));
    auto& page = openKitPage({ { "url", "https://kit.test/home" }, { "isLoadRealAddressByUrl", true } }, plainPage("https://kit.test/own"));
    kitEngine().completeNavigation("https://kit.test/own");
    m_loop->runPending();
    EXPECT_FALSE(page.kxWebViewRealURL());
    // The failed fetch leaves no real address and puts the retry message on the progress overlay.
    EXPECT_EQ(ui::ProgressOverlay::status(), "获取失败,请点击刷新重试");
    // A refresh fetches again, and loads the address once it arrives.
    page.refreshButtonClicked(nullptr);
    m_loop->runPending();
    EXPECT_EQ(page.kxWebViewRealURL(), "https://kit.test/real");
    EXPECT_EQ(kitEngine().loadedURLs().back(), "https://kit.test/real");
}

TEST_F(KitPageTest, TheRequestLoadsWithTheTimeOutAndCachePolicy)
{
    openKitPage({}, [] { return ZBNWebViewController::initWithURL("https://kit.test/c", Json { { "a", 1 } }); });
    // The first recorded load carries the initialiser's request, with its cookie header, the
    // 60-second timeout and the cache policy.
    const auto& loads = kitEngine().loads();
    ASSERT_FALSE(loads.empty());
    EXPECT_EQ(loads.front().request.url, "https://kit.test/c");
    EXPECT_EQ(loads.front().request.valueForHTTPHeaderField("Cookie"), "a=1");
    EXPECT_EQ(loads.front().request.timeoutInterval, 60.0);
    EXPECT_EQ(loads.front().request.cachePolicy, wk::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
}

// Empties the shared cookie storage and stores one cookie of the kit's host, "s=2", which the
// test deletes when it is done with it.
base::HTTPCookie storeOnlyOneCookieOfTheHost()
{
    auto& storage = base::HTTPCookieStorage::sharedHTTPCookieStorage();
    // Every existing cookie is deleted first, so a Cookie header read later can contain only "s=2"
    // from storage.
    for (auto& present : storage.cookies())
        storage.deleteCookie(present);
    base::HTTPCookie stored;
    stored.name = "s";
    stored.value = "2";
    stored.domain = "kit.test";
    stored.path = "/";
    storage.setCookie(stored);
    return stored;
}

TEST_F(KitPageTest, APostTravelsAsAPostSchemeRequestUnlessTheCookieStorageIsUsed)
{
    openKitPage({}, [] { return ZBNWebViewController::initWithURLRequest(postRequest()); });
    ASSERT_FALSE(kitEngine().loads().empty());
    auto carried = kitEngine().loads().front().request;
    // A POST leaves the page with its scheme replaced by "post". rebuiltRequest turns it back into
    // the https request with its method and body.
    EXPECT_EQ(carried.url, "post://kit.test/form");
    auto rebuilt = ZBNWKCustomProtocol::rebuiltRequest(carried);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->HTTPMethod, "POST");
    EXPECT_EQ(rebuilt->url, "https://kit.test/form");
    EXPECT_EQ(rebuilt->HTTPBody, postRequest().HTTPBody);

    // With the cookie storage the POST keeps its method and body too, and takes the stored
    // cookies of the host along: they travel in the request, the storage is not read again.
    auto stored = storeOnlyOneCookieOfTheHost();
    // A second page is made directly and never shown. Cookie storage is switched on before
    // loadURLRequest, so the load already uses it.
    auto direct = ZBNWebViewController::initWithURLRequest(postRequest());
    direct->setUseCookieStorage(true);
    auto& webView = *direct->webView();
    direct->loadURLRequest(*direct->request());
    base::HTTPCookieStorage::sharedHTTPCookieStorage().deleteCookie(stored);
    auto* engine = testbackend::ScriptedWebEngine::forView(webView);
    ASSERT_TRUE(engine && !engine->loads().empty());
    EXPECT_EQ(engine->loads().back().request.url, "post://kit.test/form");
    auto withCookies = ZBNWKCustomProtocol::rebuiltRequest(engine->loads().back().request);
    ASSERT_TRUE(withCookies);
    EXPECT_EQ(withCookies->HTTPMethod, "POST");
    EXPECT_EQ(withCookies->HTTPBody, postRequest().HTTPBody);
    EXPECT_EQ(withCookies->valueForHTTPHeaderField("Cookie"), "s=2");
}

TEST_F(KitPageTest, APostWithoutASchemeIsNotSentAndTheDelegateHearsOfIt)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    // The address has no scheme, so the POST cannot become a "post" request.
    auto page = ZBNWebViewController::initWithURLRequest([] {
        auto post = postRequest();
        post.url = "kit.test/form";
        return post;
    }());
    page->setDelegate(delegate);
    page->fetchData();
    auto* engine = testbackend::ScriptedWebEngine::forView(*page->webView());
    // The engine may be missing because nothing touched it. When it exists, any load it recorded
    // must be a "kwebkit" address, never the form's.
    if (engine) {
        for (auto& load : engine->loads())
            EXPECT_NE(load.request.url.find("kwebkit"), std::string::npos) << load.request.url;
    }
    // The delegate hears a single failure, code -1002, and no start.
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "fail -1002" }));
}

TEST_F(KitPageTest, TheCookieStorageAddsTheStoredCookiesOfTheHost)
{
    auto stored = storeOnlyOneCookieOfTheHost();
    auto page = ZBNWebViewController::initWithURL("https://kit.test/c", Json { { "a", 1 } });
    page->setUseCookieStorage(true);
    page->fetchData();
    m_loop->runPending();
    auto* engine = testbackend::ScriptedWebEngine::forView(*page->webView());
    ASSERT_TRUE(engine && !engine->loads().empty());
    // The page's own "a=1" and the stored "s=2" are joined with "; ", a space this time, unlike
    // the ";" between the initialiser's cookies.
    EXPECT_EQ(engine->loads().back().request.valueForHTTPHeaderField("Cookie"), "a=1; s=2");
    base::HTTPCookieStorage::sharedHTTPCookieStorage().deleteCookie(stored);
}

// --- Navigation policy -----------------------------------------------------------------------

struct PolicyCase {
    const char* name;
    // The list handed to setNeedOpenPrefixs. An empty list turns the hand-off to the system off
    // entirely, even for tel, sms and mailto.
    std::vector<std::string> prefixes;
    const char* address;
    // Whether the system also handles the declared "abc" scheme.
    bool canOpen;
    wk::NavigationActionPolicy expected;
    bool handedToSystem;
};

class KitPagePolicy : public KitPageTestWithParam<PolicyCase> { };

TEST_P(KitPagePolicy, DecidesByThePrefixList)
{
    auto& page = openKitPage({});
    page.setNeedOpenPrefixs(GetParam().prefixes);
    // The system has handlers for the phone, messages and mail; the declared app may be missing.
    m_opener->setHandledSchemes({ "tel", "sms", "mailto" });
    if (GetParam().canOpen)
        m_opener->addHandledScheme("abc");
    // Openings recorded while the page was built are cleared, so only the decision under test is
    // counted.
    m_opener->clear();
    auto decision = kitEngine().decidePolicy(GetParam().address);
    EXPECT_EQ(decision, GetParam().expected);
    EXPECT_EQ(m_opener->openedURLs().size(), GetParam().handedToSystem ? 1u : 0u);
    EXPECT_EQ(ui::ProgressOverlay::status(), "") << "no message, whatever the decision";
}

const std::vector<std::string> declared { "https://itunes.apple.com/", "abc://" };

INSTANTIATE_TEST_SUITE_P(Addresses, KitPagePolicy,
    testing::Values(
        PolicyCase { "TelWithPrefixes", declared, "tel:123", false, wk::NavigationActionPolicy::Cancel, true },
        PolicyCase { "SmsWithPrefixes", declared, "sms:123", false, wk::NavigationActionPolicy::Cancel, true },
        PolicyCase { "MailtoWithPrefixes", declared, "mailto:a@kit.test", false, wk::NavigationActionPolicy::Cancel, true },
        PolicyCase { "TelWithoutPrefixes", {}, "tel:123", false, wk::NavigationActionPolicy::Allow, false },
        PolicyCase { "SmsWithoutPrefixes", {}, "sms:123", false, wk::NavigationActionPolicy::Allow, false },
        PolicyCase { "MailtoWithoutPrefixes", {}, "mailto:a@kit.test", false, wk::NavigationActionPolicy::Allow, false },
        PolicyCase { "DeclaredSchemeThatOpens", declared, "ABC://x", true, wk::NavigationActionPolicy::Cancel, true },
        PolicyCase { "DeclaredSchemeThatCannotOpen", declared, "abc://x", false, wk::NavigationActionPolicy::Allow, false },
        PolicyCase { "PlainAddress", declared, "https://kit.test/next", true, wk::NavigationActionPolicy::Allow, false }),
    [](const auto& info) { return std::string(info.param.name); });

// Who asks for a system address: a frame inside the page that navigates by itself launches
// nothing, a click in it does, and so does the page itself.
struct FrameCase {
    const char* name;
    // Every case is a system address, so the page cancels each navigation. Only whether it is
    // handed over differs.
    const char* address;
    bool mainFrame;
    bool userGesture;
    bool handedToSystem;
};

class KitPageFrames : public KitPageTestWithParam<FrameCase> { };

TEST_P(KitPageFrames, OnlyThePageOrAClickHandsAnAddressOver)
{
    auto& page = openKitPage({});
    page.setNeedOpenPrefixs(declared);
    m_opener->setHandledSchemes({ "tel", "sms", "mailto", "abc" });
    m_opener->clear();
    wk::NavigationAction action;
    action.request = wk::URLRequest::withURL(GetParam().address);
    action.targetFrame = wk::FrameInfo {};
    action.targetFrame->isMainFrame = GetParam().mainFrame;
    // The target frame's request equals the action's, so the frame is navigating to the address
    // itself.
    action.targetFrame->request = action.request;
    action.isUserGesture = GetParam().userGesture;
    EXPECT_EQ(kitEngine().decidePolicy(action), wk::NavigationActionPolicy::Cancel);
    // A frame navigating by itself yields nothing. A click in a frame, or the main frame even
    // without a gesture, yields exactly one opening of the address.
    EXPECT_EQ(m_opener->openedURLs(), GetParam().handedToSystem ? std::vector<std::string> { GetParam().address } : std::vector<std::string> {});
}

INSTANTIATE_TEST_SUITE_P(Requesters, KitPageFrames,
    testing::Values(FrameCase { "FrameScriptTel", "tel:123", false, false, false },
        FrameCase { "FrameScriptSms", "sms:123", false, false, false },
        FrameCase { "FrameScriptMailto", "mailto:a@kit.test", false, false, false },
        FrameCase { "FrameScriptDeclaredScheme", "abc://x", false, false, false },
        FrameCase { "FrameClickTel", "tel:123", false, true, true },
        FrameCase { "FrameClickSms", "sms:123", false, true, true },
        FrameCase { "FrameClickDeclaredScheme", "abc://x", false, true, true },
        FrameCase { "MainFrameTel", "tel:123", true, false, true }),
    [](const auto& info) { return std::string(info.param.name); });

// The kit page rations hand-offs as the other pages do.
TEST_F(KitPageTest, HandOffsAreRationedAndAClickAllowsOne)
{
    auto& page = openKitPage({});
    page.setNeedOpenPrefixs(declared);
    m_opener->setHandledSchemes({ "tel", "mailto", "abc" });
    // The rationing rules come from the shared hand-off steps. For every action they feed in, the
    // page must cancel the navigation, whether or not it is handed over.
    testsupport::expectHandOffs(*m_loop, *m_opener, testsupport::rationedHandOffs,
        [this](const wk::NavigationAction& action) { EXPECT_EQ(kitEngine().decidePolicy(action), wk::NavigationActionPolicy::Cancel); });
}

// A request for a new window (a link with a target, window.open, the engine's "open in new
// window" menu item) opens no second window and loads nothing in the page; the log says so.
TEST_F(KitPageTest, ANewWindowRequestOpensNothingAndIsLogged)
{
    openKitPage({});
    m_loop->runPending();
    // The load count is taken after pending work has run, so only loads caused by the new-window
    // request could change it.
    auto loadsBefore = kitEngine().loads().size();
    testsupport::CapturedLog log;
    wk::NavigationAction action;
    action.request = wk::URLRequest::withURL("https://kit.test/other");
    action.isUserGesture = true;
    // The engine gets no web view back, so no second window exists.
    EXPECT_EQ(kitEngine().requestNewWindow(action), nullptr);
    m_loop->runPending();
    EXPECT_EQ(kitEngine().loads().size(), loadsBefore);
    EXPECT_TRUE(log.has("kit page: a new window for \"https://kit.test/other\" is not opened; the kit page opens no second window"));
}

// --- Load events -----------------------------------------------------------------------------

TEST_F(KitPageTest, LoadEventsReachTheDelegateAndCancelledStartsAreSilent)
{
    // The delegate is set after opening, so the events of building the page are not recorded.
    auto& page = openKitPage({ { "loadingAnimationType", 1 } });
    auto delegate = std::make_shared<RecordingDelegate>();
    page.setDelegate(delegate);
    auto& engine = kitEngine();

    engine.startProvisionalNavigation("https://kit.test/a");
    EXPECT_TRUE(ui::Application::shared().isNetworkActivityIndicatorVisible());
    // A cancellation before commit is silent: the delegate hears the start but no failure, and the
    // bar stays at 0.
    engine.failNavigation({ -999, "NSURLErrorDomain", "cancelled" });
    EXPECT_EQ(page.progressView()->progress(), 0.0f) << "a cancelled start leaves the bar";
    // The engine's own word for a load replaced by another.
    engine.startProvisionalNavigation("https://kit.test/a2");
    // The engine's own code 302 in "WebKitNetworkError" counts as the same silent cancellation.
    engine.failNavigation({ 302, "WebKitNetworkError", "Load request cancelled" });
    EXPECT_EQ(page.progressView()->progress(), 0.0f) << "a start the engine cancelled leaves the bar";

    engine.startProvisionalNavigation("https://kit.test/b");
    engine.commitNavigation();
    // After a commit the same -999 is reported to the delegate, and the bar stops at 0.9 as for
    // any failure.
    engine.failNavigation({ -999, "NSURLErrorDomain", "cancelled" });
    EXPECT_EQ(page.progressView()->progress(), 0.9f);

    engine.completeNavigation("https://kit.test/c");
    EXPECT_FALSE(ui::Application::shared().isNetworkActivityIndicatorVisible());

    engine.startProvisionalNavigation("https://kit.test/d");
    engine.failNavigation({ -1003, "NSURLErrorDomain", "no host" });

    // Traced: "a", "a2" and "b" each start. Only "b", which was committed, reports "fail -999".
    // Then "c" starts and finishes, and "d" starts and fails with -1003.
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "start", "start", "start", "fail -999", "start", "finish", "start", "fail -1003" }));

    page.goBack();
    page.forward();
    page.reload();
    page.stopLoading();
    // The four "will" events follow the calls' order, checked as the last four entries.
    EXPECT_EQ(std::vector<std::string>(delegate->events.end() - 4, delegate->events.end()),
        (std::vector<std::string> { "willGoBack", "willGoForward", "willReload", "willStop" }));
}

TEST_F(KitPageTest, TheSpinnerTypeShowsTheOverlayAndTheBarTypeTheBar)
{
    openKitPage({ { "loadingAnimationType", 0 } });
    kitEngine().startProvisionalNavigation("https://kit.test/a");
    EXPECT_TRUE(ui::ProgressOverlay::isVisible());
    kitEngine().finishNavigation();
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
    // The page is closed between the two parts, so the second page is built fresh with the bar
    // type.
    closeKitPage();

    auto& page = openKitPage({ { "loadingAnimationType", 1 }, { "supportActionBar", true } });
    kitEngine().startProvisionalNavigation("https://kit.test/a");
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
    EXPECT_FALSE(page.progressView()->isHidden());
    // While loading, the bar is stretched 1.5 times vertically and not at all horizontally.
    EXPECT_EQ(page.progressView()->transform(), ui::AffineTransform::scale(1.0, 1.5));
    EXPECT_TRUE(UIProgressView_WKWebView::hiddenWhenWebDidLoad(*page.progressView()));
    EXPECT_EQ(UIProgressView_WKWebView::webViewController(*page.progressView()).get(), &page);
}

TEST_F(KitPageTest, TheBarFollowsTheProgressAndHidesItselfAtTheEnd)
{
    auto& page = openKitPage({ { "loadingAnimationType", 1 }, { "supportActionBar", true } });
    auto& engine = kitEngine();
    engine.startProvisionalNavigation("https://kit.test/a");
    engine.setEstimatedProgress(0.6);
    auto bar = page.progressView();
    EXPECT_EQ(bar->superview(), m_kitNavigation->navigationBar());
    // Just under the bar's bottom edge, 2 points high (shown 1.5 times as high while loading).
    const ui::Rect navigationBar = m_kitNavigation->navigationBar()->frame();
    // The bar is 2 points high, and its centre is 1 point below the navigation bar's height. For a
    // 44-point bar, the centre is at 45 and the bar spans 44 to 46, just under the bar's bottom
    // edge.
    EXPECT_EQ(bar->bounds().size, (ui::Size { navigationBar.width(), 2 }));
    EXPECT_EQ(bar->center(), (ui::Point { navigationBar.width() / 2, navigationBar.height() + 1 }));
    EXPECT_EQ(bar->progress(), 0.6f);
    engine.setEstimatedProgress(0.3);
    // A lower value is applied directly, so the bar does not only grow.
    EXPECT_EQ(bar->progress(), 0.3f) << "a lower value is shown too, without animation";
    engine.setEstimatedProgress(1.0);
    m_loop->advance(1.0);
    m_loop->runPending();
    // At 1.0, and after a second, the bar resets to 0. Its alpha is back at 1 and its track is
    // clear.
    EXPECT_EQ(bar->progress(), 0.0f);
    EXPECT_EQ(bar->alpha(), 1.0);
    EXPECT_EQ(bar->trackTintColor(), ui::Color::clear());
}

TEST_F(KitPageTest, AFailedLoadLeavesTheBarAtNineTenthsWhateverTheEngineReportsAfter)
{
    auto& page = openKitPage({ { "loadingAnimationType", 1 }, { "supportActionBar", true } });
    auto& engine = kitEngine();
    engine.startProvisionalNavigation("https://kit.test/a");
    engine.setEstimatedProgress(0.3);
    engine.failNavigation({ -1004, "NSURLErrorDomain", "could not connect" });
    auto bar = page.progressView();
    // A failure sets the bar to 0.9, whatever it showed before; here that was 0.3.
    EXPECT_EQ(bar->progress(), 0.9f);
    // The engine ends its own count after the failure.
    engine.setEstimatedProgress(1.0);
    m_loop->advance(1.0);
    m_loop->runPending();
    // The engine's later 1.0 is ignored, so the bar neither resets nor hides.
    EXPECT_EQ(bar->progress(), 0.9f);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->alpha(), 1.0);

    // The next load moves it again.
    engine.startProvisionalNavigation("https://kit.test/b");
    engine.setEstimatedProgress(0.2);
    // The new start frees the bar, and it follows the reported value again.
    EXPECT_EQ(bar->progress(), 0.2f);
}

// The engine may report the first progress while the page is still being built, before it
// hides the navigation bar: the bar follows the navigation bar's state at every report.
TEST_F(KitPageTest, TheBarGoesOverTheWebViewOnceTheNavigationBarIsHidden)
{
    auto& page = openKitPage({ { "loadingAnimationType", 1 }, { "supportActionBar", true } });
    auto& engine = kitEngine();
    engine.startProvisionalNavigation("https://kit.test/a");
    engine.setEstimatedProgress(0.1);
    auto bar = page.progressView();
    ASSERT_EQ(bar->superview(), m_kitNavigation->navigationBar());
    // The site is silent: no further report comes, the next layout moves the bar.
    m_kitNavigation->setNavigationBarHidden(true);
    page.view()->setNeedsLayout();
    m_kitWindow->layoutIfNeeded();
    EXPECT_EQ(bar->superview(), page.webView());
    // A centre at y 1 with a 2-point height puts the bar from 0 to 2, at the top of the web view.
    EXPECT_EQ(bar->center().y, 1.0) << "at the top of the web view";
    EXPECT_EQ(bar->bounds().size.width, m_kitNavigation->navigationBar()->frame().width());
    engine.setEstimatedProgress(0.4);
    EXPECT_EQ(bar->superview(), page.webView());
    m_kitNavigation->setNavigationBarHidden(false);
    engine.setEstimatedProgress(0.6);
    // Showing the navigation bar again moves the bar back at the next progress report.
    EXPECT_EQ(bar->superview(), m_kitNavigation->navigationBar());
}

TEST_F(KitPageTest, CanGoBackTurnsThePopSwipeOff)
{
    auto& page = openKitPage({});
    auto& engine = kitEngine();
    engine.completeNavigation("https://kit.test/a");
    // With a single page in history the pop swipe stays on. It goes off once the web view can go
    // back.
    EXPECT_TRUE(m_kitNavigation->isInteractivePopGestureEnabled());
    engine.completeNavigation("https://kit.test/b");
    EXPECT_TRUE(page.canGoBack());
    EXPECT_FALSE(m_kitNavigation->isInteractivePopGestureEnabled());
}

// --- Panels ------------------------------------------------------------------------------------

TEST_F(KitPageTest, PanelsAreUntitledWithOkAndCancel)
{
    openKitPage({});
    auto& engine = kitEngine();
    struct PanelCase {
        std::function<std::shared_ptr<testbackend::ScriptedWebEngine::PanelAnswer>()> run;
        // The expected button titles in order. The first button is index 0.
        std::vector<std::string> buttons;
        size_t tapped;
        bool confirmed;
        // The text the prompt answers with. A nullopt means no text.
        std::optional<std::string> text;
    };
    // The alert has one button. Confirm is true only for the first button. The prompt returns the
    // typed text for the first button and nothing for the second.
    const PanelCase cases[] = {
        { [&] { return engine.runAlert("hello"); }, { "确定" }, 0, false, std::nullopt },
        { [&] { return engine.runConfirm("sure?"); }, { "确定", "取消" }, 0, true, std::nullopt },
        { [&] { return engine.runConfirm("sure?"); }, { "确定", "取消" }, 1, false, std::nullopt },
        { [&] { return engine.runPrompt("name?", "Ann"); }, { "确定", "取消" }, 0, false, "typed" },
        { [&] { return engine.runPrompt("name?", "Ann"); }, { "确定", "取消" }, 1, false, std::nullopt },
    };
    for (auto& panel : cases) {
        auto answer = panel.run();
        auto alert = std::dynamic_pointer_cast<ui::AlertController>(m_kitPage->presentedViewController());
        ASSERT_TRUE(alert);
        EXPECT_FALSE(alert->alertTitle());
        std::vector<std::string> titles;
        for (auto& action : alert->actions())
            titles.push_back(action->title());
        EXPECT_EQ(titles, panel.buttons);
        if (!alert->textFields().empty()) {
            // The prompt's default text "Ann" is shown as the placeholder, not as the field's
            // text.
            EXPECT_EQ(alert->textFields().back()->placeholder(), "Ann");
            alert->textFields().back()->setText("typed");
        }
        alert->performActionAtIndex(panel.tapped);
        m_loop->advance(1.0);
        m_loop->runPending();
        EXPECT_TRUE(answer->answered);
        EXPECT_EQ(answer->confirmed, panel.confirmed);
        EXPECT_EQ(answer->text, panel.text);
        EXPECT_FALSE(m_kitPage->presentedViewController());
    }
}

// The page is in no window, so each panel is answered at once with its negative answer: confirm
// false and the prompt without text.
TEST_F(KitPageTest, APanelWithNowhereToShowIsAnsweredAtOnce)
{
    auto page = ZBNWebViewController::initWithURLString("https://kit.test/");
    // engine() is called so the scripted engine exists before forView looks it up.
    auto& engine = *[&] { page->webView()->engine(); return testbackend::ScriptedWebEngine::forView(*page->webView()); }();
    auto alert = engine.runAlert("hello");
    auto confirm = engine.runConfirm("sure?");
    auto prompt = engine.runPrompt("name?", "Ann");
    m_loop->runPending();
    EXPECT_TRUE(alert->answered);
    EXPECT_TRUE(confirm->answered);
    EXPECT_FALSE(confirm->confirmed);
    EXPECT_TRUE(prompt->answered);
    EXPECT_FALSE(prompt->text);
}

// --- Teardown ----------------------------------------------------------------------------------

TEST_F(KitPageTest, TheWebViewGoesBackToThePoolUnlessItsProcessEnded)
{
    auto& pool = ZBNWKWebViewPool::sharedInstance();
    for (bool processEnded : { false, true }) {
        auto page = ZBNWebViewController::initWithURLString("https://kit.test/");
        std::weak_ptr<ZBNWKWebView> webView = page->webView();
        if (processEnded) {
            page->webView()->engine();
            // An ended process sets terminate and makes the page reload once.
            wk::WebView::Client::webContentProcessDidTerminate(*page->webView());
            EXPECT_TRUE(page->terminate());
            EXPECT_EQ(testbackend::ScriptedWebEngine::forView(*page->webView())->reloadCount(), 1);
        }
        page.reset();
        auto idle = pool.reusableWebViewSet();
        // After the page is released, its web view is among the pool's reusable views only if its
        // process did not end.
        EXPECT_EQ(std::find(idle.begin(), idle.end(), webView.lock()) != idle.end(), !processEnded) << processEnded;
    }
}

TEST_F(KitPageTest, AScriptAnswerAfterThePageWentDoesNothing)
{
    auto page = ZBNWebViewController::initWithURLString("https://kit.test/");
    auto webView = page->webView();
    webView->engine();
    auto* engine = testbackend::ScriptedWebEngine::forView(*webView);
    // The script's answer is held back so that it can be delivered after the page is released.
    engine->holdScript("1+1");
    bool answered = false;
    std::weak_ptr<ZBNWebViewController> weakPage = page;
    webView->evaluateJavaScript("1+1", [weakPage, &answered](const std::optional<base::Json>&, const std::optional<wk::Error>&) {
        answered = true;
        EXPECT_FALSE(weakPage.lock());
    });
    page.reset();
    engine->completePendingEvaluation(Json(2));
    m_loop->runPending();
    // Nothing is required of the callback except that, if it runs, the page is already gone.
    // answered is only reported.
    SUCCEED() << answered;
}

TEST_F(KitPageTest, ARealAddressThatArrivesAfterThePageWentDoesNothing)
{
    auto http = testbackend::ScriptedHttpTransport::install();
    // The real-address reply arrives one second after the request.
    http->script("https://kit.test/home", testbackend::HttpReply::text("https://kit.test/real").after(1.0));
    openKitPage({ { "url", "https://kit.test/home" }, { "isLoadRealAddressByUrl", true } }, plainPage("https://kit.test/own"));
    kitEngine().completeNavigation("https://kit.test/own");
    m_loop->runPending();
    ASSERT_EQ(http->requestCount("https://kit.test/home"), 1u);
    std::weak_ptr<ZBNWebViewController> page = m_kitPage;
    closeKitPage();
    EXPECT_FALSE(page.lock());
    // Two seconds pass, so the reply arrives after closeKitPage released the page. Nothing may be
    // stored under "KXRealURL".
    m_loop->advance(2.0);
    m_loop->runPending();
    EXPECT_TRUE(base::UserDefaults::standardUserDefaults().objectForKey("KXRealURL").is_null()) << "the late answer finds no page";
}

TEST_F(KitPageTest, OrientationChangesAreHeardOnlyWhileThePageIsShown)
{
    openKitPage({});
    const int begunOnce = ui::Device::orientationNotificationBegins();
    EXPECT_EQ(begunOnce, 1);
    // Showing the page adds one orientation observer and begins orientation notifications once.
    EXPECT_EQ(base::NotificationCenter::defaultCenter().observerCount(ZBNWebViewController::orientationNotification), 1u);
    m_kitNavigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    m_loop->runPending();
    EXPECT_EQ(base::NotificationCenter::defaultCenter().observerCount(ZBNWebViewController::orientationNotification), 0u);
    m_kitNavigation->popViewController(false);
    m_loop->runPending();
    EXPECT_EQ(base::NotificationCenter::defaultCenter().observerCount(ZBNWebViewController::orientationNotification), 1u);
    // Covering the page with another controller removes the observer. Showing it again restores
    // the observer and begins notifications a second time.
    EXPECT_EQ(ui::Device::orientationNotificationBegins(), begunOnce + 1);
}

} // namespace

namespace {

struct DecodeCase {
    const char* name;
    const char* text;
    // The decoded address, or nullopt when the text is rejected.
    std::optional<std::string> address;
};

class KitPageSystemBrowserAddress : public testing::TestWithParam<DecodeCase> { };

TEST_P(KitPageSystemBrowserAddress, IsTheTextWithItsEscapesDecoded)
{
    EXPECT_EQ(ZBNWebViewController::systemBrowserAddress(GetParam().text), GetParam().address);
}

// Upper- and lower-case escapes both decode, and text without escapes comes back unchanged. The
// text is rejected when an escape is incomplete or not hex, when the decoded bytes are an
// incomplete UTF-8 character, when the result holds a space or has no scheme, and when the text is
// empty.
INSTANTIATE_TEST_SUITE_P(Texts, KitPageSystemBrowserAddress,
    testing::Values(
        DecodeCase { "EscapedColon", "tel%3A123", "tel:123" },
        DecodeCase { "WholeAddress", "https%3A%2F%2F127.0.0.1%3A8080%2Fx", "https://127.0.0.1:8080/x" },
        DecodeCase { "LowerCaseEscapes", "https%3a%2f%2fkit.test%2f", "https://kit.test/" },
        DecodeCase { "NothingToDecode", "https://kit.test/a?b=c", "https://kit.test/a?b=c" },
        DecodeCase { "HalfACharacter", "https://kit.test/%E4", std::nullopt },
        DecodeCase { "OnlyHalfACharacter", "%E4", std::nullopt },
        DecodeCase { "LonePercent", "%", std::nullopt },
        DecodeCase { "PercentAndOneDigit", "https://kit.test/%4", std::nullopt },
        DecodeCase { "PercentAndNoDigits", "https://kit.test/%zz", std::nullopt },
        DecodeCase { "DecodesToASpace", "https://kit.test/a%20b", std::nullopt },
        DecodeCase { "NoScheme", "kit.test%2Fa", std::nullopt },
        DecodeCase { "Empty", "", std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

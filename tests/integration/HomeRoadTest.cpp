// The home road against a local server: the start-up load and the go-home operation with the
// real-address lookup on and off, with and without a stored address, and the fetch's answers
// (an address, an address with a line break, an empty body, a bad status, a bad content type,
// no answer at all, with a time-out shortened to seconds: the minute itself is waited out on
// the manual clock by the unit tests).
#include "support/PageOnDesktop.h"
#include "common/CaseName.h"

#include "base/HttpClient.h"
#include "base/UserDefaults.h"
#include "support/LocalHttpServer.h"

using namespace testsupport;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

namespace {

struct HomeCase {
    const char* name;
    bool indirection;
    const char* stored; // "KXRealURL" before, null: absent; "@fresh" is replaced by the fresh page's address
    HttpResponse answer; // the server's answer to the lookup; its body "@fresh" is the fresh page's address
    int loadingType;
    bool goHome; // the go-home operation instead of the start-up load
    const char* expectLoaded; // path the page shows at the end ("/blank.html": nothing new)
    const char* expectStored; // "KXRealURL" after, null: absent
    size_t expectFetches;
    bool expectSpinner;
    const char* expectError; // error text shown, null: none
    double waitSeconds { 20 };
    double clientTimeout { 0 }; // the lookup's time-out in seconds, 0: the client's default
};

void PrintTo(const HomeCase& c, std::ostream* out) { *out << c.name; }

const std::string fresh = "@fresh";

HttpResponse body(std::string text, std::string type = "text/plain") { return HttpResponse(std::move(text), 200, std::move(type)); }

const HomeCase homeCases[] = {
    { "off_loads_url", false, nullptr, body(fresh), 0, false, "/home.html", nullptr, 0, false, nullptr },
    { "off_ignores_stored", false, "/stored.html", body(fresh), 0, false, "/home.html", "/stored.html", 0, false, nullptr },
    { "stored_loads_then_refreshes", true, "/stored.html", body(fresh), 0, false, "/stored.html", "/fresh.html", 1, false, nullptr },
    { "empty_stored_fetches", true, "", body(fresh), 0, false, "/fresh.html", "/fresh.html", 1, true, nullptr },
    { "first_launch_fetches", true, nullptr, body(fresh), 0, false, "/fresh.html", "/fresh.html", 1, true, nullptr },
    { "line_break_kept", true, nullptr, body(fresh + "\n"), 0, false, "/fresh.html", "/fresh.html\n", 1, true, nullptr },
    { "progress_type_no_spinner", true, nullptr, body(fresh, "text/html; charset=utf-8"), 1, false, "/fresh.html", "/fresh.html", 1, false, nullptr },
    { "empty_body", true, nullptr, body(""), 0, false, "/blank.html", nullptr, 1, true, "请求服务器失败" },
    { "bad_status", true, nullptr, HttpResponse(fresh, 500, "text/plain"), 0, false, "/blank.html", nullptr, 1, true, "获取失败,请点击刷新重试" },
    { "bad_content_type", true, nullptr, body(fresh, "image/png"), 0, false, "/blank.html", nullptr, 1, true, "获取失败,请点击刷新重试" },
    { "failure_keeps_stored_on_refresh", true, "/stored.html", HttpResponse(fresh, 404, "text/plain"), 0, false, "/stored.html", "/stored.html", 1, false, nullptr },
    { "home_with_stored_no_fetch", true, "/stored.html", body(fresh), 0, true, "/stored.html", "/stored.html", 0, false, nullptr },
    { "home_without_stored_fetches", true, nullptr, body(fresh), 0, true, "/fresh.html", "/fresh.html", 1, true, nullptr },
    { "home_off_loads_url", false, "/stored.html", body(fresh), 0, true, "/home.html", "/stored.html", 0, false, nullptr },
    { "file_answer_refused", true, nullptr, body("file:///etc/hostname"), 0, false, "/blank.html", nullptr, 1, true, "获取失败,请点击刷新重试" },
    { "script_answer_refused", true, nullptr, body("data:text/html,<script>document.title='run'</script>"), 0, false, "/blank.html", nullptr, 1, true, "获取失败,请点击刷新重试" },
    { "refresh_keeps_stored_over_file", true, "/stored.html", body("file:///etc/hostname"), 0, false, "/stored.html", "/stored.html", 1, false, nullptr },
    { "stored_file_is_no_address", true, "file:///etc/hostname", body(fresh), 0, false, "/fresh.html", "/fresh.html", 1, true, nullptr },
    { "no_answer_times_out", true, nullptr, HttpResponse().withoutAnswer(), 0, false, "/blank.html", nullptr, 1, true, "获取失败,请点击刷新重试", 20, 2 },
};

class HomeRoad : public PageOnDesktop, public testing::WithParamInterface<HomeCase> {
protected:
    void SetUp() override
    {
        PageOnDesktop::SetUp();
        if (IsSkipped())
            return;
        for (const char* path : { "/blank.html", "/home.html", "/stored.html", "/fresh.html" })
            m_server.setResponse(path, HttpResponse(std::string("<html><body>") + path + "</body></html>"));
        base::UserDefaults::standardUserDefaults().removeObjectForKey("KXRealURL");
        // The page is set up on a neutral address; the case's configuration follows.
        configure({ { "url", m_server.url("/blank.html") } });
        makePage();
        // The neutral page finishes loading first, so no case's load overlaps with it.
        ASSERT_TRUE(runUntil([&] { return m_page->kxWebView()->URL() == m_server.url("/blank.html") && m_page->kxWebView()->estimatedProgress() >= 1.0; }));
        runFor(0.3);
    }

    void TearDown() override
    {
        base::HttpClient::setDefaultTimeout(0);
        PageOnDesktop::TearDown();
    }

    std::string resolve(std::string text) const
    {
        if (text.rfind(fresh, 0) == 0)
            return m_server.url("/fresh.html") + text.substr(fresh.size());
        return text.empty() || text[0] != '/' ? text : m_server.url(text);
    }

    // The web view shows the address and has finished loading it.
    bool loaded(const std::string& url) const
    {
        return m_page->kxWebView()->URL() == url && m_page->kxWebView()->estimatedProgress() >= 1.0;
    }

    // Lookups sent by the app's HTTP client (the web view's own loads carry the engine's agent).
    size_t fetches() const
    {
        size_t count = 0;
        for (auto& request : m_server.requestsFor("/real"))
            count += request.header("User-Agent").value_or("").rfind("siteshell/", 0) == 0;
        return count;
    }

    LocalHttpServer m_server;
};

TEST_P(HomeRoad, LoadsStoresAndReports)
{
    auto& c = GetParam();
    HttpResponse answer = c.answer;
    answer.body = resolve(answer.body);
    m_server.setResponse("/real", answer);
    auto& defaults = base::UserDefaults::standardUserDefaults();
    if (c.stored)
        defaults.setObject(resolve(c.stored), "KXRealURL");
    if (c.clientTimeout > 0)
        base::HttpClient::setDefaultTimeout(c.clientTimeout);
    configure({ { "url", m_server.url(c.indirection ? "/real" : "/home.html") }, { "isLoadRealAddressByUrl", c.indirection },
        { "loadingAnimationType", c.loadingType } });

    if (c.goHome)
        m_page->mainButtonClicked(nullptr);
    else
        m_page->startUpLoad();
    EXPECT_EQ(ui::ProgressOverlay::isVisible() && ui::ProgressOverlay::kind() == ui::ProgressOverlay::Kind::Spinner, c.expectSpinner);

    std::string expectedURL = m_server.url(c.expectLoaded);
    if (c.expectError) {
        ASSERT_TRUE(runUntil([&] { return ui::ProgressOverlay::kind() == ui::ProgressOverlay::Kind::Error; }, c.waitSeconds));
        EXPECT_EQ(ui::ProgressOverlay::status(), c.expectError);
        runFor(1.3);
        EXPECT_FALSE(ui::ProgressOverlay::isVisible()) << "the error goes after 1.0 s";
    } else if (c.expectFetches) {
        ASSERT_TRUE(runUntil([&] { return fetches() >= c.expectFetches && loaded(expectedURL); }, c.waitSeconds));
        runFor(0.5);
    } else {
        ASSERT_TRUE(runUntil([&] { return loaded(expectedURL); }, c.waitSeconds));
        runFor(0.5);
    }
    EXPECT_EQ(m_page->kxWebView()->URL(), expectedURL);
    EXPECT_EQ(fetches(), c.expectFetches);
    auto stored = defaults.objectForKey("KXRealURL");
    if (c.expectStored)
        EXPECT_EQ(stored, base::Json(resolve(c.expectStored)));
    else
        EXPECT_TRUE(stored.is_null()) << stored.dump();
    bool learned = c.expectStored && c.expectFetches && !c.expectError && std::string(c.expectStored).rfind("/fresh", 0) == 0;
    EXPECT_EQ(m_page->kxWebViewRealURL(), learned ? resolve(c.expectStored) : std::string());
}

INSTANTIATE_TEST_SUITE_P(Cases, HomeRoad, testing::ValuesIn(homeCases), testsupport::CaseName());

class HomeRefresh : public HomeRoad { };

// After a failed first lookup "@refresh" looks up again, and then loads what it learns.
TEST_F(HomeRefresh, RefreshAfterFailureFetchesAgain)
{
    m_server.setResponse("/real", HttpResponse("x", 503, "text/plain"));
    configure({ { "url", m_server.url("/real") }, { "isLoadRealAddressByUrl", true } });
    m_page->startUpLoad();
    ASSERT_TRUE(runUntil([&] { return ui::ProgressOverlay::kind() == ui::ProgressOverlay::Kind::Error; }));
    m_server.setResponse("/real", body(m_server.url("/fresh.html")));
    m_page->refreshButtonClicked(nullptr);
    ASSERT_TRUE(runUntil([&] { return m_page->kxWebView()->URL() == m_server.url("/fresh.html"); }));
    EXPECT_EQ(fetches(), 2u);
    EXPECT_EQ(m_page->kxWebViewRealURL(), m_server.url("/fresh.html"));
}

} // namespace

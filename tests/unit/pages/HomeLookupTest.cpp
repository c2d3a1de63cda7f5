// The home road on the test backend: the start-up load and the go-home operation with the
// real-address lookup on and off, with and without a stored address, and the lookup's answers
// (an address, an address with a line break, an empty body, a bad status, a bad content type,
// a late answer, no answer at all) scripted on the manual clock, so the lookup's time-out of a
// minute passes at once.
#include "../actions/PageFixture.h"
#include "common/CapturedLog.h"
#include "common/CaseName.h"
#include "common/LoadableAddresses.h"

#include "base/UserDefaults.h"
#include "testing/ScriptedHttpTransport.h"

namespace {

using testbackend::HttpReply;

constexpr const char* lookup = "https://lookup.test/real";
const std::string fresh = "https://site.test/fresh.html";
const std::string stored = "https://site.test/stored.html";
const std::string home = "https://site.test/home.html";

struct HomeCase {
    const char* name;
    bool indirection;
    std::optional<std::string> stored; // "KXRealURL" before
    HttpReply answer; // the lookup's answer
    int loadingType;
    bool goHome; // the go-home operation instead of the start-up load
    std::optional<std::string> expectLoaded; // the one address loaded, none: nothing loaded
    std::optional<std::string> expectStored; // "KXRealURL" after
    size_t expectFetches;
    bool expectSpinner;
    const char* expectError; // error text shown, null: none
    double answerAt { 0 }; // seconds until the answer (or the time-out) arrives
    const char* expectLogged { nullptr }; // why the lookup gave no address, as logged; null: no line
};

HttpReply text(std::string body, std::string type = "text/plain") { return HttpReply::text(std::move(body), std::move(type)); }

const HomeCase homeCases[] = {
    { "off_loads_url", false, std::nullopt, text(fresh), 0, false, home, std::nullopt, 0, false, nullptr },
    { "off_ignores_stored", false, stored, text(fresh), 0, false, home, stored, 0, false, nullptr },
    { "stored_loads_then_refreshes", true, stored, text(fresh), 0, false, stored, fresh, 1, false, nullptr },
    { "empty_stored_fetches", true, "", text(fresh), 0, false, fresh, fresh, 1, true, nullptr },
    { "first_launch_fetches", true, std::nullopt, text(fresh), 0, false, fresh, fresh, 1, true, nullptr },
    { "line_break_kept", true, std::nullopt, text(fresh + "\n"), 0, false, fresh + "\n", fresh + "\n", 1, true, nullptr },
    { "progress_type_no_spinner", true, std::nullopt, text(fresh, "text/html; charset=utf-8"), 1, false, fresh, fresh, 1, false, nullptr },
    { "empty_body", true, std::nullopt, text(""), 0, false, std::nullopt, std::nullopt, 1, true, "请求服务器失败", 0, "the answer is empty" },
    { "bad_status", true, std::nullopt, HttpReply::text(fresh, "text/plain", 500), 0, false, std::nullopt, std::nullopt, 1, true, "获取失败,请点击刷新重试", 0, "status 500" },
    { "bad_content_type", true, std::nullopt, text(fresh, "image/png"), 0, false, std::nullopt, std::nullopt, 1, true, "获取失败,请点击刷新重试", 0, "unacceptable content type \"image/png\"" },
    { "bytes_no_utf8", true, std::nullopt, text("https://site.test/\xff"), 0, false, std::nullopt, std::nullopt, 1, true, "请求服务器失败", 0, "the answer is not UTF-8 text" },
    { "failure_keeps_stored_on_refresh", true, stored, HttpReply::text(fresh, "text/plain", 404), 0, false, stored, stored, 1, false, nullptr, 0, "status 404" },
    { "home_with_stored_no_fetch", true, stored, text(fresh), 0, true, stored, stored, 0, false, nullptr },
    { "home_without_stored_fetches", true, std::nullopt, text(fresh), 0, true, fresh, fresh, 1, true, nullptr },
    { "home_off_loads_url", false, stored, text(fresh), 0, true, home, stored, 0, false, nullptr },
    { "file_answer_refused", true, std::nullopt, text("file:///etc/hostname"), 0, false, std::nullopt, std::nullopt, 1, true, "获取失败,请点击刷新重试", 0, "the answer is not an http or https address" },
    { "script_answer_refused", true, std::nullopt, text("data:text/html,<script>document.title='run'</script>"), 0, false, std::nullopt, std::nullopt, 1, true, "获取失败,请点击刷新重试", 0, "the answer is not an http or https address" },
    { "refresh_keeps_stored_over_file", true, stored, text("file:///etc/hostname"), 0, false, stored, stored, 1, false, nullptr, 0, "the answer is not an http or https address" },
    { "stored_file_is_no_address", true, "file:///etc/hostname", text(fresh), 0, false, fresh, fresh, 1, true, nullptr },
    { "late_answer_still_loads", true, std::nullopt, text(fresh).after(45), 0, false, fresh, fresh, 1, true, nullptr, 45 },
    { "network_failure", true, std::nullopt, HttpReply::failure(base::HTTPError::Kind::Network), 0, false, std::nullopt, std::nullopt, 1, true, "获取失败,请点击刷新重试", 0, "scripted failure" },
    { "no_answer_times_out", true, std::nullopt, HttpReply::silence(), 0, false, std::nullopt, std::nullopt, 1, true, "获取失败,请点击刷新重试", 60, "Operation timed out" },
    { "refresh_without_answer_keeps_stored", true, stored, HttpReply::silence(), 0, false, stored, stored, 1, false, nullptr, 60, "Operation timed out" },
};

class HomeLookup : public actiontest::PageTest, public testing::WithParamInterface<HomeCase> {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        m_http = testbackend::ScriptedHttpTransport::install();
        base::UserDefaults::standardUserDefaults().removeObjectForKey("KXRealURL");
        makePage();
    }

    std::shared_ptr<testbackend::ScriptedHttpTransport> m_http;
};

TEST_P(HomeLookup, LoadsStoresAndReports)
{
    auto& c = GetParam();
    testsupport::CapturedLog log;
    m_http->script(lookup, c.answer);
    auto& defaults = base::UserDefaults::standardUserDefaults();
    if (c.stored)
        defaults.setObject(*c.stored, "KXRealURL");
    configure({ { "url", c.indirection ? lookup : home.c_str() }, { "isLoadRealAddressByUrl", c.indirection }, { "loadingAnimationType", c.loadingType } });

    if (c.goHome)
        m_page->mainButtonClicked(nullptr);
    else
        m_page->startUpLoad();
    EXPECT_EQ(ui::ProgressOverlay::isVisible() && ui::ProgressOverlay::kind() == ui::ProgressOverlay::Kind::Spinner, c.expectSpinner);

    if (c.answerAt > 0) {
        // Nothing is learned, stored or shown before the answer or the time-out is due.
        m_loop->advance(c.answerAt - 0.5);
        EXPECT_EQ(defaults.objectForKey("KXRealURL"), c.stored ? base::Json(*c.stored) : base::Json());
        EXPECT_NE(ui::ProgressOverlay::kind(), ui::ProgressOverlay::Kind::Error);
        m_loop->advance(1);
    } else {
        m_loop->advance(0.5);
    }
    if (c.expectError) {
        EXPECT_EQ(ui::ProgressOverlay::kind(), ui::ProgressOverlay::Kind::Error);
        EXPECT_EQ(ui::ProgressOverlay::status(), c.expectError);
        m_loop->advance(0.8);
        EXPECT_FALSE(ui::ProgressOverlay::isVisible()) << "the error goes after 1.0 s";
    }

    EXPECT_EQ(newLoads(), c.expectLoaded ? std::vector<std::string> { *c.expectLoaded } : std::vector<std::string> {});
    EXPECT_EQ(m_http->requestCount(lookup), c.expectFetches);
    auto stored = defaults.objectForKey("KXRealURL");
    EXPECT_EQ(stored, c.expectStored ? base::Json(*c.expectStored) : base::Json()) << stored.dump();
    bool learned = c.expectStored && c.expectFetches && !c.expectError && c.expectStored != c.stored;
    EXPECT_EQ(m_page->kxWebViewRealURL(), learned ? *c.expectStored : std::string());
    std::vector<std::string> lookupLines;
    for (auto& line : log.lines()) {
        if (line.starts_with("real address lookup: "))
            lookupLines.push_back(line);
    }
    if (c.expectLogged)
        EXPECT_EQ(lookupLines, (std::vector<std::string> { std::string("real address lookup: ") + lookup + " gave no address: " + c.expectLogged }));
    else
        EXPECT_TRUE(lookupLines.empty()) << lookupLines.front();
}

INSTANTIATE_TEST_SUITE_P(Cases, HomeLookup, testing::ValuesIn(homeCases), testsupport::CaseName());

// An answer is a home address only when it is a loadable web address: anything else is refused
// with a line, and every loadable one is taken as it stands.
class HomeLookupAnswer : public actiontest::PageTest, public testing::WithParamInterface<testsupport::LoadableAddressCase> {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        m_http = testbackend::ScriptedHttpTransport::install();
        base::UserDefaults::standardUserDefaults().removeObjectForKey("KXRealURL");
        makePage();
    }

    std::shared_ptr<testbackend::ScriptedHttpTransport> m_http;
};

TEST_P(HomeLookupAnswer, IsTakenOnlyWhenLoadable)
{
    const std::string answer = GetParam().address;
    m_http->script(lookup, text(answer));
    configure({ { "url", lookup }, { "isLoadRealAddressByUrl", true } });
    testsupport::CapturedLog log;
    m_page->startUpLoad();
    m_loop->advance(0.5);
    auto stored = base::UserDefaults::standardUserDefaults().objectForKey("KXRealURL");
    const bool refusedLine = log.has(std::string("real address lookup: ") + lookup + " gave no address: the answer is not an http or https address");
    if (GetParam().loadable) {
        EXPECT_EQ(newLoads(), std::vector<std::string> { answer });
        EXPECT_EQ(stored, base::Json(answer));
        EXPECT_FALSE(refusedLine);
    } else {
        EXPECT_EQ(newLoads(), std::vector<std::string> {});
        EXPECT_EQ(stored, base::Json()) << stored.dump();
        EXPECT_TRUE(refusedLine);
        EXPECT_EQ(ui::ProgressOverlay::status(), "获取失败,请点击刷新重试");
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, HomeLookupAnswer, testing::ValuesIn(testsupport::loadableAddressCases), testsupport::CaseName());

class HomeLookupRefresh : public HomeLookup { };

// After a failed first lookup "@refresh" looks up again, and then loads what it learns.
TEST_F(HomeLookupRefresh, RefreshAfterFailureFetchesAgain)
{
    m_http->script(lookup, HttpReply::text("x", "text/plain", 503));
    m_http->script(lookup, text(fresh));
    configure({ { "url", lookup }, { "isLoadRealAddressByUrl", true } });
    m_page->startUpLoad();
    m_loop->advance(0.1);
    ASSERT_EQ(ui::ProgressOverlay::kind(), ui::ProgressOverlay::Kind::Error);
    m_page->refreshButtonClicked(nullptr);
    m_loop->advance(0.1);
    EXPECT_EQ(newLoads(), std::vector<std::string> { fresh });
    EXPECT_EQ(m_http->requestCount(lookup), 2u);
    EXPECT_EQ(m_page->kxWebViewRealURL(), fresh);
}

// The lookup goes out with the client's own limits: a minute for the whole request.
TEST_F(HomeLookupRefresh, LookupAsksWithTheClientsTimeOut)
{
    m_http->script(lookup, text(fresh));
    configure({ { "url", lookup }, { "isLoadRealAddressByUrl", true } });
    m_page->startUpLoad();
    auto requests = m_http->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].timeout, 60);
    EXPECT_EQ(requests[0].connectTimeout, 60);
}

} // namespace

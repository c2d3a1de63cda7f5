// The site data of the real program across launches and between apps: a cookie with an expiry
// and a local-storage item set on one launch are there on the next, a session cookie is not,
// on the WebKit page and on the kit page, and so is a cookie the kit page's POST answer sets or
// the app's own HTTP client receives; two bundles with different identifiers against one site
// never see each other's cookie, and clearing the cache in one leaves the other's; without a
// data folder the site still shows.
#include "common/CaseName.h"
#include "support/Files.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramFixture.h"
#include "support/RunningProgram.h"
#include "support/Xdotool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

namespace {

// Reports what local storage held when the page came (in the address of an image, which the
// load waits for), then stores a note for the next launch.
const char* notingPage = R"(<!DOCTYPE html>
<html><head><title>note</title></head><body>
<script>
var seen = localStorage.getItem('note');
localStorage.setItem('note', 'kept');
document.write('<img src="/seen?note=' + encodeURIComponent(String(seen)) + '">');
</script></body></html>)";

class WebsiteDataTest : public testsupport::ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (IsSkipped())
            return;
        m_server.setResponse("/seen", HttpResponse("", 200, "image/png"));
    }

    // A bundle of its own under the root, with the identifier and the configuration given.
    std::filesystem::path makeBundle(const std::string& name, const std::string& identifier, nlohmann::json config) const
    {
        auto bundle = m_root / name;
        std::filesystem::create_directories(bundle);
        std::ofstream(bundle / "Info.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                                                "<key>CFBundleIdentifier</key><string>"
                                             << identifier << "</string></dict></plist>";
        std::ofstream(bundle / "config.json") << config.dump();
        return bundle;
    }

    // One launch of a program on the bundle until it exits after its first page and screenshot;
    // every launch shares the root's data and cache homes, as one user's apps do.
    int launch(const std::string& program, const std::filesystem::path& bundle, std::vector<std::string> more = {}, const std::string& dataHome = "data")
    {
        std::vector<std::string> arguments { program, "--bundle", bundle.string(), "--screenshot", (m_root / "shot.png").string() };
        arguments.insert(arguments.end(), more.begin(), more.end());
        return testsupport::runProgram(arguments, environment(dataHome), m_root / "errors.log", 90);
    }

    testsupport::RunningProgram::Environment environment(const std::string& dataHome = "data") const
    {
        return { { "XDG_CONFIG_HOME", (m_root / "config").string() }, { "XDG_DATA_HOME", (m_root / dataHome).string() },
            { "XDG_CACHE_HOME", (m_root / "cache").string() } };
    }

    std::string errors() const { return testsupport::readFile(m_root / "errors.log"); }

    LocalHttpServer m_server;
};

struct ProgramCase {
    const char* name;
    const char* program;
    bool kitPage;
};

class DataAcrossLaunches : public WebsiteDataTest, public testing::WithParamInterface<ProgramCase> { };

TEST_P(DataAcrossLaunches, KeepTheLastingCookieAndTheStoredItemButNotTheSessionCookie)
{
    m_server.setResponse("/home", HttpResponse(notingPage).withHeader("Set-Cookie", "signin=abc; Max-Age=3600; Path=/").withHeader("Set-Cookie", "visit=1; Path=/"));
    // The kit page is given the noting page; the configured address is the WebKit page's.
    m_server.setResponse("/configured", HttpResponse("<html><body>configured</body></html>"));
    auto bundle = makeBundle("bundle", "com.example.lasting", { { "url", m_server.url(GetParam().kitPage ? "/configured" : "/home") }, { "name", "Lasting" } });
    std::vector<std::string> page;
    if (GetParam().kitPage)
        page.push_back(m_server.url("/home"));

    ASSERT_EQ(launch(GetParam().program, bundle, page), 0) << errors();
    ASSERT_EQ(launch(GetParam().program, bundle, page), 0) << errors();

    auto homes = m_server.requestsFor("/home");
    ASSERT_EQ(homes.size(), 2u) << errors();
    EXPECT_EQ(homes[0].header("Cookie"), std::nullopt);
    EXPECT_EQ(homes[1].header("Cookie"), "signin=abc");
    auto seen = m_server.requestsFor("/seen");
    ASSERT_EQ(seen.size(), 2u) << errors();
    EXPECT_EQ(seen[0].target, "/seen?note=null");
    EXPECT_EQ(seen[1].target, "/seen?note=kept");
}

INSTANTIATE_TEST_SUITE_P(Pages, DataAcrossLaunches,
    testing::Values(ProgramCase { "WebKitPage", SITESHELL_BINARY, false }, ProgramCase { "KitPage", KIT_PAGE_BINARY, true }), testsupport::CaseName());

// The kit page's POST goes through the app's own client; the sign-in its answer sets goes into
// the engine's store and lasts to the next launch, as one the page's own loads set.
TEST_F(WebsiteDataTest, ASignInThatTheKitPagesPostSetsLastsToTheNextLaunch)
{
    m_server.setResponse("/form", HttpResponse("<html><body>posted</body></html>").withHeader("Set-Cookie", "signin=abc; Max-Age=3600; Path=/"));
    m_server.setResponse("/home", HttpResponse("<html><body>home</body></html>"));
    auto bundle = makeBundle("bundle", "com.example.kit", { { "url", m_server.url("/home") }, { "name", "Kit" } });

    ASSERT_EQ(launch(KIT_PAGE_BINARY, bundle, { "--post", "a=1", m_server.url("/form") }), 0) << errors();
    ASSERT_EQ(m_server.requestsFor("/form").size(), 1u) << errors();
    ASSERT_EQ(launch(SITESHELL_BINARY, bundle), 0) << errors();
    auto homes = m_server.requestsFor("/home");
    ASSERT_FALSE(homes.empty()) << errors();
    EXPECT_EQ(homes.back().header("Cookie"), "signin=abc");
}

// The app's own HTTP client (here the lookup of the real home address) keeps a sign-in its
// answer sets to the next launch, and ends a session cookie with the app.
TEST_F(WebsiteDataTest, ASignInThatTheHomeLookupSetsIsSentByTheNextLaunch)
{
    m_server.setResponse("/real", HttpResponse(m_server.url("/home"), 200, "text/plain").withHeader("Set-Cookie", "signin=abc; Max-Age=3600; Path=/").withHeader("Set-Cookie", "visit=1; Path=/"));
    m_server.setResponse("/home", HttpResponse("<html><body>home</body></html>"));
    auto bundle = makeBundle("bundle", "com.example.lookup", { { "url", m_server.url("/real") }, { "isLoadRealAddressByUrl", true }, { "name", "Lookup" } });

    ASSERT_EQ(launch(SITESHELL_BINARY, bundle), 0) << errors();
    auto firstRun = m_server.requestsFor("/real");
    ASSERT_FALSE(firstRun.empty()) << errors();
    EXPECT_EQ(firstRun[0].header("Cookie"), std::nullopt);
    // The next launch shows the stored address and asks for the real one again meanwhile.
    testsupport::RunningProgram app({ SITESHELL_BINARY, "--bundle", bundle.string() }, environment(), m_root / "app.txt");
    ASSERT_TRUE(m_server.waitForRequests("/real", firstRun.size() + 1, 30)) << app.log();
    app.stop();
    EXPECT_EQ(m_server.requestsFor("/real")[firstRun.size()].header("Cookie"), "signin=abc");
}

// A data home where no folder can be made (a file is in the way): the app says so and shows the
// site all the same, its cookies kept for the run only.
TEST_F(WebsiteDataTest, WithoutADataFolderTheSiteStillShows)
{
    m_server.setResponse("/home", HttpResponse("<html><body>home</body></html>").withHeader("Set-Cookie", "signin=abc; Max-Age=3600; Path=/"));
    auto bundle = makeBundle("bundle", "com.example.nofolder", { { "url", m_server.url("/home") }, { "name", "No folder" } });
    std::ofstream(m_root / "blocked") << "a file, not a folder";

    ASSERT_EQ(launch(SITESHELL_BINARY, bundle, {}, "blocked"), 0) << errors();
    EXPECT_NE(errors().find("the app's website data has no folder; cookies and site data last only until the app ends"), std::string::npos) << errors();
    EXPECT_EQ(m_server.requestsFor("/home").size(), 1u) << errors();
    EXPECT_TRUE(std::filesystem::is_regular_file(m_root / "blocked"));
}

// Two apps made from two bundles against one site: each sends only its own cookie, and the
// cache clearing of one (a tool-bar item, clicked) takes its own cookie and leaves the other's.
TEST_F(WebsiteDataTest, TwoAppsKeepTheirCookiesApartAndClearOnlyTheirOwn)
{
    m_server.setResponse("/a", HttpResponse("<html><body>a</body></html>").withHeader("Set-Cookie", "a=1; Max-Age=3600; Path=/"));
    m_server.setResponse("/b", HttpResponse("<html><body>b</body></html>").withHeader("Set-Cookie", "b=1; Max-Age=3600; Path=/"));
    auto first = makeBundle("first", "com.example.first", { { "url", m_server.url("/a") }, { "name", "First" } });
    nlohmann::json toolbar = nlohmann::json::array({ { { "action", "@clearCache" }, { "text", "clear" } }, { { "action", "@refresh" }, { "text", "refresh" } } });
    auto second = makeBundle("second", "com.example.second",
        { { "url", m_server.url("/b") }, { "name", "Second" }, { "supportNavigator", true }, { "menu", toolbar } });

    ASSERT_EQ(launch(SITESHELL_BINARY, first), 0) << errors();
    ASSERT_EQ(launch(SITESHELL_BINARY, second), 0) << errors();

    testsupport::RunningProgram app({ SITESHELL_BINARY, "--bundle", second.string() }, environment(), m_root / "app.txt");
    ASSERT_TRUE(m_server.waitForRequests("/b", 2, 30)) << app.log();
    EXPECT_EQ(m_server.requestsFor("/b")[1].header("Cookie"), "b=1");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // The tool bar's two items lie at its two ends, along the bottom of the 375 x 667 window.
    auto click = [&](double x) { return testsupport::driveWindowOf(app.pid(), testsupport::pointerAt({ x, 645 }) + "click 1"); };
    ASSERT_TRUE(click(35)) << app.log();
    // The clearing's overlay goes after a second; a refresh then asks the site again.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_TRUE(click(340)) << app.log();
    ASSERT_TRUE(m_server.waitForRequests("/b", 3, 30)) << app.log();
    EXPECT_EQ(m_server.requestsFor("/b")[2].header("Cookie"), std::nullopt);
    app.stop();

    ASSERT_EQ(launch(SITESHELL_BINARY, first), 0) << errors();
    auto a = m_server.requestsFor("/a");
    ASSERT_EQ(a.size(), 2u) << errors();
    EXPECT_EQ(a[1].header("Cookie"), "a=1");
}

} // namespace

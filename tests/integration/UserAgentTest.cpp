// The user agent the configured site receives from the real program: the engine's own agent
// followed directly by the fixed suffix, also stored in the user defaults as "CustomUserAgent".
// The in-app browser is the exception: a browser of its own, it sends the engine's agent alone
// and asks for nothing but the configured address.
#include "common/CaseName.h"
#include "support/Files.h"
#include "support/GtkTestLoop.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramFixture.h"
#include "support/ProgramRun.h"
#include "wk/WebView.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using testsupport::LocalHttpServer;

namespace {

const std::string suffix = "-native_iOS-360123456789101112131415161718192021222324252627282930313233343536373839404142434445464748"
                           "495051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899100";

// The agent the engine reports on its own, read from the same engine in this process.
const std::string& engineUserAgent()
{
    static const std::string agent = [] {
        if (!testsupport::installGtkBackend())
            return std::string();
        return wk::WebViewEngineFactory::current().defaultUserAgent();
    }();
    return agent;
}

// A web-view type on a system version: on iOS 8 types 0 and 1 give the WebKit page, which sets
// no custom agent and sends the registered default; from iOS 9 type 1 is the in-app browser.
struct AgentCase {
    const char* name;
    int webViewType;
    const char* ios;
    bool inAppBrowser { false };
};

class UserAgentTest : public testsupport::ProgramFixture, public testing::WithParamInterface<AgentCase> {
protected:
    // Runs the program until it exits after its first load; its exit status, or -1.
    int runProgram(double timeoutSeconds) { return testsupport::runProgramWithScreenshot(m_root, timeoutSeconds, {}, { "--ios", GetParam().ios }); }

};

} // namespace

TEST_P(UserAgentTest, SiteReceivesTheAgentOfItsPage)
{
    const std::string engine = engineUserAgent();
    ASSERT_FALSE(engine.empty());
    ASSERT_EQ(suffix.size(), 207u);

    LocalHttpServer server;
    server.setResponse("/index.html", testsupport::HttpResponse("<html><head><title>ua</title></head><body>ua</body></html>"));
    nlohmann::json config = { { "url", server.url("/index.html") }, { "webViewType", GetParam().webViewType }, { "name", "ua" } };
    testsupport::writeFile(m_root / "bundle" / "config.json", config.dump());

    EXPECT_EQ(runProgram(120), 0);
    EXPECT_TRUE(std::filesystem::exists(m_root / "shot.png"));

    auto pages = server.requestsFor("/index.html");
    ASSERT_FALSE(pages.empty());
    const std::string expected = GetParam().inAppBrowser ? engine : engine + suffix;
    for (const auto& page : pages) {
        auto agent = page.header("User-Agent");
        ASSERT_TRUE(agent);
        EXPECT_EQ(*agent, expected);
    }
    if (GetParam().inAppBrowser) {
        // One request, for the configured address: no home-address lookup, no reload.
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.requests()[0].target, "/index.html");
    }

    std::ifstream in(m_root / "config" / "siteshell" / "com.example.siteshell.demo.json");
    ASSERT_TRUE(in);
    auto defaults = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(defaults.is_object());
    EXPECT_EQ(defaults.value("CustomUserAgent", ""), engine + suffix);
    // The registered default lives only in the running process.
    EXPECT_FALSE(defaults.contains("UserAgent"));
}

INSTANTIATE_TEST_SUITE_P(Profiles, UserAgentTest,
    testing::Values(AgentCase { "WKWebViewPage_iOS8", 0, "8.0" }, AgentCase { "SafariTypeGivesWKWebViewPage_iOS8", 1, "8.0" },
        AgentCase { "UIWebViewPage_iOS8", 2, "8.0" }, AgentCase { "WKWebViewPage_iOS9", 0, "9.0" }, AgentCase { "InAppBrowser_iOS9", 1, "9.0", true },
        AgentCase { "UIWebViewPage_iOS9", 2, "9.0" }, AgentCase { "WKWebViewPage_iOS12", 0, "12.0" }, AgentCase { "InAppBrowser_iOS12", 1, "12.0", true },
        AgentCase { "UIWebViewPage_iOS12", 2, "12.0" }),
    testsupport::CaseName());

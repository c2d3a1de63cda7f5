// The user agent the configured site receives from the real program: the engine's own agent
// followed directly by the fixed suffix, also stored in the user defaults as "CustomUserAgent".
#include "support/Files.h"
#include "support/GtkTestLoop.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramRun.h"
#include "wk/WebView.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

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

class UserAgentTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a display (ctest runs under xvfb-run)";
        m_root = std::filesystem::temp_directory_path() / ("useragent-" + std::to_string(::getpid()) + "-" + std::to_string(GetParam()));
        testsupport::prepareProgramRoot(m_root);
    }
    void TearDown() override
    {
        if (!m_root.empty())
            std::filesystem::remove_all(m_root);
    }

    // Runs the program until it exits after its first load; its exit status, or -1.
    int runProgram(double timeoutSeconds) { return testsupport::runProgramWithScreenshot(m_root, timeoutSeconds); }

    std::filesystem::path m_root;
};

} // namespace

TEST_P(UserAgentTest, SiteReceivesEngineAgentWithSuffix)
{
    const std::string engine = engineUserAgent();
    ASSERT_FALSE(engine.empty());
    ASSERT_EQ(suffix.size(), 207u);

    LocalHttpServer server;
    server.setResponse("/index.html", testsupport::HttpResponse("<html><head><title>ua</title></head><body>ua</body></html>"));
    nlohmann::json config = { { "url", server.url("/index.html") }, { "webViewType", GetParam() }, { "name", "ua" } };
    testsupport::writeFile(m_root / "bundle" / "config.json", config.dump());

    EXPECT_EQ(runProgram(120), 0);
    EXPECT_TRUE(std::filesystem::exists(m_root / "shot.png"));

    auto pages = server.requestsFor("/index.html");
    ASSERT_FALSE(pages.empty());
    for (const auto& page : pages) {
        auto agent = page.header("User-Agent");
        ASSERT_TRUE(agent);
        EXPECT_EQ(*agent, engine + suffix);
    }

    std::ifstream in(m_root / "config" / "siteshell" / "com.example.siteshell.demo.json");
    ASSERT_TRUE(in);
    auto defaults = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(defaults.is_object());
    EXPECT_EQ(defaults.value("CustomUserAgent", ""), engine + suffix);
    // The registered default lives only in the running process.
    EXPECT_FALSE(defaults.contains("UserAgent"));
}

INSTANTIATE_TEST_SUITE_P(WebViewTypes, UserAgentTest, testing::Values(0, 2),
    [](const auto& info) { return info.param == 0 ? std::string("WKWebViewPage") : std::string("UIWebViewPage"); });

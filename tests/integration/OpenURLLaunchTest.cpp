// An incoming URL given at launch (`siteshell --open-url URL`) reaches the application delegate
// after launching has finished, and goes to the QQ or WeChat client by its text.
#include "common/CaseName.h"
#include "common/ScratchFolder.h"
#include "support/Files.h"
#include "support/ProgramRun.h"
#include "support/RunningProgram.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace {

struct LaunchCase {
    const char* name;
    const char* url;
    const char* expectedLine;
};

class OpenURLAtLaunch : public testing::TestWithParam<LaunchCase> { };

TEST_P(OpenURLAtLaunch, ReachesTheClientAfterLaunch)
{
    testsupport::ScratchFolder scratch("siteshell-openurl-launch");
    const fs::path& root = scratch.path();
    testsupport::prepareProgramRoot(root);
    // The page loads from a closed local port: no network is needed, and the app keeps running.
    testsupport::writeFile(root / "bundle/config.json",
        R"({ "name": "Launch", "url": "http://127.0.0.1:9/", "wxAppId": "wx9f00", "qqAppId": "100200" })");

    testsupport::RunningProgram app({ SITESHELL_BINARY, "--bundle", (root / "bundle").string(), "--open-url", GetParam().url },
        { { "XDG_CONFIG_HOME", (root / "config").string() }, { "XDG_DATA_HOME", (root / "data").string() },
            { "XDG_CACHE_HOME", (root / "cache").string() } },
        root / "stderr.txt");
    // Waits for the client's line (the app does not quit by itself), then ends the app.
    app.waitForLog(GetParam().expectedLine, 60);
    app.stop();
    const std::string text = app.log();

    auto handled = text.find(GetParam().expectedLine);
    ASSERT_NE(handled, std::string::npos) << text;
    // Delivered after launching: the clients were registered first.
    auto registered = text.find("[service] QQ.initWithAppId 100200");
    ASSERT_NE(registered, std::string::npos) << text;
    EXPECT_LT(registered, handled);
}

INSTANTIATE_TEST_SUITE_P(URLs, OpenURLAtLaunch, testing::Values(LaunchCase { "QQ", "tencent100200://response?errCode=0", "[service] QQ.handleOpenURL tencent100200://response?errCode=0 delegate=set" }, LaunchCase { "WeChat", "wx9f00://platformId=wechat&errCode=-2", "[service] WeChat.handleOpenURL wx9f00://platformId=wechat&errCode=-2 delegate=set" }), testsupport::CaseName());

} // namespace

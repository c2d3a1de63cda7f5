// An incoming URL given at launch (`siteshell --open-url URL`) reaches the application delegate
// after launching has finished, and goes to the QQ or WeChat client by its text.
#include "support/Files.h"
#include "common/CaseName.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;

struct LaunchCase {
    const char* name;
    const char* url;
    const char* expectedLine;
};

class OpenURLAtLaunch : public testing::TestWithParam<LaunchCase> { };

TEST_P(OpenURLAtLaunch, ReachesTheClientAfterLaunch)
{
    fs::path root = fs::temp_directory_path() / ("siteshell-openurl-launch-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "bundle");
    // The page loads from a closed local port: no network is needed, and the app keeps running.
    testsupport::writeFile(root / "bundle/config.json",
        R"({ "name": "Launch", "url": "http://127.0.0.1:9/", "wxAppId": "wx9f00", "qqAppId": "100200" })");
    fs::copy_file(fs::path(SITESHELL_SOURCE_DIR) / "resources/Info.plist", root / "bundle/Info.plist");
    fs::path log = root / "stderr.txt";

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        std::FILE* err = std::freopen(log.c_str(), "w", stderr);
        (void)err;
        ::execl(SITESHELL_BINARY, "siteshell", "--bundle", (root / "bundle").c_str(), "--open-url", GetParam().url, static_cast<char*>(nullptr));
        ::_exit(127);
    }

    // Waits for the client's line (the app does not quit by itself), then ends the app.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string text;
    while (std::chrono::steady_clock::now() < deadline) {
        text = readFile(log);
        if (text.find(GetParam().expectedLine) != std::string::npos)
            break;
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            child = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (child > 0) {
        ::kill(child, SIGTERM);
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    text = readFile(log);

    auto handled = text.find(GetParam().expectedLine);
    ASSERT_NE(handled, std::string::npos) << text;
    // Delivered after launching: the clients were registered first.
    auto registered = text.find("[service] QQ.initWithAppId 100200");
    ASSERT_NE(registered, std::string::npos) << text;
    EXPECT_LT(registered, handled);
    fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(URLs, OpenURLAtLaunch, testing::Values(LaunchCase { "QQ", "tencent100200://response?errCode=0", "[service] QQ.handleOpenURL tencent100200://response?errCode=0 delegate=set" }, LaunchCase { "WeChat", "wx9f00://platformId=wechat&errCode=-2", "[service] WeChat.handleOpenURL wx9f00://platformId=wechat&errCode=-2 delegate=set" }), testsupport::CaseName());

} // namespace

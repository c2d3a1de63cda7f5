// The in-app browser page in the real program (web-view type 1 from iOS 9): the site under the
// browser's own controls, below the configured navigation bar, which answer the user's clicks;
// an address that is no web address gives an empty page and one log line, never a crash.
#include "common/CaseName.h"
#include "support/Files.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramFixture.h"
#include "support/ProgramRun.h"
#include "support/RunningProgram.h"
#include "support/Screenshot.h"
#include "support/WindowGrab.h"
#include "support/Xdotool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using testsupport::HttpResponse;
using testsupport::LocalHttpServer;
using testsupport::Rgb;
using testsupport::expectColour;
using testsupport::Screenshot;

namespace {

const Rgb pageGreen { 0x3c, 0xb3, 0x71 };
const Rgb barRed { 0xd0, 0x20, 0x20 };
// The browser's bars: the platform's light bar colour, opaque.
const Rgb browserBarGrey { 247, 247, 247 };

// Layout of the 375 x 667 window: status-bar strip 20, navigation bar 44, the browser's bar 44,
// its tool bar 44 along the bottom.
constexpr int browserBarTop = 64;
constexpr int browserBarBottom = 108;
constexpr int toolbarTop = 623;

class InAppBrowserTest : public testsupport::ProgramFixture {
protected:
    void writeConfig(const nlohmann::json& config) { std::ofstream(m_root / "bundle" / "config.json") << config.dump(); }
    int runProgram() { return testsupport::runProgramWithScreenshot(m_root, 60, m_root / "errors.log", { "--ios", "9.0" }); }
    std::string errors() const { return testsupport::readFile(m_root / "errors.log"); }
};

} // namespace

TEST_F(InAppBrowserTest, ShowsTheSiteUnderItsOwnControls)
{
    LocalHttpServer server;
    server.setResponse("/index.html", HttpResponse("<html><head><title>shop</title></head><body style=\"margin:0;background:#3cb371\"></body></html>"));
    writeConfig({ { "url", server.url("/index.html") }, { "webViewType", 1 }, { "name", "Shop" }, { "supportActionBar", true },
        { "actionBarColor", "#d02020" }, { "titleColor", "#ffffff" } });

    ASSERT_EQ(runProgram(), 0) << errors();
    Screenshot shot((m_root / "shot.png").string());
    ASSERT_TRUE(shot.valid());
    ASSERT_EQ(shot.width(), 375);
    ASSERT_EQ(shot.height(), 667);

    expectColour(shot.at(10, 40), barRed, "the configured navigation bar");
    expectColour(shot.at(187, 400), pageGreen, "the site");

    // The browser's bar: no "Done" on the root view, the host in the middle, reload at the right.
    expectColour(shot.at(60, 86), browserBarGrey, "the browser's bar");
    EXPECT_EQ(shot.drawnPixels(0, browserBarTop, 90, browserBarBottom - 2, browserBarGrey), 0) << "\"Done\" shows on the root view";
    EXPECT_GT(shot.darkPixels(120, browserBarTop, 255, browserBarBottom - 2), 20) << "no host in the bar";
    EXPECT_GT(shot.drawnPixels(320, browserBarTop, 375, browserBarBottom - 2, browserBarGrey), 20) << "no reload";

    // The tool bar: back, forward, share and open in the browser spread along it.
    expectColour(shot.at(80, 645), browserBarGrey, "the browser's tool bar");
    for (int item = 0; item < 4; ++item) {
        const int left = 8 + item * 107;
        EXPECT_GT(shot.drawnPixels(left, toolbarTop + 2, left + 38, 667, browserBarGrey), 10) << "tool-bar item " << item;
    }

    // The site is asked for its page only.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/index.html");
}

TEST_F(InAppBrowserTest, AddressThatIsNoWebAddressGivesAnEmptyPage)
{
    LocalHttpServer server;
    writeConfig({ { "url", "ftp://127.0.0.1/index.html" }, { "webViewType", 1 }, { "name", "Shop" }, { "supportActionBar", true } });

    ASSERT_EQ(runProgram(), 0) << errors();
    const std::string log = errors();
    EXPECT_NE(log.find("is not an http or https address"), std::string::npos) << log;
    Screenshot shot((m_root / "shot.png").string());
    ASSERT_TRUE(shot.valid());
    expectColour(shot.at(187, 400), { 255, 255, 255 }, "the empty page");
    EXPECT_EQ(shot.darkPixels(120, browserBarTop, 255, browserBarBottom - 2), 0) << "a host for no address";
    EXPECT_TRUE(server.requests().empty());
}

// Clicked through the X server as a user would: a link that asks for a new window opens in the
// browser, reload asks the site again with the same agent, share brings up the share sheet over
// the dimmed page.
TEST_F(InAppBrowserTest, LinksReloadAndShareAnswerClicks)
{
    LocalHttpServer server;
    server.setResponse("/index.html", HttpResponse("<!doctype html><html><head><title>shop</title></head><body style=\"margin:0\">"
                                                   "<a href=\"/second.html\" target=\"_blank\" style=\"position:fixed;left:0;top:0;width:100%;height:100%;display:block\">next</a>"
                                                   "</body></html>"));
    server.setResponse("/second.html", HttpResponse("<html><head><title>second</title></head><body style=\"margin:0;background:#3cb371\"></body></html>"));
    writeConfig({ { "url", server.url("/index.html") }, { "webViewType", 1 }, { "name", "Shop" }, { "supportActionBar", true } });

    testsupport::RunningProgram app({ SITESHELL_BINARY, "--bundle", (m_root / "bundle").string(), "--ios", "9.0" },
        { { "XDG_CONFIG_HOME", (m_root / "config").string() }, { "XDG_CACHE_HOME", (m_root / "cache").string() } }, m_root / "app.txt");
    ASSERT_TRUE(server.waitForRequests("/index.html", 1, 30)) << app.log();
    std::this_thread::sleep_for(std::chrono::seconds(1));

    auto click = [&](double x, double y) { return testsupport::driveWindowOf(app.pid(), testsupport::pointerAt({ x, y }) + "click 1"); };

    // The link over the whole page.
    ASSERT_TRUE(click(187, 300));
    ASSERT_TRUE(server.waitForRequests("/second.html", 1, 15)) << app.log();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // Reload, at the right of the browser's bar.
    ASSERT_TRUE(click(348, 86));
    ASSERT_TRUE(server.waitForRequests("/second.html", 2, 15)) << app.log();
    auto first = server.requestsFor("/index.html");
    auto pages = server.requestsFor("/second.html");
    EXPECT_EQ(pages[1].header("User-Agent"), first[0].header("User-Agent"));
    EXPECT_EQ(pages[1].header("User-Agent").value_or("").find("-native_iOS-36"), std::string::npos);

    // Share, the third tool-bar item.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(click(241, 645));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const std::string grab = (m_root / "sheet.png").string();
    ASSERT_TRUE(testsupport::grabWindowOfProcess(app.pid(), grab));
    Screenshot sheet(grab);
    ASSERT_TRUE(sheet.valid());
    const Rgb dimmed = sheet.at(187, 200);
    EXPECT_LT(dimmed.g, pageGreen.g - 40) << "the page is not dimmed under a sheet: " << dimmed;
    EXPECT_GT(dimmed.g, 20) << "the page is not shown under the sheet: " << dimmed;
    EXPECT_GT(sheet.darkPixels(0, 300, 375, 667), 50) << "no sheet with its activities";
}

// After a link to a site that is down, Back returns to the page before the failure and Reload
// tries the failed address again, not the page behind the failure.
TEST_F(InAppBrowserTest, AfterAFailureBackReturnsAndReloadTriesTheFailedAddress)
{
    std::string down;
    {
        LocalHttpServer gone;
        down = gone.url("/gone.html");
    }
    LocalHttpServer server;
    server.setResponse("/index.html", HttpResponse("<html><head><title>shop</title></head><body style=\"margin:0;background:#3cb371\">"
                                                   "<a href=\"" + down + "\" style=\"position:fixed;left:0;top:0;width:100%;height:100%;display:block\">next</a>"
                                                   "</body></html>"));
    writeConfig({ { "url", server.url("/index.html") }, { "webViewType", 1 }, { "name", "Shop" }, { "supportActionBar", true } });

    testsupport::RunningProgram app({ SITESHELL_BINARY, "--bundle", (m_root / "bundle").string(), "--ios", "9.0" },
        { { "XDG_CONFIG_HOME", (m_root / "config").string() }, { "XDG_CACHE_HOME", (m_root / "cache").string() } }, m_root / "app.txt");
    const std::string shot = (m_root / "shot.png").string();
    auto pageShows = [](const Screenshot& picture) { return std::abs(picture.at(187, 400).g - pageGreen.g) < 10 && picture.at(187, 400).r < 100; };
    auto failureShows = [](const Screenshot& picture) { return picture.at(187, 400) == Rgb { 255, 255, 255 }; };
    auto failures = [&] {
        const std::string log = app.log();
        const std::string line = "web view: " + down + " did not load";
        size_t count = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++count;
        return count;
    };
    auto waitForFailures = [&](size_t count) {
        for (int tries = 0; tries < 150 && failures() < count; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return failures() >= count;
    };
    auto click = [&](double x, double y) { return testsupport::driveWindowOf(app.pid(), testsupport::pointerAt({ x, y }) + "click 1"); };

    ASSERT_TRUE(testsupport::waitForPictureOfProcess(app.pid(), shot, pageShows)) << app.log();
    ASSERT_TRUE(click(187, 300));
    ASSERT_TRUE(waitForFailures(1)) << app.log();
    ASSERT_TRUE(testsupport::waitForPictureOfProcess(app.pid(), shot, failureShows, 10)) << "the failure shows";

    // Back, at the left of the tool bar.
    ASSERT_TRUE(click(24, 645));
    EXPECT_TRUE(testsupport::waitForPictureOfProcess(app.pid(), shot, pageShows, 10)) << "Back returns to the page before";

    ASSERT_TRUE(click(187, 300));
    ASSERT_TRUE(waitForFailures(2)) << app.log();
    ASSERT_TRUE(testsupport::waitForPictureOfProcess(app.pid(), shot, failureShows, 10));
    // Reload, at the right of the browser's bar.
    ASSERT_TRUE(click(348, 86));
    EXPECT_TRUE(waitForFailures(3)) << "Reload tries the failed address\n" << app.log();
    EXPECT_EQ(server.requestsFor("/index.html").size(), 1u) << "the page behind the failure is not loaded again";
}

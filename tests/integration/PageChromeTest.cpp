// The WebKit-style page in the real program: the no-selection script reaches the loaded
// document only when long-press copy is off, the window shows the navigation-bar colour under
// the status-bar strip and the tool bar's colour along the bottom, and the screenshot waits
// for the page to be painted (within a time-out).
#include "support/LocalHttpServer.h"
#include "support/ProgramFixture.h"
#include "common/CaseName.h"
#include "support/ProgramRun.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using testsupport::HttpResponse;
using testsupport::LocalHttpServer;
using testsupport::Rgb;
using testsupport::expectColour;
using testsupport::Screenshot;

namespace {

// On the load event (after the document-end scripts ran) the page reports the computed
// user-select of a paragraph with a synchronous request, so the report arrives before the
// load finishes.
const char* reportingPage = R"(<!DOCTYPE html>
<html><head><title>selection</title></head>
<body><p id="text">Some text to select</p><input id="field" value="typed">
<script>
window.addEventListener('load', function () {
    function selectOf(id) {
        var style = getComputedStyle(document.getElementById(id));
        return style.webkitUserSelect || style.userSelect || '';
    }
    var request = new XMLHttpRequest();
    request.open('GET', '/beacon?text=' + encodeURIComponent(selectOf('text')) + '&field=' + encodeURIComponent(selectOf('field')), false);
    try { request.send(); } catch (e) { }
});
</script></body></html>)";

class PageChromeTest : public testsupport::ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (IsSkipped())
            return;
        copyBarImages();
    }

    void writeConfig(const nlohmann::json& config) { std::ofstream(m_root / "bundle" / "config.json") << config.dump(); }
    std::filesystem::path shot() const { return m_root / "shot.png"; }

    // Runs the program until it exits after its screenshot; its exit status, or -1.
    int runProgram(double timeoutSeconds) { return testsupport::runProgramWithScreenshot(m_root, timeoutSeconds); }

};

struct SelectionCase {
    const char* name;
    bool longPressCopy;
};

class NoSelectionScript : public PageChromeTest, public testing::WithParamInterface<SelectionCase> { };

TEST_P(NoSelectionScript, TurnsSelectionOffOutsideInputsOnlyWithoutLongPressCopy)
{
    LocalHttpServer server;
    server.setResponse("/index.html", HttpResponse(reportingPage));
    server.setResponse("/beacon", HttpResponse("ok", 200, "text/plain"));
    writeConfig({ { "url", server.url("/index.html") }, { "webViewType", 0 }, { "name", "selection" }, { "isSupportLongPressCopy", GetParam().longPressCopy } });

    EXPECT_EQ(runProgram(120), 0);
    if (server.requestsFor("/index.html").empty())
        GTEST_SKIP() << "this build has no start-up load of the home page";

    auto beacons = server.requestsFor("/beacon");
    ASSERT_FALSE(beacons.empty());
    const std::string& target = beacons.front().target;
    const bool textUnselectable = target.find("text=none") != std::string::npos;
    EXPECT_EQ(textUnselectable, !GetParam().longPressCopy) << target;
    EXPECT_EQ(target.find("field=none"), std::string::npos) << target;
}

INSTANTIATE_TEST_SUITE_P(Configurations, NoSelectionScript, testing::Values(SelectionCase { "LongPressCopyOff", false }, SelectionCase { "LongPressCopyOn", true }), testsupport::CaseName());

TEST_F(PageChromeTest, ScreenshotShowsNavigationBarAndToolbarColours)
{
    LocalHttpServer server;
    server.setResponse("/index.html", HttpResponse("<html><body style='background:#ffffff;margin:0'><p>demo</p></body></html>"));
    nlohmann::json menu = nlohmann::json::array();
    for (const char* icon : { "back", "home", "refresh", "forward" })
        menu.push_back({ { "action", std::string("@") + icon }, { "text", icon }, { "icon", icon } });
    writeConfig({
        { "url", server.url("/index.html") },
        { "webViewType", 0 },
        { "name", "Demo" },
        { "titleBarText", "Demo" },
        { "titleColor", "#FFFFFF" },
        { "actionBarColor", "#1E88E5" },
        { "statusBarColor", "#1565C0" },
        { "loadingAnimationType", 1 },
        { "loadingAnimationColor", "#FFC107" },
        { "supportActionBar", true },
        { "supportNavigator", true },
        { "menuBackgroundColor", "#FAFAFA" },
        { "menuTextColor", "#1E88E5" },
        { "menu", menu },
        { "leftActionBarIcons", { { { "action", "@back" }, { "icon", "back" } } } },
        { "rightActionBarIcons", { { { "action", "@refresh" }, { "icon", "refresh" } } } },
    });

    EXPECT_EQ(runProgram(120), 0);
    Screenshot image(shot());
    ASSERT_TRUE(image.valid());
    // The window is the 375 x 667 phone screen at the screenshot's scale.
    const double scale = image.width() / 375.0;
    ASSERT_NEAR(image.height() / scale, 667, 1);
    auto at = [&](double x, double y) { return image.at(static_cast<int>(x * scale), static_cast<int>(y * scale)); };

    expectColour(at(187, 10), { 0x15, 0x65, 0xC0 }, "status-bar strip");
    // Below the strip: the navigation bar, away from its title and items.
    expectColour(at(120, 24), { 0x1E, 0x88, 0xE5 }, "navigation bar (left of the title)");
    expectColour(at(260, 60), { 0x1E, 0x88, 0xE5 }, "navigation bar (right of the title)");
    // Along the bottom: the tool bar, in its margin left of the first button.
    expectColour(at(3, 667 - 3), { 0xFA, 0xFA, 0xFA }, "tool bar (bottom left)");
    expectColour(at(3, 667 - 40), { 0xFA, 0xFA, 0xFA }, "tool bar (top left)");
    // Between them the page's white.
    expectColour(at(187, 400), { 0xFF, 0xFF, 0xFF }, "page");
}

struct StripCase {
    const char* name;
    bool extend;
    Rgb strip; // the status-bar strip beside its clock
};

class StatusBarStrip : public PageChromeTest, public testing::WithParamInterface<StripCase> { };

// The page's own colour shows under the strip when the page extends under the status bar (no
// white band); otherwise the strip carries the status-bar colour and the page begins below it.
TEST_P(StatusBarStrip, ShowsThePageUnderTheStripOnlyWhenExtended)
{
    LocalHttpServer server;
    server.setResponse("/index.html", HttpResponse("<html><body style='margin:0;background:rgb(200,0,0)'></body></html>"));
    writeConfig({ { "url", server.url("/index.html") }, { "webViewType", 0 }, { "name", "strip" }, { "statusBarColor", "#1565C0" },
        { "isSupportStatusBarBackgroundExtend", GetParam().extend } });

    EXPECT_EQ(runProgram(120), 0);
    Screenshot image(shot());
    ASSERT_TRUE(image.valid());
    const double scale = image.width() / 375.0;
    auto at = [&](double x, double y) { return image.at(static_cast<int>(x * scale), static_cast<int>(y * scale)); };
    expectColour(at(40, 10), GetParam().strip, "status-bar strip");
    expectColour(at(40, 30), { 200, 0, 0 }, "page below the strip");
}

INSTANTIATE_TEST_SUITE_P(Configurations, StatusBarStrip, testing::Values(StripCase { "Painted", false, { 0x15, 0x65, 0xC0 } }, StripCase { "Extended", true, { 200, 0, 0 } }),
    testsupport::CaseName());

// The screenshot waits for the engine to paint the loaded page: what the page draws in the
// animation frames right after its load is in the picture.
TEST_F(PageChromeTest, ScreenshotShowsWhatThePagePaintsAfterItsLoad)
{
    LocalHttpServer server;
    server.setResponse("/index.html", HttpResponse(R"(<html><body style='margin:0;background:#ffffff'><p>late</p>
<script>
window.addEventListener('load', function () {
    requestAnimationFrame(function () { document.body.style.background = 'rgb(0, 160, 0)'; });
});
</script></body></html>)"));
    writeConfig({ { "url", server.url("/index.html") }, { "webViewType", 0 }, { "name", "late" } });

    EXPECT_EQ(runProgram(120), 0);
    Screenshot image(shot());
    ASSERT_TRUE(image.valid());
    const double scale = image.width() / 375.0;
    expectColour(image.at(static_cast<int>(187 * scale), static_cast<int>(400 * scale)), { 0, 160, 0 }, "page painted green");
}

// A page that never draws a frame (its script never returns) still gets its screenshot, after
// the paint time-out, and the program ends normally.
TEST_F(PageChromeTest, ScreenshotOfAPageThatNeverPaintsEndsAfterTheTimeOut)
{
    LocalHttpServer server;
    server.setResponse("/index.html", HttpResponse(R"(<html><body><p>hung</p>
<script>window.addEventListener('load', function () { setTimeout(function () { for (;;) { } }, 0); });</script>
</body></html>)"));
    writeConfig({ { "url", server.url("/index.html") }, { "webViewType", 0 }, { "name", "hung" } });

    const auto errors = m_root / "errors.txt";
    EXPECT_EQ(testsupport::runProgramWithScreenshot(m_root, 60, errors), 0);
    EXPECT_TRUE(Screenshot(shot().string()).valid());
    std::ifstream in(errors);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Under a heavy load the engine may not even report the busy page's load as finished; the
    // load's own time-out then takes the picture.
    EXPECT_TRUE(log.find("screenshot: the page reported no painted frame in time") != std::string::npos
        || log.find("screenshot: no page finished loading in time") != std::string::npos)
        << log;
}

} // namespace

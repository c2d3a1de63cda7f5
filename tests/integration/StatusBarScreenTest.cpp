// The status bar of the real program under Xvfb, read back from the window's pixels: where the
// page reaches under the strip (the legacy page, the WebKit page with an extended background),
// the strip shows the navigation bar's colour under it, and its clock is drawn in the configured
// text colour, so it reads against that colour.
#include "support/Files.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramOnBus.h"
#include "support/RunningProgram.h"
#include "support/Screenshot.h"
#include "support/WindowGrab.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using testsupport::HttpResponse;
using testsupport::LocalHttpServer;
using testsupport::near;
using testsupport::Rgb;
using testsupport::RunningProgram;
using testsupport::Screenshot;

namespace {

constexpr Rgb barColour { 0x15, 0x65, 0xC0 };
constexpr Rgb pageColour { 46, 125, 50 };
constexpr int stripHeight = 20;

struct StripCase {
    const char* name;
    int webViewType;
    bool extended;
    bool darkText;
    bool navigationBar;
    Rgb strip; // what the strip shows: the bar's colour, or the page under it
};

class StatusBarOnScreen : public testsupport::ProgramOnBus, public testing::WithParamInterface<StripCase> {
protected:
    LocalHttpServer server;
};

// Pixels of the clock's box (the strip's middle) near white, or near black.
int clockPixels(const Screenshot& shot, bool dark)
{
    int count = 0;
    const int middle = shot.width() / 2;
    for (int y = 2; y < stripHeight - 2; ++y) {
        for (int x = middle - 30; x < middle + 30; ++x) {
            auto c = shot.at(x, y);
            const int sum = c.r + c.g + c.b;
            count += dark ? sum < 3 * 50 : sum > 3 * 200;
        }
    }
    return count;
}

TEST_P(StatusBarOnScreen, ShowsTheBarColourAndAReadableClock)
{
    const auto& c = GetParam();
    server.setResponse("/index.html", HttpResponse("<!doctype html><html><head><title>page</title><style>html, body { margin: 0; height: 100%; background: #2e7d32 }</style></head><body></body></html>"));
    nlohmann::json config = { { "url", server.url("/index.html") }, { "name", "strip" }, { "webViewType", c.webViewType },
        { "actionBarColor", "#1565C0" }, { "statusBarColor", "#FF0000" }, { "statusBarTextColorMode", c.darkText },
        { "isSupportStatusBarBackgroundExtend", c.extended }, { "supportActionBar", c.navigationBar } };
    testsupport::writeFile(m_root / "bundle" / "config.json", config.dump());
    RunningProgram app({ SITESHELL_BINARY, "--bundle", (m_root / "bundle").string() }, environment(), m_root / "app.txt");
    const std::string shotPath = (m_root / "shot.png").string();
    // The text colour is set as the page appears: the first pictures may show the launch's.
    const bool shown = testsupport::waitForPictureOfProcess(app.pid(), shotPath, [&](const Screenshot& shot) {
        return near(shot.at(shot.width() / 2, shot.height() / 2), pageColour) && near(shot.at(4, stripHeight / 2), c.strip)
            && clockPixels(shot, c.darkText) > 10 && clockPixels(shot, !c.darkText) == 0;
    });
    Screenshot shot(shotPath);
    ASSERT_TRUE(shot.valid()) << app.log();
    for (int x : { 1, 40, shot.width() - 40, shot.width() - 2 })
        EXPECT_TRUE(near(shot.at(x, 1), c.strip)) << "at " << x << ": " << shot.at(x, 1) << ", not " << c.strip;
    EXPECT_TRUE(shown) << "the clock is drawn in the " << (c.darkText ? "dark" : "light") << " text colour only: "
                       << clockPixels(shot, c.darkText) << " pixels of it, " << clockPixels(shot, !c.darkText) << " of the other\n"
                       << app.log();
}

INSTANTIATE_TEST_SUITE_P(Pages, StatusBarOnScreen,
    testing::Values(StripCase { "LegacyPage", 2, false, false, true, barColour }, StripCase { "WebKitPageExtended", 0, true, false, true, barColour },
        StripCase { "WebKitPageExtendedWithDarkText", 0, true, true, true, barColour },
        StripCase { "WebKitPageExtendedWithoutTheBar", 0, true, false, false, pageColour }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

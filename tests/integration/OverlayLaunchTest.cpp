// The overlays in the real program: the first launch of a bundle with three guide pages shows
// the guide over the page and records it in the user defaults; the next launch shows the
// splash with its countdown and no guide.
#include "common/ScratchFolder.h"
#include "support/Files.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramRun.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

using testsupport::HttpResponse;
using testsupport::LocalHttpServer;
using testsupport::Rgb;
using testsupport::Screenshot;

namespace {

namespace fs = std::filesystem;

int brightPixels(const Screenshot& shot, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            auto c = shot.at(x, y);
            count += c.r + c.g + c.b > 3 * 220;
        }
    return count;
}

// The demo bundle's first guide page and launch image, as they show on screen.
const Rgb guideBlue { 31, 135, 230 };
const Rgb launchBlue { 20, 102, 191 };
const Rgb skipGrey { 128, 128, 128 };

TEST(OverlayLaunch, GuideOnTheFirstLaunchThenTheSplash)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs a display (ctest runs under xvfb-run)";
    testsupport::ScratchFolder scratch("overlays");
    const fs::path& root = scratch.path();
    testsupport::prepareProgramRoot(root);
    const fs::path resources = fs::path(SITESHELL_SOURCE_DIR) / "resources";
    for (const char* name : { "guide0@2x.png", "guide1", "guide2@2x.png", "LaunchImage-800-667h@2x.png" })
        fs::copy_file(resources / name, root / "bundle" / name);

    LocalHttpServer server;
    server.setResponse("/index.html", HttpResponse("<html><body style='background:#fff'>page</body></html>"));
    nlohmann::json config = { { "url", server.url("/index.html") }, { "name", "overlays" }, { "guide", 3 }, { "supportSplash", true },
        { "splashTime", 6 }, { "isSupportShowSplashSkipButton", true } };
    testsupport::writeFile(root / "bundle" / "config.json", config.dump());

    ASSERT_EQ(testsupport::runProgramWithScreenshot(root, 60), 0);
    {
        Screenshot shot((root / "shot.png").string());
        ASSERT_TRUE(shot.valid());
        EXPECT_TRUE(testsupport::near(shot.at(40, 200), guideBlue, 6)) << shot.at(40, 200);
        EXPECT_TRUE(testsupport::near(shot.at(294, 60), skipGrey, 6)) << shot.at(294, 60);
        // The first of three page dots is white.
        EXPECT_GT(brightPixels(shot, 160, 620, 180, 645), 10);
    }
    const std::string defaults = testsupport::readFile(root / "config" / "siteshell" / "com.example.siteshell.demo.json");
    auto stored = nlohmann::json::parse(defaults, nullptr, false);
    ASSERT_TRUE(stored.is_object()) << defaults;
    EXPECT_EQ(stored.value("VFirstView", false), true);

    fs::remove(root / "shot.png");
    ASSERT_EQ(testsupport::runProgramWithScreenshot(root, 60), 0);
    {
        Screenshot shot((root / "shot.png").string());
        ASSERT_TRUE(shot.valid());
        EXPECT_TRUE(testsupport::near(shot.at(40, 200), launchBlue, 6)) << shot.at(40, 200);
        // The countdown's white text on its button; no page dots.
        EXPECT_GT(brightPixels(shot, 295, 50, 355, 75), 10);
        EXPECT_EQ(brightPixels(shot, 160, 620, 180, 645), 0);
    }
}

} // namespace

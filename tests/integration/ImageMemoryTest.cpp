// Hostile images in the real program: bundles whose small files decode to gigabytes (large
// still guide pages, many of them configured; animated guide pages; one huge animated image as
// every bar icon) keep the program's resident memory, at its peak, under 300 MB while it shows
// them and pages through the guide. The files are made here; solid colours keep them small.
// In the test process itself, a large PNG decoded to a small drawn size raises the peak by
// about the drawn size, and one declaring a size above the limits raises it by nothing.
#include "common/Gif.h"
#include "common/ScratchFolder.h"
#include "gtk/PixbufImageDecoder.h"
#include "support/Files.h"
#include "support/LocalHttpServer.h"
#include "support/Png.h"
#include "support/PngEncoder.h"
#include "support/ProgramRun.h"
#include "support/RunningProgram.h"
#include "support/Xdotool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr long residentLimitKilobytes = 300 * 1024;

// A line of /proc/<pid>/status ("VmHWM:   123456 kB"), in kilobytes.
std::optional<long> statusKilobytes(int pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0)
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    }
    return std::nullopt;
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    testsupport::writeFile(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<std::uint8_t> animated(int side, int frames)
{
    std::vector<testsupport::GifFrame> list;
    for (int i = 0; i < frames; ++i)
        list.push_back({ i % 4, 6 });
    return testsupport::makeGif(side, side, list);
}

struct HostileCase {
    const char* name;
    std::function<void(const fs::path& bundle, Json& config)> prepare;
};

const HostileCase hostileCases[] = {
    { "FiveLargePngPagesOfAHundred", [](const fs::path& bundle, Json& config) {
         const std::string page = testsupport::bilevelPng(6000, 6000);
         for (int i = 0; i < 5; ++i)
             testsupport::writeFile(bundle / ("guide" + std::to_string(i) + ".png"), page);
         config["guide"] = 100;
     } },
    { "SixAnimatedPages", [](const fs::path& bundle, Json& config) {
         const auto page = animated(2000, 8);
         for (int i = 0; i < 6; ++i)
             writeBytes(bundle / ("guide" + std::to_string(i)), page);
         config["guide"] = 6;
     } },
    { "OneHugeAnimatedImageAsSixBarIcons", [](const fs::path& bundle, Json& config) {
         fs::create_directories(bundle / "AssetsBundle.bundle");
         writeBytes(bundle / "AssetsBundle.bundle" / "huge.png", animated(4096, 2));
         Json left = Json::array(), right = Json::array();
         for (const char* action : { "@back", "@scan", "@refresh" })
             left.push_back({ { "action", action }, { "icon", "huge" } });
         for (const char* action : { "@home", "@share|app", "@sideBar" })
             right.push_back({ { "action", action }, { "icon", "huge" } });
         config["supportActionBar"] = true;
         config["leftActionBarIcons"] = left;
         config["rightActionBarIcons"] = right;
     } },
};

class HostileImages : public testing::TestWithParam<HostileCase> { };

TEST_P(HostileImages, KeepThePeakResidentMemoryUnder300MB)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs a display (ctest runs under xvfb-run)";
    testsupport::LocalHttpServer server;
    server.setResponse("/index.html", testsupport::HttpResponse("<html><body>page</body></html>"));
    testsupport::ScratchFolder scratch("hostile-images");
    const fs::path& root = scratch.path();
    testsupport::prepareProgramRoot(root);
    Json config = { { "url", server.url("/index.html") }, { "name", "hostile images" } };
    GetParam().prepare(root / "bundle", config);
    testsupport::writeFile(root / "bundle" / "config.json", config.dump());

    testsupport::RunningProgram app({ SITESHELL_BINARY, "--bundle", (root / "bundle").string() },
        { { "XDG_CONFIG_HOME", (root / "config").string() }, { "XDG_CACHE_HOME", (root / "cache").string() } }, root / "app.txt");
    ASSERT_TRUE(server.waitForRequests("/index.html", 1, 60)) << app.log();
    // Page through the guide as a user would (a guide-less bundle ignores the drags), then let
    // the decodes and animations run a while before the peak is read.
    std::string drags;
    for (int page = 0; page < 6; ++page)
        drags += testsupport::pointerAt({ 300, 400 }) + "mousedown 1 " + testsupport::pointerAt({ 200, 400 }) + testsupport::pointerAt({ 60, 400 }) + "mouseup 1 sleep 0.4 ";
    ASSERT_TRUE(testsupport::driveWindowOf(app.pid(), drags + "sleep 2")) << app.log();

    const auto peak = statusKilobytes(app.pid(), "VmHWM");
    const auto resident = statusKilobytes(app.pid(), "VmRSS");
    ASSERT_TRUE(peak && resident) << "the program ended early:\n"
                                  << app.log();
    EXPECT_LT(*peak, residentLimitKilobytes) << "peak resident " << *peak / 1024 << " MB\n"
                                             << app.log().substr(0, 3000);
    EXPECT_LT(*resident, residentLimitKilobytes) << "resident " << *resident / 1024 << " MB";
    std::printf("%s: peak resident %ld MB, resident %ld MB\n", GetParam().name, *peak / 1024, *resident / 1024);
    app.stop();
    server.stop();
}

INSTANTIATE_TEST_SUITE_P(Bundles, HostileImages, testing::ValuesIn(hostileCases), [](const auto& info) { return std::string(info.param.name); });

// A large file of solid rows (a colour a row), fast to write: level 1, every row the same bytes.
std::vector<std::uint8_t> solidRowsPng(int width, int height, int colourType)
{
    const int channels = colourType == PNG_COLOR_TYPE_RGBA ? 4 : 3;
    testsupport::PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colourType = colourType;
    layout.compressionLevel = 1;
    return testsupport::encodePng(layout, [=](int y, std::uint8_t* row) {
        const std::uint8_t pixel[4] = { std::uint8_t(y), std::uint8_t(y >> 8), 0x80, 0xC0 };
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < channels; ++k)
                *row++ = pixel[k];
    });
}

struct PeakCase {
    const char* name;
    std::function<std::vector<std::uint8_t>()> make;
    ui::PixelSize drawn;
    bool decodes;
    // How far above the drawn bitmap the peak may go: a few rows and the decoder's own tables.
    long marginKilobytes;
};

const PeakCase peakCases[] = {
    { "FortyMegapixelsToScreenSize", [] { return solidRowsPng(8000, 5000, PNG_COLOR_TYPE_RGB); }, { 1280, 800 }, true, 8 * 1024 },
    { "FortyMegapixelsWithAlphaToAnIcon", [] { return solidRowsPng(8000, 5000, PNG_COLOR_TYPE_RGBA); }, { 64, 40 }, true, 8 * 1024 },
    { "AboveTheLimits", [] { auto png = testsupport::bilevelPng(8192, 8192); return std::vector<std::uint8_t>(png.begin(), png.end()); }, { 1280, 1280 }, false, 2 * 1024 },
};

class ShrunkPng : public testing::TestWithParam<PeakCase> { };

TEST_P(ShrunkPng, RaisesThePeakByAboutTheDrawnSize)
{
    const auto png = GetParam().make();
    ASSERT_FALSE(png.empty());
    gtkbackend::PixbufImageDecoder decoder;
    // Writing 5 to clear_refs starts the peak (VmHWM) again from the resident size.
    std::ofstream("/proc/self/clear_refs") << "5";
    const auto before = statusKilobytes(getpid(), "VmHWM");
    auto image = decoder.decodeScaled(png, 1, GetParam().drawn);
    const auto after = statusKilobytes(getpid(), "VmHWM");
    ASSERT_TRUE(before && after);
    EXPECT_EQ(bool(image), GetParam().decodes);
    const long drawnKilobytes = long(GetParam().drawn.width) * GetParam().drawn.height * 4 / 1024;
    const long limit = (GetParam().decodes ? drawnKilobytes : 0) + GetParam().marginKilobytes;
    EXPECT_LT(*after - *before, limit) << "the peak rose by " << (*after - *before) / 1024 << " MB";
    std::printf("%s: the peak rose by %ld kB (drawn bitmap %ld kB)\n", GetParam().name, *after - *before, drawnKilobytes);
}

INSTANTIATE_TEST_SUITE_P(Files, ShrunkPng, testing::ValuesIn(peakCases), [](const auto& info) { return std::string(info.param.name); });

} // namespace

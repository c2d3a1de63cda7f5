// A side menu of 3,000 rows in the real program under Xvfb: the page shows as it does with a
// few rows, a swipe from the left edge opens the menu on its first rows, and a click picks the
// row under the pointer, also after a drag up the menu. What is on screen is read back from the
// window's pixels.
#include "support/Files.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramOnBus.h"
#include "support/RunningProgram.h"
#include "support/Screenshot.h"
#include "support/WindowGrab.h"
#include "support/Xdotool.h"

#include <chrono>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

using testsupport::HttpResponse;
using testsupport::LocalHttpServer;
using testsupport::near;
using testsupport::Rgb;
using testsupport::RunningProgram;
using testsupport::Screenshot;

namespace {

constexpr int rowCount = 3000;
constexpr Rgb pageColour { 46, 125, 50 };
constexpr Rgb menuColour { 0x20, 0x60, 0xC0 };
const char* const pageHtml = "<!doctype html><html><head><title>page</title><style>html, body { margin: 0; height: 100%; background: #2e7d32 }"
                             "</style></head><body></body></html>";

class LongSideMenuOnScreen : public testsupport::ProgramOnBus {
protected:
    void SetUp() override
    {
        ProgramOnBus::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        server.setResponse("/index.html", HttpResponse(pageHtml));
        nlohmann::json rows = nlohmann::json::array();
        for (int i = 0; i < rowCount; ++i)
            rows.push_back({ { "text", "行 " + std::to_string(i) }, { "action", server.url("/row/" + std::to_string(i)) } });
        nlohmann::json config = { { "url", server.url("/index.html") }, { "name", "menu" }, { "sideBar", rows },
            { "sideBarBackgroundColor", "#2060C0" }, { "sideBarTextAndIconColor", "#FFFFFF" } };
        testsupport::writeFile(m_root / "bundle" / "config.json", config.dump());
    }

    bool waitFor(const RunningProgram& app, const std::function<bool(const Screenshot&)>& seen)
    {
        return testsupport::waitForPictureOfProcess(app.pid(), (m_root / "shot.png").string(), seen);
    }

    static void drive(const RunningProgram& app, const std::string& steps) { ASSERT_TRUE(testsupport::driveWindowOf(app.pid(), steps)); }

    // A drag from one point to another of the window, a few points at a time as a hand moves.
    static std::string drag(int fromX, int fromY, int toX, int toY)
    {
        std::string steps = "mousemove --window %1 " + std::to_string(fromX) + " " + std::to_string(fromY) + " mousedown 1 ";
        for (int i = 1; i <= 6; ++i)
            steps += "sleep 0.03 mousemove --window %1 " + std::to_string(fromX + (toX - fromX) * i / 6) + " " + std::to_string(fromY + (toY - fromY) * i / 6) + " ";
        return steps + "mouseup 1";
    }

    // Where the menu's rows lie in the window: below its logo, 44 pixels each.
    static constexpr int tableTop = 100;
    static constexpr int rowHeight = 44;
    static int bandMiddle(int band) { return tableTop + band * rowHeight + rowHeight / 2; }

    // The menu lies open over the page's left 230 pixels.
    static bool isOpen(const Screenshot& shot) { return near(shot.at(229, 400), menuColour) && !near(shot.at(231, 400), menuColour); }

    // Where the title of the row shown in that band ends (0: no title); longer numbers end further right.
    static int textEnd(const Screenshot& shot, int band)
    {
        int end = 0;
        const int top = tableTop + band * rowHeight;
        for (int y = top + 8; y < top + rowHeight - 8 && y < shot.height(); ++y) {
            for (int x = 50; x < 225; ++x) {
                if (shot.drawnPixels(x, y, x + 1, y + 1, menuColour))
                    end = std::max(end, x + 1);
            }
        }
        return end;
    }

    // A swipe from the left edge over the page, once more as a user would when the first did not
    // open the menu (one that lands while the menu's closing movement still runs can be refused).
    bool swipeOpen(const RunningProgram& app)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!testsupport::driveWindowOf(app.pid(), drag(3, 400, 200, 402)))
                return false;
            if (testsupport::waitForPictureOfProcess(app.pid(), (m_root / "shot.png").string(), isOpen, 5))
                return true;
        }
        return false;
    }

    bool waitForRequest(const std::string& path)
    {
        for (int tries = 0; tries < 100 && server.requestsFor(path).empty(); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return !server.requestsFor(path).empty();
    }

    LocalHttpServer server;
};

TEST_F(LongSideMenuOnScreen, OpensOnItsFirstRowsAndPicksTheRowUnderThePointer)
{
    for (const char* page : { "/row/2", "/row/11" })
        server.setResponse(page, HttpResponse(pageHtml));
    RunningProgram app({ SITESHELL_BINARY, "--bundle", (m_root / "bundle").string() }, environment(), m_root / "app.txt");
    ASSERT_TRUE(waitFor(app, [](const Screenshot& shot) { return near(shot.at(300, 400), pageColour); })) << "the page shows\n"
                                                                                                          << app.log();

    ASSERT_TRUE(swipeOpen(app)) << "the swipe opened the menu";
    int oneDigit = 0;
    {
        Screenshot shot((m_root / "shot.png").string());
        const int shown = (shot.height() - tableTop) / rowHeight;
        ASSERT_GE(shown, 11);
        for (int row = 0; row < shown; ++row)
            EXPECT_GT(textEnd(shot, row), 0) << "row " << row << " shows its title";
        oneDigit = textEnd(shot, 0);
        EXPECT_EQ(textEnd(shot, 9), oneDigit);
        EXPECT_GT(textEnd(shot, 10), oneDigit) << "the first rows, in order: one digit up to row 9, two from row 10";
    }
    drive(app, "mousemove --window %1 120 " + std::to_string(bandMiddle(2)) + " click 1");
    EXPECT_TRUE(waitForRequest("/row/2")) << "the click picked row 2";
    ASSERT_TRUE(waitFor(app, [](const Screenshot& shot) { return near(shot.at(0, 400), pageColour); })) << "and closed the menu, all the way";

    // A drag up the menu by ten rows, then a click on the second row shown: row 11.
    ASSERT_TRUE(swipeOpen(app));
    drive(app, drag(120, bandMiddle(11), 120, bandMiddle(1)));
    ASSERT_TRUE(waitFor(app, [&](const Screenshot& shot) { return textEnd(shot, 0) > oneDigit; })) << "a row of two digits at the top";
    drive(app, "mousemove --window %1 120 " + std::to_string(bandMiddle(1)) + " click 1");
    EXPECT_TRUE(waitForRequest("/row/11")) << "the click picked row 11";
}

} // namespace

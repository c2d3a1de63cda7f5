// The legacy page in the real program under Xvfb: "webViewType" 2 asks the local site for the
// configured address with the composed user agent and shows it; a click on a link opens the
// next page, a drag from the window's left edge over the page goes back and one from the right
// edge goes forward again. What is on screen is read back from the window's pixels.
#include "support/Files.h"
#include "support/GtkTestLoop.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramOnBus.h"
#include "support/RunningProgram.h"
#include "support/Screenshot.h"
#include "support/WindowGrab.h"
#include "support/Xdotool.h"
#include "wk/WebView.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>
#include <unistd.h>

using testsupport::HttpResponse;
using testsupport::LocalHttpServer;
using testsupport::near;
using testsupport::Rgb;
using testsupport::RunningProgram;

namespace {

const std::string agentSuffix = "-native_iOS-360123456789101112131415161718192021222324252627282930313233343536373839404142434445464748"
                                "495051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899100";

constexpr Rgb green { 46, 125, 50 };
constexpr Rgb red { 198, 40, 40 };

// A page of one colour that is one big link.
std::string colouredPage(const char* title, const char* colour, const char* link)
{
    return std::string("<!doctype html><html><head><title>") + title + "</title><style>html, body { margin: 0; height: 100%; background: " + colour
        + " } a { display: block; height: 100% }</style></head><body><a href=\"" + link + "\"></a></body></html>";
}

class LegacyPageOnScreen : public testsupport::ProgramOnBus {
protected:
    void SetUp() override
    {
        ProgramOnBus::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(testsupport::installGtkBackend());
    }

    // The colour at a point of the program's window, grabbed until it is the one expected or the
    // time is up; the last colour seen.
    Rgb waitForColour(const RunningProgram& app, int x, int y, const Rgb& expected, double seconds = 20)
    {
        Rgb seen { -1, -1, -1 };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        const std::string shot = (m_root / "shot.png").string();
        while (std::chrono::steady_clock::now() < deadline) {
            if (testsupport::grabWindowOfProcess(app.pid(), shot)) {
                testsupport::Screenshot picture(shot);
                if (picture.valid() && x < picture.width() && y < picture.height()) {
                    seen = picture.at(x, y);
                    if (near(seen, expected))
                        return seen;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return seen;
    }

    // Pointer steps of xdotool on the program's window.
    static void drive(const RunningProgram& app, const std::string& steps) { ASSERT_TRUE(testsupport::driveWindowOf(app.pid(), steps)); }

    // A drag from one point to another of the window, a few points at a time as a hand moves.
    static std::string drag(int fromX, int toX, int y)
    {
        std::string steps = "mousemove --window %1 " + std::to_string(fromX) + " " + std::to_string(y) + " mousedown 1 ";
        for (int i = 1; i <= 6; ++i)
            steps += "sleep 0.03 mousemove --window %1 " + std::to_string(fromX + (toX - fromX) * i / 6) + " " + std::to_string(y) + " ";
        return steps + "mouseup 1";
    }
};

} // namespace

TEST_F(LegacyPageOnScreen, ShowsTheSiteWithTheComposedAgentAndEdgeDragsMoveInHistory)
{
    LocalHttpServer server;
    server.setResponse("/one.html", HttpResponse(colouredPage("one", "#2e7d32", "/two.html")));
    server.setResponse("/two.html", HttpResponse(colouredPage("two", "#c62828", "/one.html")));
    nlohmann::json config = { { "url", server.url("/one.html") }, { "webViewType", 2 }, { "name", "legacy" }, { "loadingAnimationType", 1 },
        { "supportForwardBackGesture", true } };
    testsupport::writeFile(m_root / "bundle" / "config.json", config.dump());

    RunningProgram app({ SITESHELL_BINARY, "--bundle", (m_root / "bundle").string() }, environment(), m_root / "app.txt");
    EXPECT_EQ(waitForColour(app, 187, 400, green), green) << app.log();

    const auto pages = server.requestsFor("/one.html");
    ASSERT_FALSE(pages.empty());
    for (const auto& page : pages)
        EXPECT_EQ(page.header("User-Agent").value_or(""), wk::WebViewEngineFactory::current().defaultUserAgent() + agentSuffix);

    drive(app, "mousemove --window %1 187 400 click 1");
    ASSERT_EQ(waitForColour(app, 187, 400, red), red) << "the link opened the second page";

    drive(app, drag(3, 200, 400));
    EXPECT_EQ(waitForColour(app, 187, 400, green), green) << "the drag from the left edge went back";

    drive(app, drag(372, 170, 400));
    EXPECT_EQ(waitForColour(app, 187, 400, red), red) << "the drag from the right edge went forward";
}

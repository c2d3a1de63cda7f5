// The real window made larger or turned while the chrome is up: the side menu opened in a
// window taller than the one it was made in runs down to the window's bottom, and a page whose
// script waits for a panel's answer keeps showing under the panel's dimmed layer after the
// window turns to landscape and grows, instead of leaving the window empty around the panel.
#include "support/Files.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramOnManagedDesktop.h"
#include "support/RunningProgram.h"
#include "support/Screenshot.h"
#include "support/WindowGrab.h"
#include "support/Xdotool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>

using testsupport::HttpResponse;
using testsupport::LocalHttpServer;
using testsupport::near;
using testsupport::Rgb;
using testsupport::RunningProgram;
using testsupport::Screenshot;

namespace {

constexpr Rgb pageColour { 46, 125, 50 };
// The page under the panels' layer, which is black at 0.4.
constexpr Rgb dimmedPageColour { 28, 75, 30 };
constexpr Rgb menuColour { 0x20, 0x60, 0xC0 };

std::string greenPage(const std::string& script = {})
{
    return "<!doctype html><html><head><title>page</title><style>html, body { margin: 0; height: 100%; background: #2e7d32 }</style></head><body><script>"
        + script + "</script></body></html>";
}

class ResizedWindow : public testsupport::ProgramOnManagedDesktop {
protected:
    void start(nlohmann::json config)
    {
        config["url"] = server.url("/index.html");
        testsupport::writeFile(m_root / "bundle" / "config.json", config.dump());
        m_app.emplace(arguments(), environment(), m_root / "app.txt");
    }

    void resize(int width, int height)
    {
        ASSERT_TRUE(testsupport::driveWindowOf(m_app->pid(), "windowsize --sync %1 " + std::to_string(width) + " " + std::to_string(height)));
    }

    LocalHttpServer server;
};

TEST_F(ResizedWindow, SideMenuRunsDownATallerWindow)
{
    server.setResponse("/index.html", HttpResponse(greenPage()));
    start({ { "sideBar", { { { "text", "行" }, { "action", server.url("/row") } } } }, { "sideBarBackgroundColor", "#2060C0" } });
    ASSERT_TRUE(waitFor([](const Screenshot& shot) { return near(shot.at(300, 400), pageColour); })) << m_app->log();
    resize(700, 900);
    ASSERT_TRUE(waitFor([](const Screenshot& shot) { return shot.height() == 900 && near(shot.at(300, 850), pageColour); }));
    // A swipe to the right over the page opens the left menu, a few points at a time as a hand moves.
    std::string swipe = "mousemove --window %1 3 450 mousedown 1 ";
    for (int i = 1; i <= 6; ++i)
        swipe += "sleep 0.03 mousemove --window %1 " + std::to_string(3 + 197 * i / 6) + " " + std::to_string(450 + i / 3) + " ";
    ASSERT_TRUE(testsupport::driveWindowOf(m_app->pid(), swipe + "mouseup 1"));
    EXPECT_TRUE(waitFor([](const Screenshot& shot) { return near(shot.at(100, 400), menuColour) && near(shot.at(100, 895), menuColour); }))
        << "the open menu reaches the bottom of the window";
}

TEST_F(ResizedWindow, PageKeepsShowingUnderAPanelWhenTheWindowTurns)
{
    server.setResponse("/index.html", HttpResponse(greenPage("window.onload = function () { setTimeout(function () { alert('Hello'); }, 200); };")));
    start({ { "webViewType", 0 } });
    ASSERT_TRUE(waitFor([](const Screenshot& shot) { return near(shot.at(10, 400), dimmedPageColour); })) << "the alert is up\n"
                                                                                                          << m_app->log();
    resize(667, 375);
    EXPECT_TRUE(waitFor([](const Screenshot& shot) {
        return shot.width() == 667 && near(shot.at(600, 300), dimmedPageColour) && near(shot.at(20, 200), dimmedPageColour);
    })) << "the page under the panel, also beyond its old width";
    resize(700, 900);
    EXPECT_TRUE(waitFor([](const Screenshot& shot) { return shot.height() == 900 && near(shot.at(650, 850), dimmedPageColour); }))
        << "and below its old height";
}

} // namespace

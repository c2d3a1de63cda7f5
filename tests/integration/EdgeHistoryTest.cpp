// Back and forward by hand over the real engine, driven with xdotool as a user would: with the
// back and forward gesture on, a drag in from the window's left edge goes back and one from the
// right edge goes forward when there is history that way; without it the same drag opens that
// side's menu, as a drag in the middle of the page does. The mouse's side buttons and
// Alt+Left / Alt+Right go back and forward too. On the WebKit page and on the kit page.
#include "support/PageOnDesktop.h"

#include "chrome/KXRightMenuView.h"
#include "chrome/PQMLateralSpreadsMenu.h"
#include "support/KitHarness.h"
#include "support/LocalHttpServer.h"
#include "support/Xdotool.h"

using namespace testsupport;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

namespace {

std::string pageNamed(const char* name)
{
    return std::string("<!doctype html><html><head><title>") + name + "</title><style>html, body { margin: 0; height: 100% }</style></head><body><p>" + name + "</p></body></html>";
}

base::Json sideMenus(const LocalHttpServer& server)
{
    return base::Json::array({ { { "text", "row" }, { "action", server.url("/row") } } });
}

// A drag from one point of the window to another, a few points at a time as a hand moves.
std::string drag(double fromX, double y, double toX)
{
    std::string steps = pointerAt({ fromX, y }) + "mousedown 1 ";
    for (int i = 1; i <= 6; ++i)
        steps += "sleep 0.03 " + pointerAt({ fromX + (toX - fromX) * i / 6, y + i });
    return steps + "mouseup 1 ";
}

class EdgeHistory : public PageOnDesktop {
protected:
    void SetUp() override
    {
        PageOnDesktop::SetUp();
        if (IsSkipped())
            return;
        for (const char* name : { "one", "two", "three" })
            server.setResponse(std::string("/") + name, HttpResponse(pageNamed(name)));
        server.setResponse("/row", HttpResponse(pageNamed("row")));
    }

    void drive(const std::string& steps)
    {
        ASSERT_TRUE(driveOwnWindow(steps));
        runFor(0.3);
    }

    // Loads the pages one after another, each to its end.
    void visit(wk::WebView& view, std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            view.loadRequest(wk::URLRequest::withURL(server.url(std::string("/") + name)));
            ASSERT_TRUE(runUntil([&] { return view.title() == name && view.estimatedProgress() >= 1; }));
        }
        runFor(0.3);
    }

    bool showsPage(wk::WebView& view, const char* name)
    {
        return runUntil([&] { return view.title() == name && view.URL() == server.url(std::string("/") + name); }, 10);
    }

    // Each step from the second page of three, with history both ways at its start.
    void walkThroughHistory(wk::WebView& view, SideMenuPanel& leftMenu, SideMenuPanel& rightMenu)
    {
        const double width = m_windowWidth, y = 400;
        struct Step {
            const char* what;
            std::string steps;
            const char* shows;
            SideMenuPanel* opens;
        };
        const Step steps[] = {
            { "a drag in the middle to the right", drag(100, y, 300), "two", &leftMenu },
            { "a drag in the middle to the left", drag(300, y, 100), "two", &rightMenu },
            { "a drag in from the left edge", drag(3, y, 200), "one", nullptr },
            { "a drag in from the left edge with nothing behind", drag(3, y, 200), "one", &leftMenu },
            { "a drag in from the right edge", drag(width - 3, y, width - 200), "two", nullptr },
            { "the back button", pointerAt({ 180, y }) + "click 8", "one", nullptr },
            { "the forward button", pointerAt({ 180, y }) + "click 9", "two", nullptr },
            { "Alt+Left", pointerAt({ 180, y }) + "windowfocus --sync %1 key alt+Left", "one", nullptr },
            { "Alt+Right", pointerAt({ 180, y }) + "windowfocus --sync %1 key alt+Right", "two", nullptr },
            { "a drag in from the right edge", drag(width - 3, y, width - 200), "three", nullptr },
            { "a drag in from the right edge with nothing ahead", drag(width - 3, y, width - 200), "three", &rightMenu },
        };
        for (const auto& step : steps) {
            drive(step.steps);
            EXPECT_TRUE(showsPage(view, step.shows)) << step.what << ": shows " << view.URL();
            EXPECT_EQ(leftMenu.isOpen(), step.opens == &leftMenu) << step.what;
            EXPECT_EQ(rightMenu.isOpen(), step.opens == &rightMenu) << step.what;
            if (step.opens) {
                step.opens->hide();
                runFor(0.4);
            }
        }
        EXPECT_TRUE(server.requestsFor("/row").empty()) << "no menu row was picked";
    }

    LocalHttpServer server;
    double m_windowWidth { 375 };
};

TEST_F(EdgeHistory, TheWebKitPageGoesBackAndForwardFromItsEdges)
{
    configure({ { "url", server.url("/one") }, { "supportForwardBackGesture", true }, { "sideBar", sideMenus(server) } });
    makePage();
    auto view = m_page->kxWebView();
    visit(*view, { "one", "two", "three" });
    view->goBack();
    ASSERT_TRUE(showsPage(*view, "two"));
    runFor(0.3);
    m_windowWidth = m_window->bounds().width();
    walkThroughHistory(*view, *m_page->sideSlipView(), *m_page->rightMenuView());
}

TEST_F(EdgeHistory, WithoutTheGestureEdgeDragsOpenTheMenusAndNothingGoesBack)
{
    configure({ { "url", server.url("/one") }, { "sideBar", sideMenus(server) } });
    makePage();
    auto view = m_page->kxWebView();
    visit(*view, { "one", "two", "three" });
    view->goBack();
    ASSERT_TRUE(showsPage(*view, "two"));
    runFor(0.3);
    const double width = m_window->bounds().width();
    for (auto [steps, menu] : { std::pair { drag(3, 400, 200), static_cast<SideMenuPanel*>(m_page->sideSlipView().get()) },
             std::pair { drag(width - 3, 400, width - 200), static_cast<SideMenuPanel*>(m_page->rightMenuView().get()) } }) {
        drive(steps);
        EXPECT_TRUE(menu->isOpen());
        EXPECT_EQ(view->URL(), server.url("/two"));
        menu->hide();
        runFor(0.5);
    }
    for (const char* steps : { "click 8", "click 9", "windowfocus --sync %1 key alt+Left", "windowfocus --sync %1 key alt+Right" }) {
        drive(pointerAt({ 180, 400 }) + steps);
        EXPECT_EQ(view->URL(), server.url("/two")) << steps << " moves nowhere without the gesture";
    }
}

TEST_F(EdgeHistory, TheKitPageGoesBackAndForwardFromItsEdges)
{
    auto harness = KitHarnessPage::open(server.url("/one"), { { "sideBar", sideMenus(server) } });
    ASSERT_TRUE(harness->waitForLoads(1));
    harness->page()->setAllowsBFNavigationGesture(true);
    auto view = harness->webView();
    visit(*view, { "two", "three" });
    view->goBack();
    ASSERT_TRUE(showsPage(*view, "two"));
    runFor(0.3);
    m_windowWidth = view->window()->bounds().width();
    walkThroughHistory(*view, *harness->page()->sideSlipView(), *harness->page()->rightMenuView());
    harness->close();
}

} // namespace

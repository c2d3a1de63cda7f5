// Pull-to-refresh over the real engine, driven with xdotool as a user would: at the top of the
// page, a drag down or wheel scrolling up past the 60-point threshold reloads the page once,
// with the content held 60 points down meanwhile; less than the threshold reloads nothing, and
// neither does a wheel burst that scrolled the page before it came back to the top. On a page
// that does not scroll but a list inside it does, the wheel over the list scrolls the list
// until it is at its top; only a new burst there pulls.
#include "support/PageOnDesktop.h"

#include "chrome/UIScrollView+RefreshControl.h"
#include "support/LocalHttpServer.h"
#include "support/Xdotool.h"

using namespace testsupport;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

namespace {

constexpr const char* page = "<!doctype html><html><head><title>pull</title><style>body { margin: 0 } p { height: 2000px; margin: 0 }</style>"
                             "</head><body><p>A long page to pull down from its top.</p></body></html>";

struct PullCase {
    const char* name;
    std::string steps; // xdotool steps after the pointer is over the page at (180, 150)
    size_t reloads;
};

std::string dragDown(int distance)
{
    std::string steps = "mousedown 1 ";
    for (int moved = 5; moved <= distance; moved += 5)
        steps += "sleep 0.02 mousemove_relative 0 5 ";
    return steps + "sleep 0.05 mouseup 1";
}

// Wheel notches 0.03 s apart: up is button 4, down button 5.
std::string wheel(int notches, int button)
{
    std::string steps;
    for (int i = 0; i < notches; ++i)
        steps += "click " + std::to_string(button) + " sleep 0.03 ";
    return steps;
}

std::string wheelUp(int notches) { return wheel(notches, 4); }

class PullToRefresh : public PageOnDesktop, public testing::WithParamInterface<PullCase> {
protected:
    void SetUp() override
    {
        PageOnDesktop::SetUp();
        if (IsSkipped())
            return;
        server.setResponse("/pull.html", HttpResponse(page));
        configure({ { "url", server.url("/pull.html") }, { "supportPullToRefresh", true } });
        makePage();
        ASSERT_TRUE(runUntil([&] { return m_page->kxWebView()->title() == "pull" && m_page->kxWebView()->estimatedProgress() >= 1; }));
        runFor(0.3);
    }

    void drive(const std::string& steps)
    {
        ASSERT_TRUE(testsupport::driveOwnWindow(testsupport::pointerAt(m_page->kxWebView()->convertToWindow({ 180, 150 })) + steps));
    }

    LocalHttpServer server;
};

TEST_P(PullToRefresh, ReloadsOnlyPastTheThreshold)
{
    const size_t before = server.requestsFor("/pull.html").size();
    drive(GetParam().steps);
    runFor(0.5);
    auto scrollView = m_page->kxWebView()->scrollView();
    // Still refreshing: the content is held 60 points down.
    EXPECT_NEAR(m_page->kxWebView()->contentShift(), GetParam().reloads ? 60 : 0, 1);
    runFor(1.5);
    EXPECT_EQ(server.requestsFor("/pull.html").size(), before + GetParam().reloads);
    EXPECT_NE(UIScrollViewRefreshControl::topRefreshControlState(*scrollView), 3);
    EXPECT_NEAR(m_page->kxWebView()->contentShift(), 0, 1);
}

INSTANTIATE_TEST_SUITE_P(Inputs, PullToRefresh, testing::Values(PullCase { "DragPastTheThreshold", dragDown(110), 1 }, PullCase { "DragShortOfIt", dragDown(40), 0 }, PullCase { "WheelUpPastTheThreshold", wheelUp(5), 1 }, PullCase { "WheelUpShortOfIt", wheelUp(2), 0 },
                                                    // Notches left over once the page is back at its top are no pull.
                                                    PullCase { "WheelDownThenUpInOneBurst", wheel(5, 5) + wheelUp(9), 0 }),
    [](const auto& info) { return std::string(info.param.name); });

constexpr const char* listPage = "<!doctype html><html><head><title>list</title><style>html, body { margin: 0; height: 100%; overflow: hidden }"
                                 "#list { height: 400px; overflow-y: auto } #list p { height: 50px; margin: 0 }</style></head><body><div id=\"list\">"
                                 "<script>for (var i = 0; i < 100; ++i) document.write('<p>row ' + i + '</p>');</script></div></body></html>";

class PullOverAList : public PageOnDesktop {
protected:
    void SetUp() override
    {
        PageOnDesktop::SetUp();
        if (IsSkipped())
            return;
        server.setResponse("/list.html", HttpResponse(listPage));
        configure({ { "url", server.url("/list.html") }, { "supportPullToRefresh", true } });
        makePage();
        ASSERT_TRUE(runUntil([&] { return m_page->kxWebView()->title() == "list" && m_page->kxWebView()->estimatedProgress() >= 1; }));
        runFor(0.3);
    }

    void drive(const std::string& steps)
    {
        ASSERT_TRUE(testsupport::driveOwnWindow(testsupport::pointerAt(m_page->kxWebView()->convertToWindow({ 180, 200 })) + steps));
        // The burst ends, and what it started (the scrolling, a reload) arrives.
        runFor(1.2);
    }

    double listTop()
    {
        std::optional<double> top;
        m_page->kxWebView()->evaluateJavaScript("document.getElementById('list').scrollTop", [&](const std::optional<base::Json>& result, const std::optional<wk::Error>&) {
            top = result && result->is_number() ? result->get<double>() : -1;
        });
        EXPECT_TRUE(runUntil([&] { return top.has_value(); }));
        return top.value_or(-1);
    }

    LocalHttpServer server;
};

TEST_F(PullOverAList, TheWheelScrollsTheListBackBeforeItPulls)
{
    const size_t before = server.requestsFor("/list.html").size();
    drive(wheel(10, 5));
    const double down = listTop();
    ASSERT_GT(down, 200) << "the wheel scrolled the list down";

    drive(wheelUp(2));
    const double up = listTop();
    EXPECT_LT(up, down) << "two notches up scrolled the list back";
    EXPECT_GT(up, 0);
    EXPECT_EQ(server.requestsFor("/list.html").size(), before);

    drive(wheelUp(25));
    EXPECT_EQ(listTop(), 0) << "the list is back at its top";
    EXPECT_EQ(server.requestsFor("/list.html").size(), before) << "notches left over at its top pull nothing";

    drive(wheelUp(5));
    EXPECT_TRUE(runUntil([&] { return server.requestsFor("/list.html").size() == before + 1; }, 10)) << "a new burst at the top pulls";
}

} // namespace

// Pointer sequences over the real engine, driven with xdotool as a user would: the page's
// long-press recogniser observes every click but recognises only a press held still, and then
// the engine gets no click from it; a click on a link still follows it; swipes, drags down from
// the top and edge pans over the page reach recognisers, which take them from the engine.
#include "common/CapturedLog.h"
#include "support/PageOnDesktop.h"

#include "base/Log.h"
#include "support/Files.h"
#include "support/GtkTestLoop.h"
#include "support/LocalHttpServer.h"
#include "support/Xdotool.h"
#include "ui/GestureRecognizer.h"

using namespace testsupport;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

namespace {

// The page's own long-press action, counted before it runs its lookup.
class CountingPage : public TestPage {
public:
    void longPressed(ui::GestureRecognizer& recognizer) override
    {
        if (recognizer.state() == ui::GestureRecognizer::State::Began)
            ++lookups;
        TestPage::longPressed(recognizer);
    }
    int lookups { 0 };
};

constexpr const char* startPage = "<!doctype html><html><head><title>start</title><style>"
                                  "body { margin: 0 } img { display: block; width: 375px; height: 150px }"
                                  "a { display: block; height: 100px; background: #ccf } p { height: 300px; margin: 0 }"
                                  "</style></head><body><img id=\"pic\" src=\"/pic.png\"><a href=\"/second.html\">second page</a>"
                                  "<p>Plain text to drag over, long enough to select a few words of it with the mouse.</p>"
                                  // Every DOM click the document sees is reported to the server.
                                  "<script>document.addEventListener('click', function () { fetch('/click'); }, true);</script></body></html>";

class PointerRouting : public PageOnDesktop {
protected:
    void SetUp() override
    {
        PageOnDesktop::SetUp();
        if (IsSkipped())
            return;
        server.setResponse("/start.html", HttpResponse(startPage));
        server.setResponse("/click", HttpResponse("clicked"));
        server.setResponse("/second.html", HttpResponse("<!doctype html><title>second</title><p>second</p>"));
        server.setResponse("/pic.png", HttpResponse(testsupport::readFile(std::filesystem::path(SITESHELL_SOURCE_DIR) / "resources/NavBack@2x.png"), 200, "image/png"));
        configure({ { "url", server.url("/start.html") }, { "supportLongPressSavePicture", true }, { "isSupportLongPressCopy", true } });
        logged.clear();
        makePage<CountingPage>();
        page = std::static_pointer_cast<CountingPage>(m_page);
        loadStart();
    }

    void loadStart()
    {
        m_page->kxWebView()->loadRequest(wk::URLRequest::withURL(server.url("/start.html")));
        ASSERT_TRUE(runUntil([&] { return m_page->kxWebView()->title() == "start" && m_page->kxWebView()->estimatedProgress() >= 1; }));
        runFor(0.3);
    }

    // A point of the page (CSS pixels from its top left) in the window, as xdotool takes it.
    std::string at(double x, double y) const { return testsupport::pointerAt(m_page->kxWebView()->convertToWindow({ x, y })); }

    // A press at the first point, moves through the others a few points at a time (as a hand
    // does, so the engine sees motion between them), and a release at the last.
    std::string moves(const std::vector<std::pair<double, double>>& points) const
    {
        std::string steps = at(points[0].first, points[0].second) + "mousedown 1 ";
        for (size_t i = 1; i < points.size(); ++i)
            steps += "sleep 0.03 " + at(points[i].first, points[i].second);
        return steps + "mouseup 1";
    }

    void drive(const std::string& steps)
    {
        ASSERT_TRUE(testsupport::driveOwnWindow(steps));
        // Let the last events and what they start (a navigation, a lookup) arrive.
        runFor(0.6);
    }

    size_t lookupLines() const
    {
        auto lines = logged.lines();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), "image url：" + server.url("/pic.png")));
    }

    LocalHttpServer server;
    std::shared_ptr<CountingPage> page;
    testsupport::CapturedLog logged;
};

TEST_F(PointerRouting, ClickOnImageRunsNoLookupAndAHeldPressDoes)
{
    drive(at(180, 75) + "click 1");
    EXPECT_EQ(page->lookups, 0) << "a plain click is no long press";
    EXPECT_EQ(lookupLines(), 0u);

    drive(at(180, 75) + "mousedown 1 sleep 0.8 mouseup 1");
    EXPECT_EQ(page->lookups, 1);
    ASSERT_TRUE(runUntil([&] { return lookupLines() == 1; }, 10)) << "the lookup found the image under the press";
}

TEST_F(PointerRouting, ClickOnLinkFollowsItAndAHeldPressDoesNot)
{
    drive(at(180, 200) + "mousedown 1 sleep 0.8 mouseup 1");
    EXPECT_EQ(page->lookups, 1) << "the long press recognised over the link";
    runFor(0.5);
    EXPECT_EQ(m_page->kxWebView()->URL(), server.url("/start.html")) << "the engine got no click from the taken press";

    drive(at(180, 200) + "click 1");
    ASSERT_TRUE(runUntil([&] { return m_page->kxWebView()->title() == "second"; })) << "a plain click after it follows the link";
    EXPECT_EQ(page->lookups, 1);
}

// Recognisers for the moves the chrome watches over the page: a side-menu swipe on the page's
// view, a pan on the web view (as a pull from the top is followed), and an edge pan.
TEST_F(PointerRouting, SwipesPullsAndEdgePansReachRecognisers)
{
    struct Seen {
        std::vector<ui::GestureRecognizer::State> states;
        void record(ui::GestureRecognizer& r) { states.push_back(r.state()); }
        bool ended() const { return !states.empty() && states.back() == ui::GestureRecognizer::State::Ended; }
    };
    auto swipeSeen = std::make_shared<Seen>(), panSeen = std::make_shared<Seen>(), edgeSeen = std::make_shared<Seen>();
    auto swipe = std::make_shared<ui::SwipeGestureRecognizer>();
    swipe->setDirection(ui::SwipeGestureRecognizer::Left);
    swipe->addHandler([swipeSeen](ui::GestureRecognizer& r) { swipeSeen->record(r); });
    m_page->view()->addGestureRecognizer(swipe);
    auto edge = std::make_shared<ui::ScreenEdgePanGestureRecognizer>();
    edge->setEdges(ui::ScreenEdgePanGestureRecognizer::EdgeLeft);
    edge->addHandler([edgeSeen](ui::GestureRecognizer& r) { edgeSeen->record(r); });
    m_page->kxWebView()->addGestureRecognizer(edge);

    struct Case {
        const char* what;
        std::string steps;
        std::shared_ptr<Seen> seen;
    };
    auto pan = std::make_shared<ui::PanGestureRecognizer>();
    pan->addHandler([panSeen](ui::GestureRecognizer& r) { panSeen->record(r); });
    for (auto& c : { Case { "a swipe to the left over text", moves({ { 330, 400 }, { 320, 401 }, { 300, 402 }, { 260, 403 }, { 200, 404 } }), swipeSeen },
             Case { "a swipe to the left over an image", moves({ { 330, 80 }, { 320, 81 }, { 300, 82 }, { 260, 83 }, { 200, 84 } }), swipeSeen },
             Case { "an edge pan from the left", moves({ { 4, 420 }, { 10, 420 }, { 30, 421 }, { 80, 422 }, { 140, 422 } }), edgeSeen },
             Case { "a drag down from the top of the page", moves({ { 180, 260 }, { 180, 265 }, { 181, 280 }, { 182, 320 }, { 182, 380 } }), panSeen } }) {
        c.seen->states.clear();
        if (c.seen == panSeen) {
            // Swipes and edge pans are out of the way; the pull is followed by a plain pan.
            m_page->view()->removeGestureRecognizer(*swipe);
            m_page->kxWebView()->removeGestureRecognizer(*edge);
            m_page->kxWebView()->addGestureRecognizer(pan);
        }
        drive(c.steps);
        EXPECT_TRUE(c.seen->ended()) << c.what << ": " << c.seen->states.size() << " actions";
        EXPECT_EQ(m_page->kxWebView()->URL(), server.url("/start.html")) << c.what << ": the recognised move is no click";
    }
    EXPECT_GE(panSeen->states.size(), 3u) << "the pan followed the drag: began, changed, ended";
    EXPECT_EQ(page->lookups, 0);

    // The engine dropped the taken sequences: with nothing left to recognise a move, a drag
    // selects text and a plain click still follows the link.
    m_page->kxWebView()->removeGestureRecognizer(*pan);
    drive(moves({ { 10, 258 }, { 40, 258 }, { 120, 259 }, { 200, 259 } }));
    std::optional<std::string> selected;
    m_page->kxWebView()->evaluateJavaScript("window.getSelection().toString()", [&](const std::optional<base::Json>& result, const std::optional<wk::Error>&) {
        selected = result && result->is_string() ? result->get<std::string>() : std::string();
    });
    ASSERT_TRUE(runUntil([&] { return selected.has_value(); }));
    EXPECT_FALSE(selected->empty()) << "the drag selected text in the page";
    drive(at(180, 200) + "click 1");
    ASSERT_TRUE(runUntil([&] { return m_page->kxWebView()->title() == "second"; }));
}

// The engine clicks the common ancestor of a press and a release anywhere: a sequence that a
// recogniser took must end in the engine without one.
TEST_F(PointerRouting, RecognisedMovesGiveThePageNoClick)
{
    auto swipe = std::make_shared<ui::SwipeGestureRecognizer>();
    swipe->setDirection(ui::SwipeGestureRecognizer::Left);
    m_page->view()->addGestureRecognizer(swipe);
    struct Case {
        const char* what;
        std::string steps;
        size_t clicks;
    };
    for (auto& c : { Case { "a long press", at(180, 400) + "mousedown 1 sleep 0.8 mouseup 1", 0 },
             Case { "a swipe", moves({ { 330, 400 }, { 320, 401 }, { 300, 402 }, { 260, 403 }, { 200, 404 } }), 0 },
             Case { "a pull from the top", moves({ { 180, 260 }, { 180, 265 }, { 181, 280 }, { 182, 320 }, { 182, 380 } }), 0 },
             Case { "a plain click", at(180, 400) + "click 1", 1 } }) {
        const size_t before = server.requestsFor("/click").size();
        drive(c.steps);
        runFor(0.5);
        EXPECT_EQ(server.requestsFor("/click").size() - before, c.clicks) << c.what;
    }
    EXPECT_EQ(m_page->kxWebView()->URL(), server.url("/start.html"));
}

} // namespace

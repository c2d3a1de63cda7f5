// The closed side menus are drawn ahead off the screen once the first page has loaded, so that
// the first slide does not load their rows' font and render their glyphs in one of its frames:
// not while the launch's page loads, once for each panel after the first load that finishes,
// never again after later loads, and nothing is left waiting on the main loop.
#include "PageFixture.h"
#include "common/CaseName.h"

#include "wk/Error.h"

using namespace pagetest;

namespace {

// What the backend is asked to draw ahead, by class.
class DrawAheadRecorder : public ui::WindowHost {
public:
    void drawAhead(ui::Window&, ui::View& view) override { drawn.emplace_back(view.className()); }
    std::vector<std::string> drawn;
};

enum class Load { Finishes,
    Fails };

struct Step {
    Load load;
    std::vector<std::string> drawnAfter; // every panel drawn ahead so far
};

struct AheadCase {
    const char* name;
    Json config;
    std::vector<Step> steps; // loads after the launch's own has started
};

class SideMenusDrawnAhead : public PageTestWithParam<AheadCase> {
protected:
    void SetUp() override
    {
        PageTestWithParam::SetUp();
        ui::WindowHost::install(m_host);
    }
    void TearDown() override
    {
        ui::WindowHost::install(nullptr);
        PageTestWithParam::TearDown();
    }
    std::shared_ptr<DrawAheadRecorder> m_host = std::make_shared<DrawAheadRecorder>();
};

TEST_P(SideMenusDrawnAhead, OnceAfterTheFirstPageHasLoaded)
{
    Json config = GetParam().config;
    config["url"] = "https://home.test/";
    launch(config);
    engine().startProvisionalNavigation("https://home.test/");
    m_loop->advance(0.5);
    EXPECT_TRUE(m_host->drawn.empty()) << "nothing is drawn ahead while the first page loads";

    int index = 0;
    for (const auto& step : GetParam().steps) {
        if (step.load == Load::Finishes) {
            engine().completeNavigation("https://home.test/" + std::to_string(index));
        } else {
            engine().startProvisionalNavigation("https://home.test/" + std::to_string(index));
            engine().failNavigation(wk::Error { -1009, "NSURLErrorDomain", "offline" });
        }
        m_loop->advance(5);
        EXPECT_EQ(m_host->drawn, step.drawnAfter) << "after load " << index;
        ++index;
    }
    EXPECT_EQ(m_loop->pendingCount(), 0u) << "next due in " << m_loop->nextDueTime().value_or(-1) - m_loop->now() << " s";
}

const Json menuItems = Json::array({ { { "text", "首页" }, { "icon", "home" }, { "action", "https://home.test/a" } },
    { { "text", "Second row" }, { "action", "https://home.test/b" } } });

const std::vector<std::string> bothPanels { "PQMLateralSpreadsMenu", "KXRightMenuView" };

INSTANTIATE_TEST_SUITE_P(LoadsAndMenus, SideMenusDrawnAhead,
    testing::Values(AheadCase { "BothPanelsOnceAfterTheFirstLoad", Json::object({ { "sideBar", menuItems } }), { { Load::Finishes, bothPanels }, { Load::Finishes, bothPanels } } },
        AheadCase { "AfterTheFirstLoadThatFinishes", Json::object({ { "sideBar", menuItems } }), { { Load::Fails, {} }, { Load::Finishes, bothPanels }, { Load::Fails, bothPanels } } },
        AheadCase { "NothingWithoutSideMenus", Json::object(), { { Load::Finishes, {} }, { Load::Finishes, {} } } }),
    testsupport::CaseName());

} // namespace

// A page that has loaded, with nothing moving on it, leaves nothing armed on the main loop: no
// timer of the spinner, the progress bar, the bars' fades or the side menus waits to wake the app.
#include "PageFixture.h"
#include "common/CaseName.h"

using namespace pagetest;

namespace {

struct RestCase {
    const char* name;
    Json config;
    bool armedWhileLoading; // the loading display ticks until the load ends (the progress bar
                            // follows the engine's progress and has no timer of its own)
};

class AtRest : public PageTestWithParam<RestCase> { };

TEST_P(AtRest, NothingIsArmedOnceThePageHasLoaded)
{
    auto config = GetParam().config;
    config["url"] = "https://home.test/";
    launch(config);
    engine().startProvisionalNavigation("https://home.test/");
    m_loop->advance(0.5);
    EXPECT_EQ(m_loop->pendingCount() > 0, GetParam().armedWhileLoading);
    engine().completeNavigation("https://home.test/");
    // Whatever animates as the page shows (the spinner's fade, the bars') ends within seconds.
    m_loop->advance(5);
    EXPECT_EQ(m_loop->pendingCount(), 0u) << "next due in " << m_loop->nextDueTime().value_or(-1) - m_loop->now() << " s";
}

const Json threeItems = Json::array({ { { "action", "@home" }, { "text", "a" }, { "icon", "home" } }, { { "action", "@back" }, { "text", "b" }, { "icon", "back" } },
    { { "action", "@refresh" }, { "text", "c" }, { "icon", "home" } } });

INSTANTIATE_TEST_SUITE_P(Pages, AtRest,
    testing::Values(RestCase { "Spinner", Json::object(), true }, RestCase { "ProgressBar", Json::object({ { "loadingAnimationType", 1 } }), false },
        RestCase { "BarsAndToolBar", Json::object({ { "supportActionBar", true }, { "leftActionBarIcons", threeItems }, { "supportNavigator", true }, { "menu", threeItems } }), true },
        RestCase { "SideMenus", Json::object({ { "sideBar", threeItems } }), true }),
    testsupport::CaseName());

} // namespace

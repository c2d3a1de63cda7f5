// The kit page in the chrome it shares with the root pages: the differences it has (the address
// after "@systemBrowser|" decoded, the side menus left first, the tool bar that hides alone, no
// title at load) and the action handlers reached by name.
#include "KitPageFixture.h"
#include "chrome/KXRightMenuView.h"
#include "chrome/PQMLateralSpreadsMenu.h"
#include "common/CapturedLog.h"
#include "ui/LayoutConstraint.h"
#include "ui/Runtime.h"
#include "ui/Toolbar.h"

namespace {

using namespace kitpagetest;

// Builds the JSON list the page reads for a menu, tool bar or side bar: one entry per action, each
// with the fixed text "t" and the icon "home". An empty list of actions gives an empty array.
Json items(std::initializer_list<const char*> actions)
{
    Json list = Json::array();
    for (auto* action : actions)
        list.push_back({ { "action", action }, { "text", "t" }, { "icon", "home" } });
    return list;
}

// One row of the system-browser table. It says which page is opened (kit or root), which action
// text is handed to stringToActions, and which addresses the recording opener must end up with.
struct SystemBrowserCase {
    const char* name;
    bool kitPage;
    const char* action;
    std::vector<std::string> opened;
};

class SystemBrowserRow : public KitPageTestWithParam<SystemBrowserCase> { };

// A side-menu row and a tool-bar button with the same action ask the system for the same
// address; the kit page decodes it, the root page hands it over as written.
TEST_P(SystemBrowserRow, AsksTheSystemForTheAddress)
{
    // The action goes into the menu and the tool bar is switched on, so the button sent with
    // urlButtonClicked: below stands for that same action.
    const Json config { { "menu", items({ GetParam().action }) }, { "supportNavigator", true } };
    m_opener->setHandledSchemes({ "tel", "https" });
    auto button = std::make_shared<ui::View>();
    // Tag 0 picks the first, and only, entry of the one-item menu.
    button->setTag(0);
    if (GetParam().kitPage) {
        auto& page = openKitPage(config);
        const size_t loads = kitEngine().loadedURLs().size();
        page.stringToActions(GetParam().action);
        EXPECT_TRUE(ui::Runtime::sendAction("urlButtonClicked:", page, button.get()));
        EXPECT_EQ(kitEngine().loadedURLs().size(), loads) << "nothing loads in the page";
    } else {
        auto& page = launch(config);
        page.stringToActions(GetParam().action);
        EXPECT_TRUE(ui::Runtime::sendAction("urlButtonClicked:", page, button.get()));
    }
    std::vector<std::string> expected;
    for (auto& address : GetParam().opened)
        expected.insert(expected.end(), 2, address);
    EXPECT_EQ(m_opener->openedURLs(), expected);
}

// "%E4" is a single UTF-8 lead byte without its continuation bytes, and "%" has no hex digits, so
// the kit page opens nothing for either. The root page opens nothing for "tel%3A123" because it
// asks for the text as written, which has no handled scheme.
INSTANTIATE_TEST_SUITE_P(Pages, SystemBrowserRow,
    testing::Values(
        SystemBrowserCase { "KitPageDecodes", true, "@systemBrowser|tel%3A123", { "tel:123" } },
        SystemBrowserCase { "KitPageDecodesAWholeAddress", true, "@systemBrowser|https%3A%2F%2Fkit.test%2Fx", { "https://kit.test/x" } },
        SystemBrowserCase { "KitPageHalfACharacter", true, "@systemBrowser|%E4", {} },
        SystemBrowserCase { "KitPageLonePercent", true, "@systemBrowser|%", {} },
        SystemBrowserCase { "RootPageAsWritten", false, "@systemBrowser|tel%3A123", {} }),
    [](const auto& info) { return std::string(info.param.name); });

// Only the canOpen query is checked here, not the openings. Even with tel handled, the query holds
// "tel%3A123" undecoded.
TEST_F(KitPageTest, TheRootPageHandsTheUndecodedTextToTheSystem)
{
    m_opener->setHandledSchemes({ "tel" });
    auto& page = launch({});
    page.stringToActions("@systemBrowser|tel%3A123");
    // The system is asked whether it can open the text as it stands.
    EXPECT_EQ(m_opener->canOpenQueries(), (std::vector<std::string> { "tel%3A123" }));
}

// The handler table is first checked as a whole through actionHandlersResolve. Then each selector
// in the list must answer ui::Runtime::respondsTo on a shown page.
TEST_F(KitPageTest, EveryHandlerOfTheTableIsReachedByName)
{
    EXPECT_TRUE(ZBNWebViewController::actionHandlersResolve());
    auto& page = openKitPage({});
    for (auto* selector : { "mainButtonClicked:", "refreshButtonClicked:", "backwardButtonClicked:", "forwardButtonClicked:", "urlButtonClicked:", "kxRightSideBarItemClicked:" })
        EXPECT_TRUE(ui::Runtime::respondsTo(page, selector)) << selector;
}

// A lower index in the common superview means the view was added earlier and lies beneath. So the
// left side menu sits under the right menu, and both sit in the navigation controller's view.
TEST_F(KitPageTest, SideMenusAreBuiltLeftFirstSoTheRightLiesAbove)
{
    auto& page = openKitPage({ { "sideBar", items({ "@home", "@refresh" }) } });
    ASSERT_TRUE(page.sideSlipView());
    ASSERT_TRUE(page.rightMenuView());
    EXPECT_LT(pagetest::indexInSuperview(page.sideSlipView()), pagetest::indexInSuperview(page.rightMenuView()));
    EXPECT_EQ(page.sideSlipView()->superview(), m_kitNavigation->view());
}

TEST_F(KitPageTest, TheToolBarHidesInLandscapeAndTheWebViewKeepsItsFrame)
{
    auto& page = openKitPage({ { "supportNavigator", true }, { "hideNavigatorWhenLandscape", true }, { "menu", items({ "@back", "@home" }) } });
    ASSERT_TRUE(page.kxWebViewToolBar());
    EXPECT_FALSE(page.webviewBottomConstraint());
    const ui::Rect webViewFrame = page.webView()->frame();
    m_kitWindow->transitionToSize({ 667, 375 });
    m_loop->advance(1);
    EXPECT_EQ(page.toolbarBottomConstraint()->constant(), 44);
    EXPECT_EQ(page.kxWebViewToolBar()->frame().minY(), page.view()->bounds().maxY());
    EXPECT_EQ(page.webView()->frame(), webViewFrame) << "the web view does not grow";
    m_kitWindow->transitionToSize({ 375, 667 });
    m_loop->advance(1);
    EXPECT_EQ(page.toolbarBottomConstraint()->constant(), 0);
    EXPECT_EQ(page.webView()->frame(), webViewFrame);
}

// Both the page title and the navigation item title stay empty until a navigation completes. Only
// then does the configured "Kit title" appear.
TEST_F(KitPageTest, NoTitleAtLoadTheConfiguredOneAfterEachLoad)
{
    auto& page = openKitPage({ { "titleBarText", "Kit title" }, { "supportActionBar", true } });
    EXPECT_EQ(page.title(), "");
    EXPECT_EQ(page.navigationItem()->title(), "");
    kitEngine().completeNavigation("https://kit.test/start");
    EXPECT_EQ(page.navigationItem()->title(), "Kit title");
}

// "#FF0000" must become the colour with components 1, 0, 0, 1. Of the two left icons configured,
// only one bar button item ends up on the left.
TEST_F(KitPageTest, TheNavigationBarLooksAsConfigured)
{
    openKitPage({ { "supportActionBar", true }, { "actionBarColor", "#FF0000" }, { "leftActionBarIcons", items({ "@back", "@home" }) } });
    auto bar = m_kitNavigation->navigationBar();
    EXPECT_FALSE(m_kitNavigation->isNavigationBarHidden());
    EXPECT_EQ(bar->barTintColor(), (ui::Color { 1, 0, 0, 1 }));
    EXPECT_EQ(m_kitPage->navigationItem()->leftBarButtonItems().size(), 1u) << "only the back item on the left";
}

// After the page's own load has completed and pending work has run, a reachability change to Wi-Fi
// must add exactly one load, and that load must be the configured home address.
TEST_F(KitPageTest, ALaterPageTakesTheReachabilityWatch)
{
    openKitPage({ { "url", "https://kit.test/home" } }, plainPage("https://kit.test/own"));
    kitEngine().completeNavigation("https://kit.test/own");
    m_loop->runPending();
    const size_t before = kitEngine().loadedURLs().size();
    m_reachability->setStatus(services::ReachabilityStatus::ReachableViaWiFi);
    m_loop->runPending();
    ASSERT_EQ(kitEngine().loadedURLs().size(), before + 1);
    EXPECT_EQ(kitEngine().loadedURLs().back(), "https://kit.test/home");
}

} // namespace

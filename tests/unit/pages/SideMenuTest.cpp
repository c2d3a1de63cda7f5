// The side menus over the page: where each panel lies and moves per side and screen shape, the
// 0.3-s movement and its tap, what closes and opens a panel by touch, and the rows the menu
// tables show and run.
#include "PageFixture.h"
#include "common/CaseName.h"

#include "chrome/KXRightMenuView.h"
#include "chrome/PQMLateralSpreadsMenu.h"
#include "chrome/PQMMenuView.h"
#include "ui/TableView.h"

using namespace pagetest;

namespace {

// Two complete items, each with text, icon and action. Other tests check row titles against them
// by index and expect the second item's action when its row is picked.
const Json twoItems = Json::array({
    { { "text", "首页" }, { "icon", "home" }, { "action", "https://example.test/first" } },
    { { "text", "第二" }, { "icon", "refresh" }, { "action", "https://example.test/second" } },
});

// With the default items, the rows' text and icon colour is expected to be F0E0D0 and their
// background 102030, as BothTablesShowTheRowsInTheConfiguredColours checks.
Json menuConfig(Json items = twoItems)
{
    return Json::object({ { "sideBar", std::move(items) }, { "sideBarBackgroundColor", "#102030" }, { "sideBarTextAndIconColor", "#F0E0D0" } });
}

class SideMenus : public PageTest {
protected:
    // The right panel is rightMenuView viewed as its SideMenuPanel base, and the left is
    // sideSlipView. Both are dereferenced, so this needs a launch with at least one item; with no
    // items neither panel exists.
    SideMenuPanel& panel(bool right) { return right ? static_cast<SideMenuPanel&>(*m_page->rightMenuView()) : *m_page->sideSlipView(); }
    // Null when the panel's content view is not a PQMMenuView; the tests that need it either
    // assert on it or index into it right away.
    std::shared_ptr<PQMMenuView> menu(bool right) { return std::dynamic_pointer_cast<PQMMenuView>(panel(right).contentView()); }

    // A one-finger movement over the page, as the window gets it.
    void drag(ui::Point from, ui::Point to)
    {
        // A swipe of about 0.1 s: Began, a Moved at the midpoint after 0.05 s, and the end point
        // after another 0.05 s, ended at once. From (10, 400) to (200, 405), the midpoint is (105,
        // 402.5).
        m_window->handlePointer(ui::TouchPhase::Began, from);
        m_loop->advance(0.05);
        m_window->handlePointer(ui::TouchPhase::Moved, { (from.x + to.x) / 2, (from.y + to.y) / 2 });
        m_loop->advance(0.05);
        m_window->handlePointer(ui::TouchPhase::Moved, to);
        m_window->handlePointer(ui::TouchPhase::Ended, to);
    }
};

// createdOn is the screen the page is launched on; movedOn is set as the main screen size
// afterwards, before the panel is opened. The three x values are the frame's expected origin at
// launch, after opening and after closing.
struct PlaceCase {
    const char* name;
    bool right;
    ui::Size createdOn;
    ui::Size movedOn;
    double createdX, openX, closedX;
};

class SidePanelPlaces : public PageTestWithParam<PlaceCase> { };

TEST_P(SidePanelPlaces, CreatedOpenAndClosed)
{
    const auto& c = GetParam();
    launch(menuConfig(), phone(c.createdOn));
    SideMenuPanel& panel = c.right ? static_cast<SideMenuPanel&>(*m_page->rightMenuView()) : *m_page->sideSlipView();
    // Panel widths used throughout this file: the right panel is 200 wide, the left 230.
    const double width = c.right ? 200 : 230;
    EXPECT_EQ(panel.frame(), ui::Rect(c.createdX, 0, width, c.createdOn.height));
    EXPECT_EQ(panel.backgroundColor(), (ui::Color { 242.0 / 255, 242.0 / 255, 242.0 / 255, 1 }));

    // Changes only the screen size, not the window, so the panel's height stays the height it was
    // created with, as the next check states.
    ui::Screen::setMainSize(c.movedOn);
    panel.show();
    // A little more than the 0.3-s movement, so that the movement and the open state change are
    // both done.
    m_loop->advance(0.31);
    EXPECT_TRUE(panel.isOpen());
    EXPECT_EQ(panel.frame(), ui::Rect(c.openX, 0, width, c.createdOn.height)) << "the size never changes";
    panel.hide();
    m_loop->advance(0.31);
    EXPECT_FALSE(panel.isOpen());
    // Closing again depends on both sizes: the RightLandscapeTurnedPortrait case expects 575,
    // which is 375 + 200, rather than the 667 it was created at.
    EXPECT_EQ(panel.frame().x(), c.closedX);
    // Closed is off screen; open is flush with its edge.
    EXPECT_TRUE(panel.frame().maxX() <= 0 || panel.frame().minX() >= c.movedOn.width);
}

constexpr ui::Size portrait { 375, 667 };
constexpr ui::Size landscape { 667, 375 };

// Open x values for the right panel are the moved-on width minus 200: 375 − 200 = 175 in portrait
// and 667 − 200 = 467 in landscape. The left panel always opens at 0 and closes at −230, its width
// off the left edge.
INSTANTIATE_TEST_SUITE_P(SidesAndShapes, SidePanelPlaces, testing::Values(PlaceCase { "LeftPortrait", false, portrait, portrait, -230, 0, -230 }, PlaceCase { "LeftMadeInLandscape", false, landscape, portrait, -230, 0, -230 }, PlaceCase { "RightPortrait", true, portrait, portrait, 867, 175, 867 }, PlaceCase { "RightPortraitTurnedLandscape", true, portrait, landscape, 867, 467, 867 }, PlaceCase { "RightLandscape", true, landscape, landscape, 667, 467, 667 }, PlaceCase { "RightLandscapeTurnedPortrait", true, landscape, portrait, 667, 175, 575 }),
    [](const auto& info) { return std::string(info.param.name); });

// The panel's tap recognizer moves between views: it sits on the panel while closed and at rest,
// and on the page's view while a movement runs and while the panel is open.
TEST_F(SideMenus, MovementTakesThreeTenthsAndCarriesTheTap)
{
    launch(menuConfig());
    auto& left = panel(false);
    auto pageView = m_page->view();
    ASSERT_EQ(left.tap()->view(), &left) << "the tap starts on the panel";
    EXPECT_EQ(left.leftSwipe()->view(), pageView.get());
    EXPECT_EQ(left.rightSwipe()->view(), pageView.get());

    // On a closed panel this opens it. At 0.15 s the frame is part way, strictly between −230 and
    // 0, and isOpen is still false.
    left.switchMenu();
    EXPECT_EQ(left.tap()->view(), pageView.get()) << "on the page's view from the start of a movement";
    m_loop->advance(0.15);
    EXPECT_GT(left.frame().x(), -230);
    EXPECT_LT(left.frame().x(), 0);
    EXPECT_FALSE(left.isOpen()) << "the state changes when the movement completes";
    // 0.15 + 0.16 = 0.31 s, just past the movement's end, so the state flips only now.
    m_loop->advance(0.16);
    EXPECT_TRUE(left.isOpen());
    EXPECT_EQ(left.frame().x(), 0);
    EXPECT_EQ(left.tap()->view(), pageView.get());

    // Once a closing movement is over, the tap is on no view, not back on the panel.
    left.switchMenu();
    m_loop->advance(0.31);
    EXPECT_FALSE(left.isOpen());
    EXPECT_EQ(left.tap()->view(), nullptr) << "detached after a closing movement";

    // Hiding a closed panel moves nothing, but the tap rides along for the movement.
    left.hide();
    // The tap moves to the page's view even though the panel is already closed, and is on no view
    // again once the 0.3 s pass.
    EXPECT_EQ(left.tap()->view(), pageView.get());
    m_loop->advance(0.31);
    EXPECT_EQ(left.frame().x(), -230);
    EXPECT_EQ(left.tap()->view(), nullptr);
    EXPECT_FALSE(left.isOpen());
}

TEST_F(SideMenus, TouchOnThePageClosesAnOpenPanel)
{
    launch(menuConfig());
    // Each side is opened and closed in turn, so only one panel is open at any time in the loop.
    for (bool right : { false, true }) {
        auto& p = panel(right);
        p.show();
        m_loop->advance(0.31);
        ASSERT_TRUE(p.isOpen());
        // On the page beside the open panel.
        const ui::Point beside = right ? ui::Point { 60, 400 } : ui::Point { 300, 400 };
        // A Began and an Ended at the same point with no movement in between. The points lie
        // outside the open panel: the right panel covers x 175–375 and the left covers 0–230.
        m_window->handlePointer(ui::TouchPhase::Began, beside);
        m_window->handlePointer(ui::TouchPhase::Ended, beside);
        m_loop->advance(0.31);
        EXPECT_FALSE(p.isOpen()) << (right ? "right" : "left");
    }
}

TEST_F(SideMenus, SwipesOverThePageOpenThePanelTheyMove)
{
    launch(menuConfig());
    // The back and forward gesture is not switched on in this config, so a swipe from the very
    // edge still moves the menus.
    drag({ 10, 400 }, { 200, 405 });
    m_loop->advance(0.31);
    EXPECT_TRUE(panel(false).isOpen()) << "a swipe to the right opens the left panel";
    EXPECT_FALSE(panel(true).isOpen());

    // It starts at x 360, outside the open left panel's 0–230, so the swipe lands on the page.
    drag({ 360, 400 }, { 300, 402 }); // starts on the page beside the open left panel
    m_loop->advance(0.31);
    EXPECT_FALSE(panel(false).isOpen()) << "a swipe to the left closes the open left panel";
    EXPECT_FALSE(panel(true).isOpen());

    drag({ 360, 400 }, { 200, 400 });
    m_loop->advance(0.31);
    EXPECT_TRUE(panel(true).isOpen()) << "a swipe to the left opens the right panel";
    EXPECT_FALSE(panel(false).isOpen());
}

// With the back and forward gesture on, a drag in from an edge with history that way moves
// through the history; elsewhere, or without history, it is the side menus' swipe.
struct EdgeSwipeCase {
    const char* name;
    ui::Point from, to;
    bool historyBehind, historyAhead;
    const char* expected; // "back", "forward", "left menu", "right menu"
};

// Carries its own copy of the SideMenus drag, since it derives from PageTestWithParam rather than
// from SideMenus.
class EdgeSwipes : public PageTestWithParam<EdgeSwipeCase> {
protected:
    void drag(ui::Point from, ui::Point to)
    {
        m_window->handlePointer(ui::TouchPhase::Began, from);
        m_loop->advance(0.05);
        m_window->handlePointer(ui::TouchPhase::Moved, { (from.x + to.x) / 2, (from.y + to.y) / 2 });
        m_loop->advance(0.05);
        m_window->handlePointer(ui::TouchPhase::Moved, to);
        m_window->handlePointer(ui::TouchPhase::Ended, to);
    }
};

TEST_P(EdgeSwipes, GoThroughHistoryOrOpenAMenu)
{
    const auto& c = GetParam();
    Json config = menuConfig();
    // Switches on the back and forward gesture, which competes with the menus' swipes in the edge
    // cases.
    config["supportForwardBackGesture"] = true;
    launch(config);
    // Builds a history of three pages; going back once leaves the second page with one page behind
    // it and one ahead.
    for (const char* address : { "https://example.test/one", "https://example.test/two", "https://example.test/three" })
        engine().completeNavigation(address);
    m_page->kxWebView()->goBack(); // "two", with history both ways
    // Two more goBack calls, so that in these cases no page lies behind the one shown.
    if (!c.historyBehind) {
        m_page->kxWebView()->goBack();
        m_page->kxWebView()->goBack();
    }
    // A fresh navigation from the second page, so that in these cases no page lies ahead.
    if (!c.historyAhead)
        engine().completeNavigation("https://example.test/last");
    const std::string before = m_page->kxWebView()->URL();

    drag(c.from, c.to);
    m_loop->advance(0.31);
    const std::string after = m_page->kxWebView()->URL();
    // An unchanged URL means no navigation. Otherwise, if the engine's back item is the old URL
    // the page went forward, and if not it went back. For example, from "two" to "three", the back
    // item is "two", so the result is "forward".
    std::string seen = after == before ? "" : engine().backItemURL() == before ? "forward" : "back";
    // Menus are looked at only when the URL did not change. If no panel opened either, seen stays
    // empty and matches no expected value.
    if (seen.empty() && m_page->sideSlipView()->isOpen())
        seen = "left menu";
    if (seen.empty() && m_page->rightMenuView()->isOpen())
        seen = "right menu";
    EXPECT_EQ(seen, c.expected) << "from " << before << " to " << after;
}

INSTANTIATE_TEST_SUITE_P(EdgesAndHistory, EdgeSwipes,
    testing::Values(EdgeSwipeCase { "LeftEdgeWithHistoryBehind", { 3, 400 }, { 200, 405 }, true, true, "back" },
        EdgeSwipeCase { "LeftEdgeWithoutHistoryBehind", { 3, 400 }, { 200, 405 }, false, true, "left menu" },
        EdgeSwipeCase { "RightEdgeWithHistoryAhead", { 372, 400 }, { 200, 402 }, true, true, "forward" },
        EdgeSwipeCase { "RightEdgeWithoutHistoryAhead", { 372, 400 }, { 200, 402 }, true, false, "right menu" },
        EdgeSwipeCase { "MiddleToTheRight", { 100, 400 }, { 290, 405 }, true, true, "left menu" },
        EdgeSwipeCase { "MiddleToTheLeft", { 300, 400 }, { 110, 402 }, true, true, "right menu" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SideMenus, OneMenuIsOutAtATime)
{
    launch(menuConfig());
    for (bool firstRight : { false, true }) {
        auto& first = panel(firstRight);
        auto& second = panel(!firstRight);
        // switchMenu stands in for the side-bar button of that side.
        first.switchMenu(); // the side-bar button of its side
        m_loop->advance(0.31);
        ASSERT_TRUE(first.isOpen());
        second.switchMenu();
        m_loop->advance(0.31);
        EXPECT_TRUE(second.isOpen());
        EXPECT_FALSE(first.isOpen()) << "opening one menu puts the other away";
        // 375 is the width of the default phone that launch uses here.
        EXPECT_TRUE(first.frame().maxX() <= 0 || first.frame().minX() >= 375) << "back off screen";
        // Puts the second panel away so the next pass starts with both panels closed.
        second.hide();
        m_loop->advance(0.31);
    }
}

TEST_F(SideMenus, EscapeClosesTheOpenMenu)
{
    launch(menuConfig());
    // Escape with no open panel must go unhandled, so it stays free for other uses of the key.
    EXPECT_FALSE(m_window->handleKey(ui::View::Key::Escape)) << "nothing to close";
    for (bool right : { false, true }) {
        auto& p = panel(right);
        p.show();
        m_loop->advance(0.31);
        ASSERT_TRUE(p.isOpen());
        EXPECT_TRUE(m_window->handleKey(ui::View::Key::Escape));
        m_loop->advance(0.31);
        EXPECT_FALSE(p.isOpen()) << (right ? "right" : "left");
    }
}

TEST_F(SideMenus, ClosedPanelsStayOffScreenWhateverTheWindowSize)
{
    launch(menuConfig());
    for (ui::Size size : { ui::Size { 1280, 1024 }, ui::Size { 320, 568 }, ui::Size { 667, 375 }, ui::Size { 375, 667 } }) {
        // Includes sizes larger than the default phone; 0.5 s lets the size change and any
        // relayout of the closed panels finish.
        m_window->transitionToSize(size);
        m_loop->advance(0.5);
        auto& left = panel(false);
        auto& right = panel(true);
        EXPECT_LE(left.frame().maxX(), 0) << size.width;
        EXPECT_GE(right.frame().minX(), size.width) << size.width;
        // A point 20 in from the right edge at mid-height, inside where the right panel lies once
        // it is open.
        ui::View* hit = m_window->hitTest({ size.width - 20, size.height / 2 });
        EXPECT_FALSE(hit && hit->isDescendantOf(right)) << "a closed panel takes no clicks";
        right.show();
        m_loop->advance(0.31);
        EXPECT_EQ(right.frame().maxX(), size.width) << "open, it lies on the right edge";
        right.hide();
        m_loop->advance(0.31);
        EXPECT_GE(right.frame().minX(), size.width);
    }
}

// A window made taller or wider than the one the menus were made in: both menus, and the
// tables in them, run its full height, open or closed, and the last rows can be reached.
TEST_F(SideMenus, MenusFollowTheWindowSize)
{
    launch(menuConfig());
    for (ui::Size size : { ui::Size { 700, 900 }, ui::Size { 1280, 1024 }, ui::Size { 667, 375 }, ui::Size { 375, 667 } }) {
        m_window->transitionToSize(size);
        m_loop->advance(0.5);
        for (bool right : { false, true }) {
            auto& p = panel(right);
            const char* side = right ? "right" : "left";
            // Checked while closed first, then again after opening, so a panel keeps the window's
            // height in both states.
            EXPECT_EQ(p.frame().height(), size.height) << side << " closed, " << size.width << "x" << size.height;
            EXPECT_EQ(menu(right)->frame(), ui::Rect(0, 0, right ? 200 : 230, size.height)) << side;
            // Measured in window coordinates, so the table's bottom must land on the window's
            // bottom and not just on the menu's.
            EXPECT_EQ(menu(right)->myTableView()->frameInWindow().maxY(), size.height) << side << ": its table reaches the bottom";
            p.show();
            m_loop->advance(0.31);
            EXPECT_EQ(p.frame(), ui::Rect(right ? size.width - 200 : 0, 0, right ? 200 : 230, size.height)) << side << " open";
            p.hide();
            m_loop->advance(0.31);
        }
    }
}

// A device profile for launch, and whether the config asks for full screen. The NoStrip case sets
// it on a device that otherwise has a strip.
struct StripCase {
    const char* name;
    ui::DeviceProfile device;
    bool fullScreen;
};

class SideMenuUnderTheStatusBar : public PageTestWithParam<StripCase> { };

// The status-bar strip is drawn over the top of an open panel: the logo and the first row lie
// wholly below it, whatever its height, and the table still runs to the bottom of the window.
TEST_P(SideMenuUnderTheStatusBar, LogoAndRowsShowWhole)
{
    const auto& c = GetParam();
    Json config = menuConfig();
    config["supportSideBarLogo"] = true;
    config["supportFullScreen"] = c.fullScreen;
    launch(config, c.device);
    // Read after launch, so it reflects both the device and the full-screen setting.
    const double strip = ui::Application::shared().statusBarFrameHeight();
    for (bool right : { false, true }) {
        auto& p = right ? static_cast<SideMenuPanel&>(*m_page->rightMenuView()) : *m_page->sideSlipView();
        auto menu = std::dynamic_pointer_cast<PQMMenuView>(p.contentView());
        ASSERT_TRUE(menu);
        p.show();
        m_loop->advance(0.31);
        m_window->layoutIfNeeded();
        const ui::Rect logo = menu->headerImg()->frameInWindow();
        auto table = menu->myTableView();
        // Loading rows and laying out again before reading row rects, so the first row has its
        // real place.
        table->reloadData();
        m_window->layoutIfNeeded();
        // The row's rect is in the table's coordinates; adding the table's top in the window gives
        // the row's top in the window.
        const double firstRowTop = table->frameInWindow().minY() + table->rectForRowAtIndexPath({ 0, 0 }).minY();
        EXPECT_GE(logo.minY(), strip + 10) << (right ? "right" : "left") << ": the logo clears the strip";
        EXPECT_GE(firstRowTop, logo.maxY()) << (right ? "right" : "left") << ": the rows start under the logo";
        EXPECT_EQ(table->frameInWindow().maxY(), c.device.screenSize.height) << (right ? "right" : "left");
        p.hide();
        m_loop->advance(0.31);
    }
    // The strip going away (a video in full screen) gives the logo its usual place again.
    ui::Application::shared().setStatusBarHidden(true);
    // Only the left menu is checked after the strip is hidden. Its logo's frame is read in its
    // superview's coordinates, where 30 is the expected y.
    m_window->layoutIfNeeded();
    auto menu = std::dynamic_pointer_cast<PQMMenuView>(m_page->sideSlipView()->contentView());
    EXPECT_EQ(menu->headerImg()->frame().minY(), 30);
}

INSTANTIATE_TEST_SUITE_P(StatusBars, SideMenuUnderTheStatusBar,
    testing::Values(StripCase { "TwentyPointStrip", phone(), false }, StripCase { "FortyFourPointStrip", phone({ 375, 812 }, 34, 11), false },
        StripCase { "NoStrip", phone({ 375, 812 }, 34, 11), true }),
    testsupport::CaseName());

TEST_F(SideMenus, BothTablesShowTheRowsInTheConfiguredColours)
{
    launch(menuConfig());
    for (bool right : { false, true }) {
        auto table = menu(right)->myTableView();
        ASSERT_TRUE(table);
        // 667 is the default phone's height, and the width is the side's panel width.
        EXPECT_EQ(menu(right)->frame(), ui::Rect(0, 0, right ? 200 : 230, 667));
        table->reloadData();
        ASSERT_EQ(table->numberOfRowsInSection(0), 2);
        for (long row = 0; row < 2; ++row) {
            auto cell = std::dynamic_pointer_cast<PQMMenuCell>(table->cellForRowAtIndexPath({ 0, row }));
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->lable()->text(), twoItems[static_cast<size_t>(row)]["text"]);
            EXPECT_EQ(cell->lable()->textColor(), (ui::Color { 0xF0 / 255.0, 0xE0 / 255.0, 0xD0 / 255.0, 1 }));
            EXPECT_EQ(cell->lable()->font(), ui::Font::systemFont(14));
            ASSERT_TRUE(cell->icon()->image());
            // A template image takes its colour from tintColor, which must equal the text colour
            // configured as F0E0D0.
            EXPECT_EQ(cell->icon()->image()->renderingMode(), ui::Image::RenderingMode::AlwaysTemplate);
            EXPECT_EQ(cell->icon()->tintColor(), cell->lable()->textColor());
            EXPECT_EQ(cell->backgroundColor(), (ui::Color { 0x10 / 255.0, 0x20 / 255.0, 0x30 / 255.0, 1 }));
            // Each row is 44 high; the other checks here mirror the configured colours and the
            // 14-point system font.
            EXPECT_EQ(table->rectForRowAtIndexPath({ 0, row }).height(), 44);
        }
        EXPECT_EQ(table->backgroundColor(), menu(right)->backgroundColor());
        // A footer view is expected under the rows.
        EXPECT_TRUE(table->tableFooterView());
    }
    EXPECT_NE(menu(false), menu(true)) << "each panel has a table of its own";
}

TEST_F(SideMenus, PickingARowClosesThatPanelAndRunsTheRowsAction)
{
    launch(menuConfig());
    auto& right = panel(true);
    right.show();
    m_loop->advance(0.31);
    auto table = menu(true)->myTableView();
    table->reloadData();
    // Counting loads before the tap makes sure the tap causes exactly one new load, the second
    // item's action.
    const auto loadsBefore = engine().loadedURLs().size();
    ASSERT_TRUE(table->tapRowAtIndexPath({ 0, 1 }));
    ASSERT_EQ(engine().loadedURLs().size(), loadsBefore + 1);
    EXPECT_EQ(engine().loadedURLs().back(), "https://example.test/second");
    // Picking a row deselects it and starts closing the panel; the closed state is checked only
    // after the 0.3-s movement.
    EXPECT_FALSE(table->indexPathForSelectedRow()) << "the row is deselected";
    m_loop->advance(0.31);
    EXPECT_FALSE(right.isOpen());
}

struct RowCase {
    const char* name;
    // Not always a dictionary: the NotADictionary case passes a bare string.
    Json item;
    const char* title;
    bool icon;
    bool loads;
};

class SideMenuRows : public PageTestWithParam<RowCase> { };

TEST_P(SideMenuRows, ItemsWithMissingKeysStillMakeTheirRow)
{
    const auto& c = GetParam();
    // A complete second item follows the item under test, to show that a bad first item neither
    // removes nor shifts the row after it.
    launch(menuConfig(Json::array({ c.item, { { "text", "last" }, { "action", "https://example.test/last" } } })));
    auto menuView = std::dynamic_pointer_cast<PQMMenuView>(m_page->sideSlipView()->contentView());
    const Json& rows = menuView->items();
    ASSERT_EQ(rows.size(), 2u) << "one row per item, at the item's index";
    for (const auto& row : rows)
        EXPECT_EQ(row.size(), 3u);
    auto table = menuView->myTableView();
    table->reloadData();
    auto cell = std::dynamic_pointer_cast<PQMMenuCell>(table->cellForRowAtIndexPath({ 0, 0 }));
    EXPECT_EQ(cell->lable()->text(), c.title);
    EXPECT_EQ(cell->icon()->image() != nullptr, c.icon);
    const auto loadsBefore = engine().loadedURLs().size();
    // A row with no usable action loads nothing when tapped; the second row must still load its
    // own action afterwards.
    table->tapRowAtIndexPath({ 0, 0 });
    EXPECT_EQ(engine().loadedURLs().size(), loadsBefore + (c.loads ? 1 : 0));
    table->tapRowAtIndexPath({ 0, 1 });
    EXPECT_EQ(engine().loadedURLs().back(), "https://example.test/last");
}

// Missing keys give an empty title, no icon or no load; values of the wrong type count as missing.
// An icon name that matches no bundled image shows no icon, and the "@exit" action loads no page.
INSTANTIATE_TEST_SUITE_P(Items, SideMenuRows, testing::Values(RowCase { "Complete", { { "text", "a" }, { "icon", "home" }, { "action", "https://example.test/a" } }, "a", true, true }, RowCase { "NoText", { { "icon", "home" }, { "action", "https://example.test/a" } }, "", true, true }, RowCase { "NoIcon", { { "text", "a" }, { "action", "https://example.test/a" } }, "a", false, true }, RowCase { "IconNotInBundle", { { "text", "a" }, { "icon", "../../etc/passwd" } }, "a", false, false }, RowCase { "NoAction", { { "text", "a" }, { "icon", "home" } }, "a", true, false }, RowCase { "WrongTypes", { { "text", 5 }, { "icon", Json::array() }, { "action", Json::object() } }, "", false, false }, RowCase { "NotADictionary", "just text", "", false, false }, RowCase { "Exit", { { "text", "退出" }, { "action", "@exit" } }, "退出", false, false }),
    [](const auto& info) { return std::string(info.param.name); });

// An empty sideBar list creates neither panel, so panel() and menu() must not be called after this
// launch.
TEST_F(SideMenus, NoItemsNoPanels)
{
    launch(menuConfig(Json::array()));
    EXPECT_FALSE(m_page->sideSlipView());
    EXPECT_FALSE(m_page->rightMenuView());
}

} // namespace

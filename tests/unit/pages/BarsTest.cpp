// The navigation-bar items by side, the tool bar's items and geometry, hiding the tool bar in
// landscape, the side-menu buttons and the two items built on request.
#include "PageFixture.h"
#include "common/CaseName.h"
#include "../support/DeclaredSizeDecoder.h"

#include "chrome/KXRightMenuView.h"
#include "chrome/PQMLateralSpreadsMenu.h"
#include "chrome/PQMMenuView.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/LayoutConstraint.h"
#include "ui/Toolbar.h"

#include <fstream>
#include <set>
#include <tuple>

using namespace pagetest;

namespace {

// Builds a JSON array with one {action, icon} object for each action, in the given order, all
// sharing one icon name; items({"@home", "@back"}) gives two entries with the icon "back".
Json items(std::initializer_list<const char*> actions, const char* icon = "back")
{
    Json array = Json::array();
    for (const char* action : actions)
        array.push_back({ { "action", action }, { "icon", icon } });
    return array;
}

// Maps items to their action selectors in order, so one comparison checks both which items were
// made and their order.
std::vector<std::string> selectors(const std::vector<std::shared_ptr<ui::BarButtonItem>>& list)
{
    std::vector<std::string> out;
    for (const auto& item : list)
        out.push_back(item->action());
    return out;
}

// Every action form fed to both sides: entries with "|" carry an argument, and the last is a plain
// address rather than an @-action.
const std::initializer_list<const char*> everyAction = { "@home", "@back", "@scan", "@refresh", "@share|app", "@share|system", "@sideBar",
    "@forward", "@clearCache", "@exit", "@systemBrowser|http://127.0.0.1/", "http://127.0.0.1/page" };

// One side-by-side configuration: the JSON put under each side's key and the selectors the items
// on that side must carry.
struct SideCase {
    const char* name;
    Json left;
    Json right;
    std::vector<std::string> leftSelectors;
    std::vector<std::string> rightSelectors;
};

class NavigationBarItems : public PageTestWithParam<SideCase> { };

TEST_P(NavigationBarItems, EachSideTakesItsOwnActions)
{
    auto& page = launch(Json::object({ { "supportActionBar", true }, { "leftActionBarIcons", GetParam().left }, { "rightActionBarIcons", GetParam().right } }));
    const auto& left = page.navigationItem()->leftBarButtonItems();
    const auto& right = page.navigationItem()->rightBarButtonItems();
    EXPECT_EQ(selectors(left), GetParam().leftSelectors);
    EXPECT_EQ(selectors(right), GetParam().rightSelectors);
    // Every item on either side is a plain item whose target is the page.
    for (const auto* list : { &left, &right }) {
        for (const auto& item : *list) {
            EXPECT_EQ(item->style(), ui::BarButtonItem::Style::Plain);
            EXPECT_EQ(item->target().get(), static_cast<ui::Object*>(&page));
        }
    }
}

// On the left, "@home" makes no item and "@back" makes kxNavBackBarItemClicked:; on the right,
// "@back" makes nothing and "@home" makes kxRightBarItemClicked:. "@sideBar" gets a selector for
// its side. "@forward", "@clearCache", "@exit", "@systemBrowser" and addresses make no item on
// either side. Entries whose action is not text, and entries that are not objects, are skipped.
INSTANTIATE_TEST_SUITE_P(Vocabulary, NavigationBarItems, testing::Values(SideCase { "HomeAndBackOnTheLeft", items({ "@home", "@back" }), Json(), { "kxNavBackBarItemClicked:" }, {} }, SideCase { "BackOnTheRight", Json(), items({ "@back" }), {}, {} }, SideCase { "EveryActionOnBothSides", items(everyAction), items(everyAction), { "kxNavBackBarItemClicked:", "kxScanBarItemClicked:", "refreshButtonClicked:", "kxShareBarItemClicked:", "kxSystemShareBarItemClicked:", "kxSideBarItemClicked:" }, { "kxRightBarItemClicked:", "kxScanBarItemClicked:", "refreshButtonClicked:", "kxShareBarItemClicked:", "kxSystemShareBarItemClicked:", "kxRightSideBarItemClicked:" } }, SideCase { "ArrayOrderIsKept", items({ "@sideBar", "@refresh", "@back" }), items({ "@sideBar", "@home" }), { "kxSideBarItemClicked:", "refreshButtonClicked:", "kxNavBackBarItemClicked:" }, { "kxRightSideBarItemClicked:", "kxRightBarItemClicked:" } }, SideCase { "NonTextActionsAreSkipped", Json::array({ { { "action", 3 } }, { { "action", "@back" } } }), Json::array({ "x" }), { "kxNavBackBarItemClicked:" }, {} }), testsupport::CaseName());

struct IconCase {
    const char* name;
    Json icon;
    bool found;
};

class IconLookup : public PageTestWithParam<IconCase> { };

TEST_P(IconLookup, NamesAreBundleImagesUnderTheIconFolder)
{
    // Images beside and below the icon folder; names with a parent step find nothing.
    std::filesystem::copy_file(m_root / "bundle" / "AssetsBundle.bundle" / "home@2x.png", m_root / "bundle" / "outside@2x.png");
    // The folder must exist before copy_file can write into it. The copy inside it is found
    // through "sub/back", while the copy beside the icon folder must stay out of reach of
    // "../outside".
    std::filesystem::create_directories(m_root / "bundle" / "AssetsBundle.bundle" / "sub");
    std::filesystem::copy_file(m_root / "bundle" / "AssetsBundle.bundle" / "home@2x.png", m_root / "bundle" / "AssetsBundle.bundle" / "sub" / "back@2x.png");
    auto& page = launch(Json::object({ { "supportActionBar", true }, { "leftActionBarIcons", Json::array({ { { "action", "@back" }, { "icon", GetParam().icon } } }) } }));
    const auto& left = page.navigationItem()->leftBarButtonItems();
    ASSERT_EQ(left.size(), 1u); // the item works with or without its image
    EXPECT_EQ(left[0]->image() != nullptr, GetParam().found);
}

// An empty name and a number as the icon both give an item with no image.
INSTANTIATE_TEST_SUITE_P(Names, IconLookup, testing::Values(IconCase { "Plain", "back", true }, IconCase { "Missing", "nothing", false }, IconCase { "ParentFolder", "../outside", false }, IconCase { "DotDot", "..", false }, IconCase { "SubFolder", "sub/back", true }, IconCase { "Empty", "", false }, IconCase { "NotAText", 5, false }), testsupport::CaseName());

struct IconSizeCase {
    const char* name;
    const char* file;
    ui::PixelSize declared;
    // Worked through for a 1024-pixel square at one pixel a point: 44 points at 2 pixels a point
    // gives 88 pixels, 55 gives 110, and 22 gives 44.
    ui::PixelSize navigationBar; // the pixels kept: drawn at most 44 points high at 2 pixels a point
    ui::PixelSize toolBar; // within 55 points
    ui::PixelSize sideMenu; // within 22 points
};

class IconScaling : public PageTestWithParam<IconSizeCase> { };

TEST_P(IconScaling, IconsKeepThePixelsTheyAreDrawnWithAndTheirSizeInPoints)
{
    const IconSizeCase& c = GetParam();
    // The file written next is only a PNG header carrying the declared width and height, and the
    // installed decoder reads the size from that header.
    ui::ImageDecoder::install(std::make_shared<imagetest::DeclaredSizeDecoder>());
    const auto bytes = imagetest::pngHeader(std::uint32_t(c.declared.width), std::uint32_t(c.declared.height));
    std::ofstream(m_root / "bundle" / "AssetsBundle.bundle" / c.file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const Json icon = { { "action", "@back" }, { "icon", "big" }, { "text", "t" } };
    auto& page = launch(Json::object({ { "supportActionBar", true }, { "leftActionBarIcons", Json::array({ icon }) }, { "supportNavigator", true }, { "menu", Json::array({ icon }) } }));
    // An @2x file has two pixels per point, so 400 pixels make 200 points, while a plain file has
    // one.
    const double fileScale = std::string(c.file).find("@2x") != std::string::npos ? 2 : 1;
    // Checks the pixels kept and that the size in points still matches the whole image, to within
    // one kept pixel's worth of points; for 1024 pixels kept as 88, that is 1024 / 88, about 11.6
    // points.
    auto check = [&](const std::shared_ptr<ui::Image>& image, ui::PixelSize kept, const char* where) {
        ASSERT_NE(image, nullptr) << where;
        EXPECT_EQ((ui::PixelSize { image->pixelWidth(), image->pixelHeight() }), kept) << where;
        // The same size in points as the whole image, to within a pixel's rounding.
        EXPECT_NEAR(image->size().width, c.declared.width / fileScale, image->size().width / kept.width) << where;
        EXPECT_NEAR(image->size().height, c.declared.height / fileScale, image->size().height / kept.height) << where;
    };
    check(page.navigationItem()->leftBarButtonItems().at(0)->image(), c.navigationBar, "navigation bar");
    // The tool bar's first bar item wraps the button whose image is checked.
    auto button = std::dynamic_pointer_cast<ui::Button>(page.kxWebViewToolBar()->items().at(0)->customView());
    ASSERT_NE(button, nullptr);
    check(button->imageForState(ui::ControlStateNormal), c.toolBar, "tool bar");
    // The side menu is built on its own, with its icon named under "imagename" rather than "icon".
    auto menu = PQMMenuView::menuView();
    menu->setItems(Json::array({ { { "title", "t" }, { "imagename", "big" }, { "actions", "@home" } } }));
    auto cell = std::dynamic_pointer_cast<PQMMenuCell>(menu->cellForRowAtIndexPath(*menu->myTableView(), { 0, 0 }));
    ASSERT_NE(cell, nullptr);
    check(cell->icon()->image(), c.sideMenu, "side menu");
}

// The wide 2048 by 256 image is bounded only by height on the navigation bar (256 → 88, width 2048
// × 88 / 256 = 704). In the 55 and 22 point boxes the width bounds it: 110 by 13.75, kept as 14,
// and 44 by 5.5, kept as 6. The 40-pixel @2x icon is 20 points, under every limit, so it is kept
// whole.
INSTANTIATE_TEST_SUITE_P(Sizes, IconScaling,
    testing::Values(
        IconSizeCase { "SmallIconIsKeptWhole", "big@2x.png", { 40, 40 }, { 40, 40 }, { 40, 40 }, { 40, 40 } },
        IconSizeCase { "LargeSquareIsScaledToEachPlace", "big.png", { 1024, 1024 }, { 88, 88 }, { 110, 110 }, { 44, 44 } },
        IconSizeCase { "WideIconKeepsItsProportions", "big.png", { 2048, 256 }, { 704, 88 }, { 110, 14 }, { 44, 6 } },
        IconSizeCase { "ScaleOfTheFileCounts", "big@2x.png", { 400, 400 }, { 88, 88 }, { 110, 110 }, { 44, 44 } }),
    testsupport::CaseName());

struct ToolbarCase {
    const char* name;
    int count;
};

class ToolbarLayout : public PageTestWithParam<ToolbarCase> { };

TEST_P(ToolbarLayout, ButtonsWithFlexibleSpacesBetween)
{
    Json menu = Json::array();
    const char* actions[] = { "@back", "@home", "@refresh", "@forward" };
    // Takes the first count entries of the four actions, each with a text "item0", "item1" and so
    // on.
    for (int i = 0; i < GetParam().count; ++i)
        menu.push_back({ { "action", actions[i] }, { "text", std::string("item") + std::to_string(i) }, { "icon", "home" } });
    auto& page = launch(Json::object({ { "supportNavigator", true }, { "menu", menu }, { "menuBackgroundColor", "#FAFAFA" }, { "menuTextColor", "#FF0000" } }));

    auto toolbar = page.kxWebViewToolBar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(page.kxWebViewToolBar(), toolbar); // built once
    EXPECT_EQ(toolbar->barStyle(), ui::BarStyle::Default);
    EXPECT_FALSE(toolbar->isTranslucent());
    // #FAFAFA gives 250/255 in each channel, and #FF0000 gives pure red for the tint and titles.
    EXPECT_EQ(toolbar->barTintColor(), (ui::Color { 250 / 255.0, 250 / 255.0, 250 / 255.0, 1 }));
    EXPECT_EQ(toolbar->tintColor(), (ui::Color { 1, 0, 0, 1 }));

    const auto& barItems = toolbar->items();
    // n buttons with a flexible space between each pair: three buttons give 5 items, one gives a
    // single item.
    ASSERT_EQ(barItems.size(), static_cast<size_t>(2 * GetParam().count - 1));
    for (size_t i = 0; i < barItems.size(); ++i) {
        // Odd indexes are spaces, which target the page but carry no action. Even indexes are
        // buttons, and the button at index i has tag i / 2, so index 4 is tag 2 with title
        // "item2".
        if (i % 2) {
            EXPECT_TRUE(barItems[i]->isFlexibleSpace()) << i;
            EXPECT_EQ(barItems[i]->target().get(), static_cast<ui::Object*>(&page));
            EXPECT_TRUE(barItems[i]->action().empty());
            continue;
        }
        auto button = std::dynamic_pointer_cast<ui::Button>(barItems[i]->customView());
        ASSERT_NE(button, nullptr) << i;
        const int index = static_cast<int>(i / 2);
        EXPECT_EQ(button->tag(), index);
        // Each button is 55 by 55 points, the same box the tool-bar icons are scaled into.
        EXPECT_EQ(button->bounds().size, (ui::Size { 55, 55 }));
        EXPECT_EQ(button->titleForState(ui::ControlStateNormal), "item" + std::to_string(index));
        EXPECT_EQ(button->titleForState(ui::ControlStateSelected), "item" + std::to_string(index));
        EXPECT_EQ(button->titleColorForState(ui::ControlStateNormal), (ui::Color { 1, 0, 0, 1 }));
        EXPECT_EQ(button->titleFont().size, 10);
        EXPECT_NE(button->imageForState(ui::ControlStateNormal), nullptr);
        EXPECT_NE(button->imageForState(ui::ControlStateSelected), nullptr);
        EXPECT_EQ(button->imagePosition(), ui::Button::ImagePosition::Top);
        EXPECT_EQ(button->imageTitleSpacing(), 2);
        EXPECT_EQ(button->cornerRadius(), 0);
        // One target means the button's tap is wired up just once.
        EXPECT_EQ(button->targetCount(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, ToolbarLayout, testing::Values(ToolbarCase { "One", 1 }, ToolbarCase { "Three", 3 }, ToolbarCase { "Four", 4 }), testsupport::CaseName());

TEST_F(PageTest, NoToolbarWithoutItems)
{
    auto& page = launch(Json::object({ { "supportNavigator", true } }));
    EXPECT_EQ(page.kxWebViewToolBar(), nullptr);
}

struct HideCase {
    const char* name;
    ui::DeviceProfile device;
    // The tool bar's height on that phone.
    double height;
};

class HideToolbar : public PageTestWithParam<HideCase> { };

TEST_P(HideToolbar, SlidesOutAndBackOverAQuarterSecondWhileTheWebViewTakesItsNewHeightOnce)
{
    const double height = GetParam().height;
    auto& page = launch(Json::object({ { "supportNavigator", true }, { "menu", items({ "@back", "@home" }) } }), GetParam().device);
    auto toolbar = page.kxWebViewToolBar();
    const double bottom = page.view()->bounds().maxY();
    ASSERT_EQ(toolbar->frame().minY(), bottom - height);
    // The web view's heights and the bar's places at each frame of a slide: the page is drawn
    // again at every height it takes, so it must take one, not one a frame.
    auto slide = [&] {
        std::set<double> webViewBottoms, toolbarTops;
        for (int frame = 0; frame < 15; ++frame) {
            webViewBottoms.insert(page.kxWebView()->frame().maxY());
            toolbarTops.insert(toolbar->frame().minY());
            m_loop->advance(1.0 / 60);
        }
        return std::pair { webViewBottoms, toolbarTops };
    };

    // Hiding sets the web view's bottom constant to 0 at once and pushes the bar down by its
    // height, so the web view takes the full height before the bar has slid out.
    page.hideToolbar(true);
    EXPECT_EQ(page.webviewBottomConstraint()->constant(), 0);
    EXPECT_EQ(page.toolbarBottomConstraint()->constant(), height);
    auto [webViewBottoms, toolbarTops] = slide();
    EXPECT_EQ(webViewBottoms, std::set<double> { bottom }) << "the whole height from the start, uncovered by the bar";
    EXPECT_GT(toolbarTops.size(), 5u);
    // 0.25 s of frames plus 0.01 s puts the slide past its quarter second.
    m_loop->advance(0.01);
    EXPECT_EQ(toolbar->frame().minY(), bottom);

    // Showing starts the bar's slide at once, but the web view keeps the full height until the
    // slide ends, then takes -height in a single step.
    page.hideToolbar(false);
    EXPECT_EQ(page.toolbarBottomConstraint()->constant(), 0);
    std::tie(webViewBottoms, toolbarTops) = slide();
    EXPECT_EQ(webViewBottoms, std::set<double> { bottom }) << "the bar slides in over the page";
    EXPECT_GT(toolbarTops.size(), 5u);
    m_loop->advance(0.01);
    EXPECT_EQ(toolbar->frame().minY(), bottom - height);
    EXPECT_EQ(page.webviewBottomConstraint()->constant(), -height);
    EXPECT_EQ(page.kxWebView()->frame().maxY(), bottom - height);
}

TEST_P(HideToolbar, HiddenAgainWhileSlidingInLeavesTheWebViewTheWholeHeight)
{
    auto& page = launch(Json::object({ { "supportNavigator", true }, { "menu", items({ "@back", "@home" }) } }), GetParam().device);
    const double bottom = page.view()->bounds().maxY();
    page.hideToolbar(true);
    // Timeline: the hide finishes by 0.26 s, the show is 0.1 s into its slide when the bar is
    // hidden again, and 0.5 s later the web view still has the full height.
    m_loop->advance(0.26);
    page.hideToolbar(false);
    m_loop->advance(0.1);
    page.hideToolbar(true);
    m_loop->advance(0.5);
    EXPECT_EQ(page.webviewBottomConstraint()->constant(), 0);
    EXPECT_EQ(page.kxWebView()->frame().maxY(), bottom);
    EXPECT_EQ(page.kxWebViewToolBar()->frame().minY(), bottom);
}

INSTANTIATE_TEST_SUITE_P(Phones, HideToolbar, testing::Values(HideCase { "Classic", phone(), 44 }, HideCase { "XSeries", phone({ 375, 812 }, 34), 83 }), testsupport::CaseName());

struct LandscapeCase {
    const char* name;
    bool navigator;
    // moves holds only when the navigator is on and hideNavigatorWhenLandscape is set.
    bool hideOnLandscape;
    bool moves;
};

class ToolbarOnRotation : public PageTestWithParam<LandscapeCase> { };

TEST_P(ToolbarOnRotation, HidesInLandscapeWhenConfigured)
{
    auto& page = launch(Json::object({ { "supportNavigator", GetParam().navigator }, { "hideNavigatorWhenLandscape", GetParam().hideOnLandscape },
        { "menu", items({ "@back", "@home" }) } }));
    const double before = page.webviewBottomConstraint()->constant();
    // Landscape 667 by 375: a moving bar goes below the view's bottom edge with the web view at
    // full height, and returning to portrait restores the starting constant in every case.
    m_window->transitionToSize({ 667, 375 });
    m_loop->advance(1);
    if (GetParam().moves) {
        EXPECT_EQ(page.webviewBottomConstraint()->constant(), 0);
        EXPECT_EQ(page.toolbarBottomConstraint()->constant(), 44);
        EXPECT_EQ(page.kxWebViewToolBar()->frame().minY(), page.view()->bounds().maxY());
    } else
        EXPECT_EQ(page.webviewBottomConstraint()->constant(), before);

    m_window->transitionToSize({ 375, 667 });
    m_loop->advance(1);
    EXPECT_EQ(page.webviewBottomConstraint()->constant(), before);
}

INSTANTIATE_TEST_SUITE_P(Configurations, ToolbarOnRotation, testing::Values(LandscapeCase { "HideOnLandscape", true, true, true }, LandscapeCase { "KeepOnLandscape", true, false, false }, LandscapeCase { "NoNavigator", false, true, false }), testsupport::CaseName());

struct SideButtonCase {
    const char* name;
    bool right;
};

class SideMenuButtons : public PageTestWithParam<SideButtonCase> { };

TEST_P(SideMenuButtons, EmptySideBarShowsTheHint)
{
    auto& page = launch(Json::object({ { "sideBar", Json::array() } }));
    const char* selector = GetParam().right ? "kxRightSideBarItemClicked:" : "kxSideBarItemClicked:";
    // sendAction returns true only if the page answers the selector; either side's selector with
    // an empty sideBar brings up a single alert with one OK button whose delegate is the page.
    ASSERT_TRUE(ui::Runtime::sendAction(selector, page, nullptr));
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "提示");
    EXPECT_EQ(alerts[0]->message(), "当前侧边栏未配置任何内容,请在侧边栏插件中进行配置");
    EXPECT_EQ(alerts[0]->delegate().get(), static_cast<ui::AlertViewDelegate*>(&page));
    EXPECT_EQ(alerts[0]->buttonTitles(), (std::vector<std::string> { "OK" }));
}

TEST_P(SideMenuButtons, ConfiguredSideBarTogglesThatSidesPanel)
{
    auto& page = launch(Json::object({ { "sideBar", Json::array({ { { "title", "a" } } }) } }));
    const char* selector = GetParam().right ? "kxRightSideBarItemClicked:" : "kxSideBarItemClicked:";
    auto isOpen = [&] { return GetParam().right ? page.rightMenuView()->isOpen() : page.sideSlipView()->isOpen(); };
    auto otherOpen = [&] { return GetParam().right ? page.sideSlipView()->isOpen() : page.rightMenuView()->isOpen(); };
    ASSERT_FALSE(isOpen());
    ASSERT_TRUE(ui::Runtime::sendAction(selector, page, nullptr));
    // 0.31 s covers the panel's movement, so its open state has settled before it is read.
    m_loop->advance(0.31); // the panel's movement
    EXPECT_TRUE(isOpen());
    EXPECT_FALSE(otherOpen());
    // A second send of the same selector closes that side's panel again, and no alert appears at
    // any point.
    ASSERT_TRUE(ui::Runtime::sendAction(selector, page, nullptr));
    m_loop->advance(0.31);
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

INSTANTIATE_TEST_SUITE_P(Sides, SideMenuButtons, testing::Values(SideButtonCase { "Left", false }, SideButtonCase { "Right", true }), testsupport::CaseName());

TEST_F(PageTest, ItemsBuiltOnRequest)
{
    auto& page = launch(Json::object());
    // Both items are built on the first call and the same object is returned on later calls, yet
    // neither is put into the navigation item's bars.
    auto left = page.kxLeftBarItem();
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(page.kxLeftBarItem(), left);
    EXPECT_NE(left->image(), nullptr); // the bundle image "NavBack"
    EXPECT_EQ(left->style(), ui::BarButtonItem::Style::Plain);
    EXPECT_EQ(left->action(), "kxNavBackBarItemClicked:");
    EXPECT_EQ(left->target().get(), static_cast<ui::Object*>(&page));

    auto right = page.kxRightBarItem();
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(page.kxRightBarItem(), right);
    EXPECT_TRUE(right->isSystemItem());
    EXPECT_EQ(right->systemItem(), ui::BarButtonItem::SystemItem::Refresh);
    EXPECT_EQ(right->action(), "kxRightBarItemClicked:");
    // Neither is placed in a bar.
    EXPECT_TRUE(page.navigationItem()->leftBarButtonItems().empty());
    EXPECT_TRUE(page.navigationItem()->rightBarButtonItems().empty());
}

} // namespace

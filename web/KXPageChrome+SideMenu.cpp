// The chrome's two side menus, built in the page's order: each panel gets its own menu table
// listing the configured side-menu items, lies over the page and its bars, and runs a row's
// action after it was told to close. Once the first page has loaded, they are drawn ahead off the
// screen (the first slide would otherwise load their font and render their glyphs).
#include "web/KXPageChrome.h"

#include "config/KXConfig.h"
#include "chrome/KXRightMenuView.h"
#include "chrome/PQMLateralSpreadsMenu.h"
#include "chrome/PQMMenuView.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

#include <utility>

namespace {

// One row per item, at the item's index: "title", "imagename" and "actions" from the item's
// "text", "icon" and "action". A missing key (or an item that is no dictionary) leaves that
// value empty; the table shows no text or icon for it and the row's action does nothing.
base::Json menuRows(const base::Json& items)
{
    base::Json rows = base::Json::array();
    for (const auto& item : items) {
        rows.push_back(base::Json::object({
            { "title", base::json::member(item, "text") },
            { "imagename", base::json::member(item, "icon") },
            { "actions", base::json::member(item, "action") },
        }));
    }
    return rows;
}

void placePanel(ui::ViewController& page, const std::shared_ptr<ui::View>& panel)
{
    if (auto* navigation = page.navigationController())
        navigation->view()->addSubview(panel);
    else
        page.view()->addSubview(panel);
}

// Builds the menu of one panel; the row callback closes that panel, then runs the row's action.
template <typename Panel>
void buildSideMenu(KXPageChrome& chrome, ui::ViewController& page, const std::shared_ptr<Panel>& panel)
{
    auto menu = PQMMenuView::menuView();
    auto& config = KXConfig::sharedInstance();
    if (config.hasSideBarItems()) {
        menu->setItems(menuRows(config.sideBar()));
        panel->setContentView(menu);
        placePanel(page, panel);
    }
    std::weak_ptr<KXPageChrome> weakChrome = chrome.weak_from_this();
    std::weak_ptr<Panel> weakPanel = panel;
    menu->didSelectRowAtIndexPath([weakChrome, weakPanel](ui::TableViewCell*, const ui::IndexPath& path, const base::Json& rows) {
        auto chrome = weakChrome.lock();
        if (!chrome)
            return;
        if (auto panel = weakPanel.lock())
            panel->hide();
        if (path.row >= 0)
            chrome->stringToActions(base::json::member(base::json::element(rows, static_cast<size_t>(path.row)), "actions"));
    });
}

} // namespace

void KXPageChrome::layoutSideMenus()
{
    if (!KXConfig::sharedInstance().hasSideBarItems())
        return;
    if (m_differences.sideMenuOrder == SideMenuOrder::LeftFirst) {
        layoutLateralSpreadsMenu();
        layoutRightSpreadsMenu();
        return;
    }
    layoutRightSpreadsMenu();
    layoutLateralSpreadsMenu();
}

void KXPageChrome::drawSideMenusAhead()
{
    // Not before the first page has loaded: the launch's way to it stays as short as it was.
    if (std::exchange(m_sideMenusDrawnAhead, true))
        return;
    const std::shared_ptr<SideMenuPanel> panels[] = { m_sideSlipView, m_rightMenuView };
    for (const auto& panel : panels) {
        if (auto* window = panel ? panel->window() : nullptr)
            window->drawAhead(*panel);
    }
}

void KXPageChrome::layoutLateralSpreadsMenu()
{
    m_sideSlipView = PQMLateralSpreadsMenu::initWithController(m_page);
    buildSideMenu(*this, m_page, m_sideSlipView);
}

void KXPageChrome::layoutRightSpreadsMenu()
{
    m_rightMenuView = KXRightMenuView::initWithController(m_page);
    buildSideMenu(*this, m_page, m_rightMenuView);
}

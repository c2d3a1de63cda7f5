// The two side menus: each panel gets its own menu table listing the configured side-menu
// items, lies over the page and its bars, and runs a row's action after it was told to close.
#include "web/KXWebViewController.h"

#include "app/KXConfig.h"
#include "chrome/KXRightMenuView.h"
#include "chrome/PQMLateralSpreadsMenu.h"
#include "chrome/PQMMenuView.h"
#include "ui/NavigationController.h"

namespace {

base::Json memberOf(const base::Json& item, const char* key)
{
    if (!item.is_object())
        return nullptr;
    auto it = item.find(key);
    return it != item.end() ? *it : base::Json(nullptr);
}

// One row per item, at the item's index: "title", "imagename" and "actions" from the item's
// "text", "icon" and "action". A missing key (or an item that is no dictionary) leaves that
// value empty; the table shows no text or icon for it and the row's action does nothing.
base::Json menuRows(const base::Json& items)
{
    base::Json rows = base::Json::array();
    for (const auto& item : items) {
        rows.push_back(base::Json::object({
            { "title", memberOf(item, "text") },
            { "imagename", memberOf(item, "icon") },
            { "actions", memberOf(item, "action") },
        }));
    }
    return rows;
}

void placePanel(KXWebViewController& page, const std::shared_ptr<ui::View>& panel)
{
    if (auto* navigation = page.navigationController())
        navigation->view()->addSubview(panel);
    else
        page.view()->addSubview(panel);
}

// Builds the menu of one panel; the row callback closes that panel, then runs the row's action.
template<typename Panel>
void buildSideMenu(KXWebViewController& page, const std::shared_ptr<Panel>& panel)
{
    auto menu = PQMMenuView::menuView();
    const base::Json& items = KXConfig::sharedInstance().sideBar();
    if (items.is_array() && !items.empty()) {
        menu->setItems(menuRows(items));
        panel->setContentView(menu);
        placePanel(page, panel);
    }
    std::weak_ptr<KXWebViewController> weakPage = page.template weakFromThis<KXWebViewController>();
    std::weak_ptr<Panel> weakPanel = panel;
    menu->didSelectRowAtIndexPath([weakPage, weakPanel](ui::TableViewCell*, const ui::IndexPath& path, const base::Json& rows) {
        auto page = weakPage.lock();
        if (!page)
            return;
        if (auto panel = weakPanel.lock())
            panel->hide();
        if (rows.is_array() && path.row >= 0 && static_cast<size_t>(path.row) < rows.size())
            page->stringToActions(rows[static_cast<size_t>(path.row)].value("actions", base::Json()));
    });
}

} // namespace

void KXWebViewController::layoutLateralSpreadsMenu()
{
    m_sideSlipView = PQMLateralSpreadsMenu::initWithController(*this);
    buildSideMenu(*this, m_sideSlipView);
}

void KXWebViewController::layoutRightSpreadsMenu()
{
    m_rightMenuView = KXRightMenuView::initWithController(*this);
    buildSideMenu(*this, m_rightMenuView);
}

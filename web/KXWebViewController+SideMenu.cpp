// The two side menus: the panels are made and placed over the page, closed.
#include "web/KXWebViewController.h"

#include "chrome/KXRightMenuView.h"
#include "chrome/PQMLateralSpreadsMenu.h"
#include "ui/Device.h"
#include "ui/NavigationController.h"

namespace {

void placePanel(KXWebViewController& page, const std::shared_ptr<ui::View>& panel)
{
    if (auto* navigation = page.navigationController())
        navigation->view()->addSubview(panel);
    else
        page.view()->addSubview(panel);
}

} // namespace

void KXWebViewController::layoutLateralSpreadsMenu()
{
    if (!m_sideSlipView) {
        m_sideSlipView = PQMLateralSpreadsMenu::make(ui::Screen::mainBounds());
        placePanel(*this, m_sideSlipView);
    }
}

void KXWebViewController::layoutRightSpreadsMenu()
{
    if (!m_rightMenuView) {
        m_rightMenuView = KXRightMenuView::make(ui::Screen::mainBounds());
        placePanel(*this, m_rightMenuView);
    }
}

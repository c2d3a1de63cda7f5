#include "chrome/PQMLateralSpreadsMenu.h"

#include "ui/Device.h"

PQMLateralSpreadsMenu::PQMLateralSpreadsMenu(ui::Rect frame)
    : SideMenuPanel(frame)
{
}

std::shared_ptr<PQMLateralSpreadsMenu> PQMLateralSpreadsMenu::initWithController(ui::ViewController& controller)
{
    const double height = ui::Screen::mainBounds().height();
    auto panel = std::make_shared<PQMLateralSpreadsMenu>(ui::Rect { -width, 0, width, height });
    // The panel runs the window's full height, also after the window grows or shrinks.
    panel->setAutoresizingMask(FlexibleHeight);
    panel->buildViews(controller);
    return panel;
}

#include "chrome/KXRightMenuView.h"

#include "ui/Device.h"

#include <algorithm>

namespace {

// Beyond the right edge: the panel's height plus its width, as long as that lies past the
// screen's width now. A panel made in landscape is short, and that place alone would sit on a
// wider screen.
double offScreenX(double panelHeight)
{
    return std::max(panelHeight + KXRightMenuView::width, ui::Screen::mainBounds().width());
}

} // namespace

KXRightMenuView::KXRightMenuView(ui::Rect frame)
    : SideMenuPanel(frame)
{
}

std::shared_ptr<KXRightMenuView> KXRightMenuView::initWithController(ui::ViewController& controller)
{
    const double height = ui::Screen::mainBounds().height();
    auto panel = std::make_shared<KXRightMenuView>(ui::Rect { offScreenX(height), 0, width, height });
    // The panel keeps its distance from the right edge when the window changes size (closed it
    // stays beyond it, open it stays on it) and runs the window's full height.
    panel->setAutoresizingMask(FlexibleLeftMargin | FlexibleHeight);
    panel->buildViews(controller);
    return panel;
}

// The panel's right edge on the screen's right edge in every orientation: the screen's width
// now, not the height the panel was made with, which for a panel made in landscape would open it
// in the middle of the screen.
double KXRightMenuView::openX() const
{
    return ui::Screen::mainBounds().width() - width;
}

double KXRightMenuView::closedX() const
{
    return offScreenX(frame().height());
}

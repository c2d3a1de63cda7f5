#pragma once

// The left side-menu panel: 230 points wide, closed just beyond the left edge, open at it. A
// swipe to the right on the page's view opens it, one to the left closes it.
#include "chrome/SideMenuPanel.h"

class PQMLateralSpreadsMenu : public SideMenuPanel {
public:
    // The closed panel, full screen height, with its recognisers on the controller's view.
    static std::shared_ptr<PQMLateralSpreadsMenu> initWithController(ui::ViewController&);
    const char* className() const override { return "PQMLateralSpreadsMenu"; }

    static constexpr double width = 230;

    explicit PQMLateralSpreadsMenu(ui::Rect frame);

protected:
    double panelWidth() const override { return width; }
    double openX() const override { return 0; }
    double closedX() const override { return -width; }
    unsigned openingSwipeDirection() const override { return ui::SwipeGestureRecognizer::Right; }
};

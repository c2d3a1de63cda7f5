#pragma once

// The right side-menu panel: 200 points wide, open with its right edge on the screen's right
// edge, closed beyond it. A swipe to the left on the page's view opens it, one to the right
// closes it. The screen's width is read at each movement, so the panel keeps to the right edge
// whichever way the device was held when it was made.
#include "chrome/SideMenuPanel.h"

class KXRightMenuView : public SideMenuPanel {
public:
    // The closed panel, full screen height, with its recognisers on the controller's view.
    static std::shared_ptr<KXRightMenuView> initWithController(ui::ViewController&);
    const char* className() const override { return "KXRightMenuView"; }

    static constexpr double width = 200;

    explicit KXRightMenuView(ui::Rect frame);

protected:
    double panelWidth() const override { return width; }
    double openX() const override;
    double closedX() const override;
    unsigned openingSwipeDirection() const override { return ui::SwipeGestureRecognizer::Left; }
};

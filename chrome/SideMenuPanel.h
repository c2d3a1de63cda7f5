#pragma once

// What the two slide-in side-menu panels share: a plain container with one content view that
// lies beyond an edge of the screen while closed and slides over the page when opened. It
// opens and closes by the page's side-bar buttons (switchMenu), by horizontal swipes on the
// page's view (show, hide), by a touch on the page's view while it is open, and when the page
// picks a row (hide). It reports nothing back to the page.
//
// The two panels differ only in width, places and swipe directions, which each subclass gives.
// One panel is out at a time: opening one closes the other, and Escape closes an open one.
#include "ui/GestureRecognizer.h"
#include "ui/View.h"

#include <memory>

namespace ui {
class Image;
class ViewController;
}

class SideMenuPanel : public ui::View, public ui::GestureRecognizerDelegate {
public:
    bool isOpen() const { return m_isOpen; }
    std::shared_ptr<ui::TapGestureRecognizer> tap() const { return m_tap; }
    std::shared_ptr<ui::SwipeGestureRecognizer> leftSwipe() const { return m_leftSwipe; }
    std::shared_ptr<ui::SwipeGestureRecognizer> rightSwipe() const { return m_rightSwipe; }
    std::shared_ptr<ui::ViewController> sender() const { return m_sender.lock(); }
    std::shared_ptr<ui::View> contentView() const { return m_contentView; }

    // Stores the controller and attaches the three recognisers; called once, on creation.
    void buildViews(ui::ViewController&);
    // A view (null keeps the current one) placed over the whole panel.
    void setContentView(std::shared_ptr<ui::View>);

    // Moves to the open (true) or closed place in 0.3 s.
    void show(bool open);
    void switchMenu();
    void show();
    void hide();

    // ^ui::GestureRecognizerDelegate: the tap's test of each touch.
    bool shouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch&) override;

    // The view drawn into an image of its frame's size at scale 1.
    static std::shared_ptr<ui::Image> imageFromView(const ui::View&);
    // The image box-blurred: level in 0...1 (else 0.5), box side level*100 rounded down to odd.
    static std::shared_ptr<ui::Image> blurryImage(const ui::Image&, double blurLevel);

    // The panel takes the touches that start on it; they never reach the page under it.
    bool handlesTouches() const override { return true; }
    // Escape closes an open panel.
    bool keyDown(Key) override;

    static constexpr double movementDuration = 0.3;

protected:
    // Subclasses give their geometry.
    virtual double panelWidth() const = 0;
    virtual double openX() const = 0;
    virtual double closedX() const = 0;
    // The swipe that opens the panel goes this way; the one that closes it the other way.
    virtual unsigned openingSwipeDirection() const = 0;

    explicit SideMenuPanel(ui::Rect frame);
    // The grey of every panel.
    static ui::Color panelColor() { return { 242.0 / 255, 242.0 / 255, 242.0 / 255, 1 }; }

private:
    class SwipeGate;
    // Whether a sibling panel is open or on its way.
    bool anotherPanelIsOut() const;
    void closeOtherPanels();

    bool m_isOpen { false };
    // Where the last movement goes (the state isOpen will have when it completes).
    bool m_wantOpen { false };
    // Both panels' swipes lie on the page's view, and one recogniser of a touch wins: a swipe that
    // would not move its panel (closing a closed one, opening an open one) steps aside, so the
    // swipe reaches the panel it moves. A swipe that closes one panel never opens the other.
    std::shared_ptr<SwipeGate> m_swipeGate;
    std::shared_ptr<ui::TapGestureRecognizer> m_tap;
    std::shared_ptr<ui::SwipeGestureRecognizer> m_leftSwipe;
    std::shared_ptr<ui::SwipeGestureRecognizer> m_rightSwipe;
    // The page holds the panel; the panel only points back, so neither keeps the other alive.
    std::weak_ptr<ui::ViewController> m_sender;
    std::shared_ptr<ui::View> m_contentView;
};

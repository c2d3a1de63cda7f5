/*
 * Runs the slide-in menu panel. Its three actions are registered with the runtime by name, so that
 * recognisers built in buildViews with the panel as target and "switchMenu", "show" or "hide"
 * reach these methods. show(bool) is where every path ends. It sets m_wantOpen at once and
 * m_isOpen only when the animation completes, and the swipe gate and the sibling checks read both
 * flags. buildViews has to run before show, because the animation and its completion use m_tap and
 * m_sender.
 */
#include "chrome/SideMenuPanel.h"

#include "base/Log.h"
#include "ui/Image.h"
#include "ui/ImageContext.h"
#include "ui/Runtime.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

#include <cstdint>
#include <cstring>

namespace {

// This runs once during static initialisation. Each action first checks through isPanel that the
// target is a SideMenuPanel, and the sender argument is ignored.
const bool actionsRegistered = [] {
    auto isPanel = [](ui::Object& object) { return dynamic_cast<SideMenuPanel*>(&object) != nullptr; };
    ui::Runtime::registerAction("switchMenu", isPanel, [](ui::Object& target, ui::Object*) { dynamic_cast<SideMenuPanel&>(target).switchMenu(); });
    ui::Runtime::registerAction("show", isPanel, [](ui::Object& target, ui::Object*) { dynamic_cast<SideMenuPanel&>(target).show(); });
    ui::Runtime::registerAction("hide", isPanel, [](ui::Object& target, ui::Object*) { dynamic_cast<SideMenuPanel&>(target).hide(); });
    return true;
}();

// A touch on the menu's own table (or one of its cells) is the table's, not the tap's.
bool isInTable(const ui::View* view)
{
    // Walks up from the touched view through its superviews. A null view, or a chain with no table
    // or cell, gives false.
    for (; view; view = view->superview().get()) {
        if (dynamic_cast<const ui::TableViewCell*>(view) || dynamic_cast<const ui::TableView*>(view))
            return true;
    }
    return false;
}

// These names serve only the log line in shouldReceiveTouch. The checks run in order, and any
// other recogniser gets the generic name.
const char* recognizerClassName(ui::GestureRecognizer& recognizer)
{
    if (dynamic_cast<ui::TapGestureRecognizer*>(&recognizer))
        return "UITapGestureRecognizer";
    if (dynamic_cast<ui::SwipeGestureRecognizer*>(&recognizer))
        return "UISwipeGestureRecognizer";
    if (dynamic_cast<ui::LongPressGestureRecognizer*>(&recognizer))
        return "UILongPressGestureRecognizer";
    if (dynamic_cast<ui::PanGestureRecognizer*>(&recognizer))
        return "UIPanGestureRecognizer";
    return "UIGestureRecognizer";
}

} // namespace

// The swipes' delegate. It holds the panel weakly because the panel owns the gate through
// m_swipeGate, so a strong pointer back would keep both alive.
class SideMenuPanel::SwipeGate final : public ui::GestureRecognizerDelegate {
public:
    explicit SwipeGate(std::weak_ptr<SideMenuPanel> panel)
        : m_panel(std::move(panel))
    {
    }
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) override
    {
        auto panel = m_panel.lock();
        if (!panel)
            return false;
        // The left swipe's action is "hide", so it may begin only while the panel is heading open.
        // For example, if panel A is open and the user swipes B's opening way, B's opening swipe
        // refuses because A is out, and A's closing swipe takes the touch.
        if (&recognizer == panel->m_leftSwipe.get())
            return panel->m_wantOpen;
        return !panel->m_wantOpen && !panel->anotherPanelIsOut();
    }

private:
    std::weak_ptr<SideMenuPanel> m_panel;
};

SideMenuPanel::SideMenuPanel(ui::Rect frame)
    : ui::View(frame)
{
    setBackgroundColor(panelColor());
}

void SideMenuPanel::buildViews(ui::ViewController& controller)
{
    // Kept weakly, so the page and the panel do not keep each other alive.
    m_sender = controller.weakFromThis<ui::ViewController>();
    auto self = weakFromThis();
    m_tap = ui::TapGestureRecognizer::make(self, "switchMenu");
    m_tap->setNumberOfTapsRequired(1);
    m_tap->setDelegate(weakFromThis<SideMenuPanel>());
    m_leftSwipe = ui::SwipeGestureRecognizer::make(self, "hide");
    // The closing swipe goes the other way to the opening one: an opening Right gives a closing
    // Left.
    m_leftSwipe->setDirection(openingSwipeDirection() == ui::SwipeGestureRecognizer::Right ? ui::SwipeGestureRecognizer::Left : ui::SwipeGestureRecognizer::Right);
    m_rightSwipe = ui::SwipeGestureRecognizer::make(self, "show");
    m_rightSwipe->setDirection(openingSwipeDirection());
    // One gate serves both swipes and tells them apart by pointer.
    m_swipeGate = std::make_shared<SwipeGate>(weakFromThis<SideMenuPanel>());
    m_leftSwipe->setDelegate(m_swipeGate);
    m_rightSwipe->setDelegate(m_swipeGate);
    auto page = controller.view();
    page->addGestureRecognizer(m_leftSwipe);
    page->addGestureRecognizer(m_rightSwipe);
    page->addGestureRecognizer(m_tap);
    // A recogniser lives on one view: this takes the tap off the page until the first movement.
    addGestureRecognizer(m_tap);
}

// Only siblings under the same superview count. A sibling still moving out (m_wantOpen) counts as
// out.
bool SideMenuPanel::anotherPanelIsOut() const
{
    auto parent = superview();
    if (!parent)
        return false;
    for (const auto& view : parent->subviews()) {
        auto* other = dynamic_cast<const SideMenuPanel*>(view.get());
        if (other && other != this && (other->m_isOpen || other->m_wantOpen))
            return true;
    }
    return false;
}

void SideMenuPanel::closeOtherPanels()
{
    auto parent = superview();
    if (!parent)
        return;
    // Loops over a copy of the subviews, so the loop does not rely on the list staying the same
    // while siblings are sent back.
    for (const auto& view : std::vector(parent->subviews())) {
        auto* other = dynamic_cast<SideMenuPanel*>(view.get());
        if (other && other != this && (other->m_isOpen || other->m_wantOpen))
            other->show(false);
    }
}

bool SideMenuPanel::keyDown(Key key)
{
    // Escape puts an open menu away.
    if (key != Key::Escape || !(m_isOpen || m_wantOpen))
        return false;
    hide();
    return true;
}

// Calling this again with null resizes the current view to the panel and adds it again. Its origin
// is 0,0 with flexible width and height, so it follows the panel's size.
void SideMenuPanel::setContentView(std::shared_ptr<ui::View> view)
{
    if (view)
        m_contentView = std::move(view);
    if (!m_contentView)
        return;
    m_contentView->setFrame({ 0, 0, frame().width(), frame().height() });
    m_contentView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    addSubview(m_contentView);
}

// m_wantOpen changes at once, so the gate and sibling checks see where the panel is going during
// the 0.3 s move. m_isOpen changes only on completion. switchMenu reads m_isOpen, so a tap during
// an opening, with m_isOpen still false, asks for open again.
void SideMenuPanel::show(bool open)
{
    const double x = open ? openX() : closedX();
    m_wantOpen = open;
    // One menu is out at a time: the other one goes back as this one comes out.
    if (open)
        closeOtherPanels();
    std::weak_ptr<SideMenuPanel> weak = weakFromThis<SideMenuPanel>();
    ui::View::animateWithDuration(
        movementDuration, 0, ui::AnimationOptionCurveEaseInOut, [this, x] {
        // Each movement puts the tap back on the page's view, which takes it off the panel.
        if (auto page = m_sender.lock())
            page->view()->addGestureRecognizer(m_tap);
        const ui::Rect current = frame();
        // The completion holds the panel weakly, so a panel destroyed mid-animation is not
        // touched.
        setFrame({ x, 0, current.width(), current.height() }); }, [weak, open](bool) {
        auto panel = weak.lock();
        if (!panel)
            return;
        panel->m_isOpen = open;
        if (!open) {
            // The tap is removed only if it still sits on the page's view.
            if (auto page = panel->m_sender.lock(); page && panel->m_tap->view() == page->view().get())
                page->view()->removeGestureRecognizer(*panel->m_tap);
        } });
}

void SideMenuPanel::switchMenu()
{
    base::log("current switchmenu.");
    show(!m_isOpen);
}

void SideMenuPanel::show()
{
    base::log("current show.");
    show(true);
}

void SideMenuPanel::hide()
{
    base::log("current hide.");
    show(false);
}

// Any tap touch that has a view closes the panel. A touch inside a table is refused, so the
// table's rows still get it.
bool SideMenuPanel::shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch)
{
    base::log(std::string("current gestureRecognizer. ") + recognizerClassName(recognizer));
    if (dynamic_cast<ui::TapGestureRecognizer*>(&recognizer) && touch.view)
        hide();
    return !isInTable(touch.view);
}

std::shared_ptr<ui::Image> SideMenuPanel::imageFromView(const ui::View& view)
{
    // The image is not opaque and has scale 1, whatever the screen's scale.
    ui::ImageContext context(view.frame().size, false, 1);
    context.renderView(view);
    return context.image();
}

std::shared_ptr<ui::Image> SideMenuPanel::blurryImage(const ui::Image& image, double blurLevel)
{
    // Box size from the blur level (0.5 outside 0...1), odd.
    if (blurLevel < 0 || blurLevel > 1)
        blurLevel = 0.5;
    // Worked numbers: level 0.5 gives n 50 and a side of 49, while 0.37 gives n 37 and a side of
    // 35. 0.01 gives n 1 and a side of -1, which returns the copy below.
    const int n = static_cast<int>(blurLevel * 100);
    const int side = n - (n % 2) - 1;
    // Below a side of 1 there is nothing to blur with: the image as it is.
    if (side < 1 || image.pixelWidth() <= 0 || image.pixelHeight() <= 0)
        return std::make_shared<ui::Image>(image);
    // Pixel buffers. The platform's images are always 32-bit words, whatever file they came from, so the
    // convolution reads a known layout.
    const std::size_t rowBytes = static_cast<std::size_t>(image.pixelWidth()) * 4;
    // The destination has as many 32-bit words as the source.
    std::vector<std::uint32_t> destination(image.pixels().size());
    // Box convolution.
    const long error = ui::boxConvolveARGB8888(reinterpret_cast<const std::uint8_t*>(image.pixels().data()),
        reinterpret_cast<std::uint8_t*>(destination.data()), image.pixelWidth(), image.pixelHeight(), rowBytes, side);
    // A non-zero result is logged, and the caller gets an unblurred copy.
    if (error) {
        base::log("error from convolution " + std::to_string(error));
        return std::make_shared<ui::Image>(image);
    }
    // The result keeps the source's pixel size and scale.
    return std::make_shared<ui::Image>(image.pixelWidth(), image.pixelHeight(), image.scale(), std::move(destination));
}

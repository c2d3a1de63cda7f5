#pragma once

// A rectangle of the view tree: frame in its superview's coordinates, bounds, transform, alpha,
// colour and subviews in stacking order (last on top). The window's host draws the tree.
//
// Layout: a view may be pinned to its superview by layout constraints (LayoutConstraint.h);
// a layout pass (layoutIfNeeded, or the pass that setNeedsLayout schedules on the main run
// loop) applies them, after the owning controller's viewWillLayoutSubviews.
//
// Animation: property changes made inside View::animateWithDuration's block move from their
// current value to the new one on the main run loop's clock. Reading a property during an
// animation gives the value shown at that moment.
#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class ScrollView;

class GestureRecognizer;
class GraphicsContext;
class LayoutConstraint;
class ConstraintMaker;
class ViewController;
class Window;

// Options of an animation: the timing curve and two behaviour flags, as one mask.
enum AnimationOptions : unsigned {
    AnimationOptionNone = 0,
    AnimationOptionAllowUserInteraction = 1 << 1,
    AnimationOptionBeginFromCurrentState = 1 << 2,
    AnimationOptionCurveEaseInOut = 0 << 16,
    AnimationOptionCurveEaseIn = 1 << 16,
    AnimationOptionCurveEaseOut = 2 << 16,
    AnimationOptionCurveLinear = 3 << 16,
};

class View : public Object {
public:
    static std::shared_ptr<View> make(Rect frame = {}) { return std::make_shared<View>(frame); }
    explicit View(Rect frame = {});
    ~View() override;

    Rect frame() const;
    void setFrame(Rect);
    Rect bounds() const { return { {}, m_size }; }
    void setBounds(Rect);
    Point center() const { return m_center; }
    void setCenter(Point);
    AffineTransform transform() const { return m_transform; }
    void setTransform(const AffineTransform&);

    double alpha() const { return m_alpha; }
    void setAlpha(double);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool);
    OptionalColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(OptionalColor);
    OptionalColor tintColor() const { return m_tintColor; }
    void setTintColor(OptionalColor color);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // The layer's corner radius; the renderer rounds the background and, with clipsToBounds,
    // the subviews.
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    // The layer's border: a line of the width inside the bounds, rounded by the corner radius,
    // drawn over the view's own content.
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    OptionalColor borderColor() const { return m_borderColor; }
    void setBorderColor(OptionalColor color);
    // Draws the border as the renderer does (after draw()).
    void drawBorder(GraphicsContext&) const;

    // The layer's value at a key path. Known: "transform.rotation.z" (the angle atan2(b, a) of
    // the transform; setting it turns the view to that angle and keeps its scale and
    // translation). Other paths read 0 and set nothing.
    double layerValueForKeyPath(std::string_view keyPath) const;
    void setLayerValueForKeyPath(double value, std::string_view keyPath);

    enum AutoresizingMask : unsigned {
        FlexibleLeftMargin = 1 << 0,
        FlexibleWidth = 1 << 1,
        FlexibleRightMargin = 1 << 2,
        FlexibleTopMargin = 1 << 3,
        FlexibleHeight = 1 << 4,
        FlexibleBottomMargin = 1 << 5,
    };
    unsigned autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(unsigned mask) { m_autoresizingMask = mask; }
    // Where a subview's frame goes when its superview changes size from `oldSize` to `newSize`:
    // along each axis the change is split between the flexible parts (margins, size) in
    // proportion to their sizes, evenly where their sizes give no proportion.
    static Rect autoresizedFrame(Rect frame, unsigned mask, Size oldSize, Size newSize);
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool value) { m_autoresizesSubviews = value; }

    void addSubview(std::shared_ptr<View>);
    void insertSubview(std::shared_ptr<View>, size_t index);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>&);
    void bringSubviewToFront(View&);
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    std::shared_ptr<View> superview() const { return m_superview.lock(); }
    bool isDescendantOf(const View&) const;
    Window* window() const;

    // Where the subviews' coordinate space starts in this view's bounds: a scroll view's content
    // offset. Subviews are placed, drawn and hit-tested shifted by minus this point.
    virtual Point contentOrigin() const { return {}; }

    // Converts a point of this view's bounds into the window's coordinates (transforms included).
    Point convertToWindow(Point) const;
    Rect frameInWindow() const;
    // Converts a point of the window into this view's bounds.
    Point convertFromWindow(Point) const;
    // Converts a point of this view's bounds into another view's bounds (nullptr: the window).
    Point convertPoint(Point, const View* to) const;

    // Marks the view as changed so the host redraws it.
    void setNeedsDisplay();
    // Marks only a part of the view's bounds as changed: the host redraws that part alone (and
    // what lies over it), not the whole view.
    void setNeedsDisplayInRect(Rect);
    virtual const char* className() const { return "UIView"; }

    // Draws the view's own content in its bounds' coordinates. The renderer walks the tree:
    // it applies each view's frame, transform, alpha and hidden state, fills the background
    // colour (rounded by the corner radius), then calls draw(), then draws the subviews in order.
    virtual void draw(GraphicsContext&) const { }
    // Draws this view and its subtree the way the renderer does (tests and off-screen use).
    void drawHierarchy(GraphicsContext&) const;
    // Clips subviews to the bounds.
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool value) { m_clipsToBounds = value; }

    // Layout constraints that pin this view to its superview, in the order they were made.
    std::vector<std::shared_ptr<LayoutConstraint>> makeConstraints(const std::function<void(ConstraintMaker&)>&);
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return m_constraints; }
    void removeConstraints();
    // Asks for a layout pass of this view on the next turn of the main run loop.
    void setNeedsLayout();
    bool needsLayout() const { return m_needsLayout; }
    // Runs the layout pass now for this view and every descendant that asked for one.
    void layoutIfNeeded();
    // The view's own layout: applies the constraints of its subviews. Subclasses that place
    // their subviews themselves override it and call the base.
    virtual void layoutSubviews();
    // The controller whose root view this is (set by the controller).
    ViewController* viewController() const { return m_viewController; }
    void setViewController(ViewController* controller) { m_viewController = controller; }

    // Touches. The window hit-tests a pointer press to the deepest visible view that takes
    // touches and sends it the touch and its later moves and release; gesture recognisers of
    // that view and its ancestors see the same touches.
    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool value) { m_userInteractionEnabled = value; }
    // The deepest descendant (or this view) under the point, given in this view's bounds.
    virtual View* hitTest(Point);
    bool pointInside(Point p) const { return p.x >= 0 && p.y >= 0 && p.x < m_size.width && p.y < m_size.height; }
    virtual void touchesBegan(Point) { }
    virtual void touchesMoved(Point) { }
    virtual void touchesEnded(Point) { }
    virtual void touchesCancelled() { }
    // The scroll view that scrolls this view's content: a scroll view itself, a web view's
    // scroll view; none for other views.
    virtual ScrollView* contentScrollView() { return nullptr; }
    // True for views whose pointer events belong to content drawn by the backend itself (web
    // views): the window lets such events fall through to that content.
    virtual bool passesPointerToContent() const { return false; }
    // True for the window's interactive chrome (buttons, bars, panels): a press on it is
    // taken by the window and not passed to anything under it.
    virtual bool handlesTouches() const { return false; }

    // Wheel and touchpad scrolling over the view, from the host. Deltas are in points for a
    // precise (touchpad) scroll and in steps of one for a wheel notch; `isStop` ends a touchpad
    // scroll. True when the view used it; the window offers it to the views under the pointer
    // from the deepest up.
    struct ScrollWheelEvent {
        double deltaX { 0 };
        double deltaY { 0 };
        bool precise { false };
        bool isStop { false };
    };
    virtual bool scrollWheel(const ScrollWheelEvent&) { return false; }
    // A key pressed while the window has the focus. True when the view used it; the window
    // offers it to its shown views from the frontmost back.
    // Back and Forward are the desktop's "go back" and "go forward" commands (Alt+Left and
    // Alt+Right, the mouse's side buttons). The editing keys (Return and the ones after it) come
    // only while a text field or a panel holds the keyboard: SelectAll and Paste are the
    // desktop's Ctrl+A and Ctrl+V.
    enum class Key { Left,
        Right,
        Up,
        Down,
        Escape,
        Back,
        Forward,
        Return,
        Backspace,
        Delete,
        Home,
        End,
        SelectAll,
        Paste };
    virtual bool keyDown(Key) { return false; }
    // A view that, while it is shown, holds the keyboard: no key offered to the window passes
    // it to the views behind it or to the web content (a panel or a sheet over the page).
    virtual bool holdsKeyboard() const { return false; }

    void addGestureRecognizer(std::shared_ptr<GestureRecognizer>);
    void removeGestureRecognizer(const GestureRecognizer&);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return m_gestureRecognizers; }

    // Animates the property changes that `animations` makes (frame, bounds, centre, transform,
    // alpha, and the frames that a layout pass or a constraint's new constant gives) over
    // `duration` seconds after `delay`, on the main run loop's clock. The completion gets true
    // when the animation ran to its end, false when every change of it was replaced by a later
    // change of the same property.
    static void animateWithDuration(double duration, double delay, unsigned options, const std::function<void()>& animations,
        std::function<void(bool finished)> completion = {});
    static void animateWithDuration(double duration, const std::function<void()>& animations, std::function<void(bool finished)> completion = {});
    // Runs the block with animations off: its changes apply at once.
    static void performWithoutAnimation(const std::function<void()>&);
    // True inside an animation block.
    static bool isCapturingAnimation();
    // Number of properties animating now (tests).
    static size_t runningAnimationCount();

protected:
    // Moves in the tree: before a view gets a new superview (nothing: it leaves its superview),
    // after it got it, and before and after its window changes (for the view and every
    // descendant, when the window really changes).
    virtual void willMoveToSuperview(View* newSuperview) { }
    virtual void didMoveToSuperview() { }
    virtual void willMoveToWindow(Window* newWindow) { }
    virtual void didMoveToWindow() { }
    virtual void willRemoveSubview(View&) { }
    virtual void didAddSubview(View&) { }
    void notifyMovedToWindow();
    void notifyWillMoveToWindow(Window* newWindow);

    std::weak_ptr<View> m_superview;
    std::vector<std::shared_ptr<View>> m_subviews;

private:
    friend class Animator;
    friend class LayoutConstraint;
    void resizeSubviews(Size oldSize);
    void applyCenter(Point);
    void applySize(Size);
    void applyTransform(const AffineTransform&);
    void applyAlpha(double);
    void scheduleLayoutFlush();

    Point m_center;
    Size m_size;
    AffineTransform m_transform;
    double m_alpha { 1 };
    bool m_hidden { false };
    OptionalColor m_backgroundColor;
    OptionalColor m_tintColor;
    int m_tag { 0 };
    double m_cornerRadius { 0 };
    double m_borderWidth { 0 };
    OptionalColor m_borderColor;
    unsigned m_autoresizingMask { 0 };
    bool m_autoresizesSubviews { true };
    bool m_clipsToBounds { false };
    bool m_userInteractionEnabled { true };
    bool m_needsLayout { false };
    bool m_inLayout { false };
    ViewController* m_viewController { nullptr };
    std::vector<std::shared_ptr<LayoutConstraint>> m_constraints;
    std::vector<std::shared_ptr<GestureRecognizer>> m_gestureRecognizers;
};

} // namespace ui

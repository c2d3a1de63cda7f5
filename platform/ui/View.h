#pragma once

// A rectangle of the view tree: frame in its superview's coordinates, bounds, transform, alpha,
// colour and subviews in stacking order (last on top). The window's host draws the tree.
#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/Object.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

class GraphicsContext;
class Window;

class View : public Object {
public:
    static std::shared_ptr<View> make(Rect frame = {}) { return std::make_shared<View>(frame); }
    explicit View(Rect frame = {});
    ~View() override;

    Rect frame() const;
    void setFrame(Rect);
    Rect bounds() const { return { {}, m_size }; }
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
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    enum AutoresizingMask : unsigned {
        FlexibleLeftMargin = 1 << 0, FlexibleWidth = 1 << 1, FlexibleRightMargin = 1 << 2,
        FlexibleTopMargin = 1 << 3, FlexibleHeight = 1 << 4, FlexibleBottomMargin = 1 << 5,
    };
    unsigned autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(unsigned mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool value) { m_autoresizesSubviews = value; }

    void addSubview(std::shared_ptr<View>);
    void insertSubview(std::shared_ptr<View>, size_t index);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>&);
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    std::shared_ptr<View> superview() const { return m_superview.lock(); }
    bool isDescendantOf(const View&) const;
    Window* window() const;

    // Converts a point of this view's bounds into the window's coordinates (transforms included).
    Point convertToWindow(Point) const;
    Rect frameInWindow() const;

    // Marks the view as changed so the host redraws it.
    void setNeedsDisplay();
    virtual const char* className() const { return "UIView"; }

    // Draws the view's own content in its bounds' coordinates. The renderer walks the tree:
    // it applies each view's frame, transform, alpha and hidden state, fills the background
    // colour, then calls draw(), then draws the subviews in order.
    virtual void draw(GraphicsContext&) const { }
    // Clips subviews to the bounds.
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool value) { m_clipsToBounds = value; }

    // Touches. The window hit-tests a pointer press to the deepest visible view that takes
    // touches and sends it the touch and its later moves and release; gesture recognisers of
    // that view and its ancestors see the same touches.
    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool value) { m_userInteractionEnabled = value; }
    // The deepest descendant (or this view) under the point, given in this view's bounds.
    virtual View* hitTest(Point);
    virtual void touchesBegan(Point) { }
    virtual void touchesMoved(Point) { }
    virtual void touchesEnded(Point) { }
    virtual void touchesCancelled() { }
    // Converts a point of the window into this view's bounds.
    Point convertFromWindow(Point) const;

protected:
    virtual void didMoveToWindow() { }
    virtual void willRemoveSubview(View&) { }
    void notifyMovedToWindow();

    std::weak_ptr<View> m_superview;
    std::vector<std::shared_ptr<View>> m_subviews;

private:
    void resizeSubviews(Size oldSize);

    Point m_center;
    Size m_size;
    AffineTransform m_transform;
    double m_alpha { 1 };
    bool m_hidden { false };
    OptionalColor m_backgroundColor;
    int m_tag { 0 };
    unsigned m_autoresizingMask { 0 };
    bool m_autoresizesSubviews { true };
    bool m_clipsToBounds { false };
    bool m_userInteractionEnabled { true };
};

} // namespace ui

#include "ui/View.h"

#include "ui/Window.h"

#include <algorithm>

namespace ui {

View::View(Rect frame)
    : m_center(frame.center())
    , m_size(frame.size)
{
}

View::~View() = default;

Rect View::frame() const
{
    Rect local(-m_size.width / 2, -m_size.height / 2, m_size.width, m_size.height);
    if (m_transform.isIdentity())
        return { m_center.x + local.x(), m_center.y + local.y(), m_size.width, m_size.height };
    // The frame of a transformed view is the bounding box of its transformed bounds.
    Point corners[] = { { local.minX(), local.minY() }, { local.maxX(), local.minY() }, { local.minX(), local.maxY() }, { local.maxX(), local.maxY() } };
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (auto& corner : corners) {
        auto p = m_transform.apply(corner);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return { m_center.x + x0, m_center.y + y0, x1 - x0, y1 - y0 };
}

void View::setFrame(Rect frame)
{
    Size old = m_size;
    if (m_transform.isIdentity()) {
        m_size = frame.size;
    }
    m_center = frame.center();
    if (old != m_size)
        resizeSubviews(old);
    setNeedsDisplay();
}

void View::resizeSubviews(Size old)
{
    if (!m_autoresizesSubviews)
        return;
    double dw = m_size.width - old.width, dh = m_size.height - old.height;
    for (auto& child : m_subviews) {
        unsigned mask = child->autoresizingMask();
        if (!mask)
            continue;
        Rect f = child->frame();
        if (mask & FlexibleWidth)
            f.size.width += dw;
        else if (mask & FlexibleLeftMargin)
            f.origin.x += dw;
        if (mask & FlexibleHeight)
            f.size.height += dh;
        else if (mask & FlexibleTopMargin)
            f.origin.y += dh;
        child->setFrame(f);
    }
}

void View::setCenter(Point center)
{
    m_center = center;
    setNeedsDisplay();
}

void View::setTransform(const AffineTransform& transform)
{
    m_transform = transform;
    setNeedsDisplay();
}

void View::setAlpha(double alpha)
{
    m_alpha = alpha;
    setNeedsDisplay();
}

void View::setHidden(bool hidden)
{
    m_hidden = hidden;
    setNeedsDisplay();
}

void View::setBackgroundColor(OptionalColor color)
{
    m_backgroundColor = color;
    setNeedsDisplay();
}

void View::addSubview(std::shared_ptr<View> view)
{
    insertSubview(std::move(view), m_subviews.size());
}

void View::insertSubview(std::shared_ptr<View> view, size_t index)
{
    if (!view || view.get() == this)
        return;
    if (auto old = view->superview()) {
        if (old.get() == this) {
            auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
            m_subviews.erase(it);
        } else {
            view->removeFromSuperview();
        }
    }
    index = std::min(index, m_subviews.size());
    m_subviews.insert(m_subviews.begin() + static_cast<long>(index), view);
    view->m_superview = std::static_pointer_cast<View>(shared_from_this());
    view->notifyMovedToWindow();
    setNeedsDisplay();
}

void View::removeFromSuperview()
{
    auto parent = superview();
    if (!parent)
        return;
    parent->willRemoveSubview(*this);
    auto self = std::static_pointer_cast<View>(shared_from_this());
    auto& siblings = parent->m_subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    m_superview.reset();
    notifyMovedToWindow();
    parent->setNeedsDisplay();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view)
{
    auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
    if (it == m_subviews.end())
        return;
    m_subviews.erase(it);
    m_subviews.push_back(view);
    setNeedsDisplay();
}

bool View::isDescendantOf(const View& ancestor) const
{
    for (auto view = superview(); view; view = view->superview()) {
        if (view.get() == &ancestor)
            return true;
    }
    return this == &ancestor;
}

Window* View::window() const
{
    const View* top = this;
    while (auto parent = top->superview())
        top = parent.get();
    return dynamic_cast<Window*>(const_cast<View*>(top));
}

void View::notifyMovedToWindow()
{
    didMoveToWindow();
    for (auto& child : std::vector(m_subviews))
        child->notifyMovedToWindow();
}

Point View::convertToWindow(Point p) const
{
    // bounds -> centred local -> transform -> superview
    Point local { p.x - m_size.width / 2, p.y - m_size.height / 2 };
    Point transformed = m_transform.apply(local);
    Point inSuper { m_center.x + transformed.x, m_center.y + transformed.y };
    if (auto parent = superview())
        return parent->convertToWindow(inSuper);
    return inSuper;
}

Rect View::frameInWindow() const
{
    Point a = convertToWindow({ 0, 0 });
    Point b = convertToWindow({ m_size.width, m_size.height });
    return { std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y) };
}

void View::setNeedsDisplay()
{
    if (auto* w = window())
        w->viewNeedsDisplay(*this);
}

} // namespace ui

namespace ui {

Point View::convertFromWindow(Point p) const
{
    Point inSuper = p;
    if (auto parent = superview())
        inSuper = parent->convertFromWindow(p);
    // superview -> centred local (inverse transform) -> bounds
    double x = inSuper.x - m_center.x, y = inSuper.y - m_center.y;
    const auto& t = m_transform;
    double det = t.a * t.d - t.b * t.c;
    Point local { x, y };
    if (det != 0) {
        x -= t.tx;
        y -= t.ty;
        local = { (t.d * x - t.c * y) / det, (-t.b * x + t.a * y) / det };
    }
    return { local.x + m_size.width / 2, local.y + m_size.height / 2 };
}

View* View::hitTest(Point p)
{
    if (m_hidden || m_alpha < 0.01 || !m_userInteractionEnabled)
        return nullptr;
    if (p.x < 0 || p.y < 0 || p.x >= m_size.width || p.y >= m_size.height)
        return nullptr;
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        auto& child = *it;
        // The child's own bounds coordinates of the point.
        Rect f = child->frame();
        (void)f;
        Point inWindow = convertToWindow(p);
        Point inChild = child->convertFromWindow(inWindow);
        if (View* hit = child->hitTest(inChild))
            return hit;
    }
    return this;
}

} // namespace ui

/*
 * Implements the view tree. Geometry is kept as a centre, a size and a transform, and frame and
 * bounds are derived from them. Each geometry setter first offers its value to the Animator, which
 * may capture it inside an animation block; otherwise an apply function stores it and marks layout
 * or display. Adding and removing subviews sends superview and window callbacks in a fixed order.
 * setNeedsLayout queues the view for one deferred pass on the main queue, which lays out each
 * distinct root tree once.
 */
#include "ui/View.h"

#include "base/RunLoop.h"
#include "ui/Animator.h"
#include "ui/GestureRecognizer.h"
#include "ui/GraphicsContext.h"
#include "ui/LayoutConstraint.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

// The view starts out needing layout, so its first pass runs even if nothing changes.
View::View(Rect frame)
    : m_center(frame.center())
    , m_size(frame.size)
    , m_needsLayout(true)
{
}

View::~View()
{
    Animator::forget(*this);
    // Each recognizer is detached, so none keeps pointing at the view being destroyed.
    for (auto& recognizer : m_gestureRecognizers)
        recognizer->attach(nullptr);
}

Rect View::frame() const
{
    // The untransformed box is centred on the origin, so the transform turns about the view's
    // centre. With identity, a 100×50 view centred at (60,40) has the frame (10,15,100,50).
    Rect local(-m_size.width / 2, -m_size.height / 2, m_size.width, m_size.height);
    if (m_transform.isIdentity())
        return { m_center.x + local.x(), m_center.y + local.y(), m_size.width, m_size.height };
    // The frame of a transformed view is the bounding box of its transformed bounds.
    Point corners[] = { { local.minX(), local.minY() }, { local.maxX(), local.minY() }, { local.minX(), local.maxY() }, { local.maxX(), local.maxY() } };
    // Example: a 100×50 box rotated 90° has corners spanning x ±25 and y ±50, so the frame is
    // 50×100 around the same centre.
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
    // A transformed view keeps its size: only its centre follows the frame.
    if (m_transform.isIdentity())
        setBounds({ {}, frame.size });
    setCenter(frame.center());
}

void View::setBounds(Rect bounds)
{
    double target[2] = { bounds.size.width, bounds.size.height };
    // While an animation block is collecting targets, capture takes the value and the change is
    // left to the Animator; nothing is applied here.
    if (Animator::capture(*this, Animator::Property::Size, target))
        return;
    applySize(bounds.size);
}

void View::setCenter(Point center)
{
    double target[2] = { center.x, center.y };
    if (Animator::capture(*this, Animator::Property::Center, target))
        return;
    applyCenter(center);
}

void View::setTransform(const AffineTransform& transform)
{
    double target[6] = { transform.a, transform.b, transform.c, transform.d, transform.tx, transform.ty };
    if (Animator::capture(*this, Animator::Property::Transform, target))
        return;
    applyTransform(transform);
}

void View::setAlpha(double alpha)
{
    double target[1] = { alpha };
    if (Animator::capture(*this, Animator::Property::Alpha, target))
        return;
    applyAlpha(alpha);
}

void View::applySize(Size size)
{
    // An equal size returns early, so a repeated set neither resizes subviews nor marks layout.
    if (size == m_size)
        return;
    Size old = m_size;
    m_size = size;
    // Autoresizing needs the old size; it runs before the view is marked for layout and redraw.
    resizeSubviews(old);
    setNeedsLayout();
    setNeedsDisplay();
}

void View::applyCenter(Point center)
{
    if (center == m_center)
        return;
    m_center = center;
    setNeedsDisplay();
}

void View::applyTransform(const AffineTransform& transform)
{
    if (transform == m_transform)
        return;
    m_transform = transform;
    setNeedsDisplay();
}

void View::applyAlpha(double alpha)
{
    if (alpha == m_alpha)
        return;
    m_alpha = alpha;
    setNeedsDisplay();
}

// One axis of autoresizing: the leading margin, the length and the trailing margin, of which
// the flexible ones take the change.
static void resizeAxis(double& origin, double& length, double oldExtent, double delta, const bool flexible[3])
{
    // An axis that did not change leaves the frame alone.
    if (delta == 0)
        return;
    // The three parts sum to the old extent. The trailing margin is negative when the child sticks
    // out past the far edge.
    const double parts[3] = { origin, length, oldExtent - origin - length };
    int count = 0;
    double total = 0;
    bool allPositive = true, allNegative = true;
    for (int i = 0; i < 3; ++i) {
        if (!flexible[i])
            continue;
        ++count;
        total += parts[i];
        allPositive = allPositive && parts[i] >= 0;
        allNegative = allNegative && parts[i] <= 0;
    }
    if (!count)
        return;
    // Parts of mixed signs, or all empty, give no proportion: each takes an even share.
    const bool proportional = total != 0 && (allPositive || allNegative);
    // Example: a parent 300 wide grows by 60, and its child sits at x 50 with width 100, a
    // flexible width and a flexible right margin. The parts are 100 and 150 (total 250), so the
    // width gains 24, the right margin takes 36 and the origin stays at 50.
    double share[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (flexible[i])
            share[i] = proportional ? parts[i] / total : 1.0 / count;
    }
    origin += delta * share[0];
    // The trailing margin is never written back; it is whatever the origin and length leave. A
    // length never drops below zero.
    length = std::max(0.0, length + delta * share[1]);
}

Rect View::autoresizedFrame(Rect frame, unsigned mask, Size oldSize, Size newSize)
{
    // The mask bits choose which of leading margin, length and trailing margin flex on each axis.
    const bool horizontal[3] = { bool(mask & FlexibleLeftMargin), bool(mask & FlexibleWidth), bool(mask & FlexibleRightMargin) };
    const bool vertical[3] = { bool(mask & FlexibleTopMargin), bool(mask & FlexibleHeight), bool(mask & FlexibleBottomMargin) };
    resizeAxis(frame.origin.x, frame.size.width, oldSize.width, newSize.width - oldSize.width, horizontal);
    resizeAxis(frame.origin.y, frame.size.height, oldSize.height, newSize.height - oldSize.height, vertical);
    return frame;
}

void View::resizeSubviews(Size old)
{
    if (!m_autoresizesSubviews)
        return;
    // The loop walks a copy of the list, so setFrame calls that add or remove subviews leave it
    // valid. A child with no mask keeps its frame.
    for (auto& child : std::vector(m_subviews)) {
        unsigned mask = child->autoresizingMask();
        if (!mask)
            continue;
        // The child's current frame, the transformed bounding box included, goes through
        // autoresizing and back in through setFrame.
        child->setFrame(autoresizedFrame(child->frame(), mask, old, m_size));
    }
}

void View::setHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    setNeedsDisplay();
}

void View::setBackgroundColor(OptionalColor color)
{
    m_backgroundColor = color;
    setNeedsDisplay();
}

void View::setTintColor(OptionalColor color)
{
    m_tintColor = color;
    setNeedsDisplay();
    // Direct children are marked for redraw too; deeper descendants are not.
    for (auto& child : m_subviews)
        child->setNeedsDisplay();
}

void View::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    setNeedsDisplay();
}

void View::setBorderWidth(double width)
{
    // A negative width becomes zero, which draws no border.
    m_borderWidth = std::max(0.0, width);
    setNeedsDisplay();
}

void View::setBorderColor(OptionalColor color)
{
    m_borderColor = color;
    setNeedsDisplay();
}

void View::drawBorder(GraphicsContext& context) const
{
    if (m_borderWidth <= 0)
        return;
    // A border without a colour is black, as the platform's layers draw it.
    const Color color = m_borderColor.value_or(Color::black());
    if (color.alpha <= 0)
        return;
    // The stroke is centred on its path, so the box is inset by half the width to keep the whole
    // border inside the bounds. The radius shrinks by the same amount to stay concentric. A 2-wide
    // border on a 100×40 view strokes (1,1,98,38).
    const double inset = m_borderWidth / 2;
    const Rect box { inset, inset, m_size.width - m_borderWidth, m_size.height - m_borderWidth };
    if (box.isEmpty())
        return;
    context.strokeRoundedRect(box, std::max(0.0, m_cornerRadius - inset), color, m_borderWidth);
}

double View::layerValueForKeyPath(std::string_view keyPath) const
{
    // Rotation is read from the transform's first column, and the x and y scales are the lengths
    // of its two columns. An unknown key path reads as 0.
    if (keyPath == "transform.rotation.z" || keyPath == "transform.rotation")
        return std::atan2(m_transform.b, m_transform.a);
    if (keyPath == "transform.scale.x")
        return std::hypot(m_transform.a, m_transform.b);
    if (keyPath == "transform.scale.y")
        return std::hypot(m_transform.c, m_transform.d);
    if (keyPath == "opacity")
        return m_alpha;
    return 0;
}

void View::setLayerValueForKeyPath(double value, std::string_view keyPath)
{
    if (keyPath == "transform.rotation.z" || keyPath == "transform.rotation") {
        const auto& t = m_transform;
        // Only the rotation is replaced; both scales and the translation are kept.
        double sx = std::hypot(t.a, t.b);
        double sy = std::hypot(t.c, t.d);
        // A mirrored transform keeps its mirroring.
        if (t.a * t.d - t.b * t.c < 0)
            sy = -sy;
        double c = std::cos(value), s = std::sin(value);
        setTransform({ sx * c, sx * s, -sy * s, sy * c, t.tx, t.ty });
    } else if (keyPath == "opacity") {
        setAlpha(value);
    }
}

void View::addSubview(std::shared_ptr<View> view)
{
    insertSubview(std::move(view), m_subviews.size());
}

void View::insertSubview(std::shared_ptr<View> view, size_t index)
{
    // Null and the view itself are ignored.
    if (!view || view.get() == this)
        return;
    if (auto old = view->superview()) {
        // On a move within the same parent, erasing the view shifts the later entries down by one,
        // so an index past its old slot is lowered. With A, B, C, D, moving A to 3 gives B, C, A,
        // D. This path sends no removal callbacks.
        if (old.get() == this) {
            auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
            if (static_cast<size_t>(it - m_subviews.begin()) < index)
                --index;
            m_subviews.erase(it);
        } else {
            view->removeFromSuperview();
        }
    }
    // An index past the end appends.
    index = std::min(index, m_subviews.size());
    view->willMoveToSuperview(this);
    // Window callbacks go down the subtree only when the window actually changes.
    if (Window* newWindow = window(); newWindow != view->window())
        view->notifyWillMoveToWindow(newWindow);
    m_subviews.insert(m_subviews.begin() + static_cast<long>(index), view);
    // The superview link is set before didMoveToSuperview and the window callbacks, so they see
    // the new parent.
    view->m_superview = std::static_pointer_cast<View>(shared_from_this());
    view->didMoveToSuperview();
    view->notifyMovedToWindow();
    view->setNeedsLayout();
    // A child with constraints is placed by this view's layoutSubviews, so this view is marked as
    // well.
    if (!view->m_constraints.empty())
        setNeedsLayout();
    didAddSubview(*view);
    setNeedsDisplay();
}

void View::removeFromSuperview()
{
    auto parent = superview();
    if (!parent)
        return;
    parent->willRemoveSubview(*this);
    // self holds a strong reference, so erasing the view from its parent's list cannot destroy it
    // mid-call.
    auto self = std::static_pointer_cast<View>(shared_from_this());
    // The will-callbacks run while the view is still attached, and the did-callbacks run after it
    // is unlinked.
    willMoveToSuperview(nullptr);
    if (window())
        notifyWillMoveToWindow(nullptr);
    // From the top of the stack down: a bar or a table that takes its views away last first
    // then finds each at once, rather than after every view below it.
    auto& siblings = parent->m_subviews;
    if (auto it = std::find(siblings.rbegin(), siblings.rend(), self); it != siblings.rend())
        siblings.erase(std::next(it).base());
    m_superview.reset();
    didMoveToSuperview();
    notifyMovedToWindow();
    parent->setNeedsDisplay();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view)
{
    if (view)
        bringSubviewToFront(*view);
}

void View::bringSubviewToFront(View& view)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& child) { return child.get() == &view; });
    // An absent view, or one already frontmost, is left alone; a moved child gets didAddSubview
    // again.
    if (it == m_subviews.end() || it + 1 == m_subviews.end())
        return;
    auto keep = *it;
    m_subviews.erase(it);
    m_subviews.push_back(keep);
    didAddSubview(*keep);
    setNeedsDisplay();
}

bool View::isDescendantOf(const View& ancestor) const
{
    for (auto view = superview(); view; view = view->superview()) {
        if (view.get() == &ancestor)
            return true;
    }
    // A view counts as its own descendant.
    return this == &ancestor;
}

Window* View::window() const
{
    // A view is in a window only when the root of its tree is a Window.
    const View* top = this;
    while (auto parent = top->superview())
        top = parent.get();
    return dynamic_cast<Window*>(const_cast<View*>(top));
}

void View::notifyWillMoveToWindow(Window* newWindow)
{
    willMoveToWindow(newWindow);
    // The loop walks a copy of the list, so callbacks that change the tree leave it valid.
    for (auto& child : std::vector(m_subviews))
        child->notifyWillMoveToWindow(newWindow);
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
    if (auto parent = superview()) {
        // The parent's content origin is taken off before going up, which matches the translation
        // drawHierarchy applies before it draws the children.
        Point origin = parent->contentOrigin();
        return parent->convertToWindow({ inSuper.x - origin.x, inSuper.y - origin.y });
    }
    return inSuper;
}

Rect View::frameInWindow() const
{
    Point a = convertToWindow({ 0, 0 });
    Point b = convertToWindow({ m_size.width, m_size.height });
    return { std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y) };
}

// This reverses convertToWindow: the parent chain is undone first, from the window down.
Point View::convertFromWindow(Point p) const
{
    Point inSuper = p;
    if (auto parent = superview()) {
        inSuper = parent->convertFromWindow(p);
        Point origin = parent->contentOrigin();
        inSuper = { inSuper.x + origin.x, inSuper.y + origin.y };
    }
    // superview -> centred local (inverse transform) -> bounds
    double x = inSuper.x - m_center.x, y = inSuper.y - m_center.y;
    const auto& t = m_transform;
    double det = t.a * t.d - t.b * t.c;
    Point local { x, y };
    // With a zero determinant the transform is skipped entirely, its translation included.
    if (det != 0) {
        x -= t.tx;
        y -= t.ty;
        local = { (t.d * x - t.c * y) / det, (-t.b * x + t.a * y) / det };
    }
    return { local.x + m_size.width / 2, local.y + m_size.height / 2 };
}

Point View::convertPoint(Point p, const View* to) const
{
    Point inWindow = convertToWindow(p);
    // A null target gives window coordinates.
    return to ? to->convertFromWindow(inWindow) : inWindow;
}

void View::setNeedsDisplay()
{
    // A view outside a window marks nothing.
    if (auto* w = window())
        w->viewNeedsDisplay(*this);
}

void View::drawHierarchy(GraphicsContext& context) const
{
    // A hidden or fully transparent view skips itself and its whole subtree.
    if (m_hidden || m_alpha <= 0)
        return;
    context.save();
    // The view is translated to its centre, transformed, and then shifted back by half its size,
    // so it draws in its bounds with the transform turning about its centre.
    context.concatTransform(AffineTransform::translation(m_center.x, m_center.y));
    context.concatTransform(m_transform);
    context.concatTransform(AffineTransform::translation(-m_size.width / 2, -m_size.height / 2));
    // Partial alpha draws the view and its children into one layer, which is composited at that
    // alpha.
    bool layer = m_alpha < 1;
    if (layer)
        context.beginTransparencyLayer(m_alpha);
    if (m_backgroundColor) {
        if (m_cornerRadius > 0)
            context.fillRoundedRect(bounds(), m_cornerRadius, *m_backgroundColor);
        else
            context.fillRect(bounds(), *m_backgroundColor);
    }
    draw(context);
    drawBorder(context);
    // Clipping is set after the view's own drawing and border, so it limits only the subviews.
    if (m_clipsToBounds)
        context.clipToRect(bounds());
    if (Point origin = contentOrigin(); origin != Point {})
        context.concatTransform(AffineTransform::translation(-origin.x, -origin.y));
    for (auto& child : m_subviews)
        child->drawHierarchy(context);
    if (layer)
        context.endTransparencyLayer();
    context.restore();
}

// Layout.

std::vector<std::shared_ptr<LayoutConstraint>> View::makeConstraints(const std::function<void(ConstraintMaker&)>& block)
{
    ConstraintMaker maker(*this);
    block(maker);
    auto made = maker.take();
    m_constraints.insert(m_constraints.end(), made.begin(), made.end());
    // Constraints place this view within its parent, so the parent is the one that needs layout.
    // Inside an animation block, that parent's layout is handed to the Animator.
    if (auto parent = superview()) {
        parent->setNeedsLayout();
        if (isCapturingAnimation())
            Animator::deferLayout(*parent);
    }
    return made;
}

void View::removeConstraints()
{
    // Only this view's list is cleared; nothing is marked for layout.
    m_constraints.clear();
}

void View::setNeedsLayout()
{
    m_needsLayout = true;
    scheduleLayoutFlush();
}

namespace {

    struct LayoutQueue {
        std::vector<std::weak_ptr<View>> views;
        // Lives in the posted flush: when a run loop goes away with the flush still pending, the
        // flush is gone too and the next change schedules a new one.
        std::weak_ptr<bool> scheduled;
    };

    LayoutQueue& layoutQueue()
    {
        static LayoutQueue queue;
        return queue;
    }

} // namespace

void View::scheduleLayoutFlush()
{
    auto self = weak_from_this();
    // A view not owned by a shared_ptr, or one with no main run loop, schedules nothing; its
    // m_needsLayout stays set for a later layoutIfNeeded.
    if (self.expired() || !base::RunLoop::hasMain())
        return;
    auto& queue = layoutQueue();
    // Every call queues the view, repeats included; the flush removes duplicates by root.
    queue.views.push_back(std::static_pointer_cast<View>(self.lock()));
    if (!queue.scheduled.expired())
        return;
    auto token = std::make_shared<bool>(true);
    queue.scheduled = token;
    base::MainQueue::async([token] {
        auto& q = layoutQueue();
        // The token is cleared first, so views marked during this flush schedule a new one.
        // Clearing the moved-from list makes sure it is empty.
        q.scheduled.reset();
        auto views = std::move(q.views);
        q.views.clear();
        // Each tree is laid out once however many of its views asked: a pass walks the whole
        // tree, so one pass per asking view would grow with the square of the view count.
        std::vector<std::shared_ptr<View>> roots;
        for (auto& weak : views) {
            auto view = weak.lock();
            if (!view)
                continue;
            std::shared_ptr<View> root = view;
            // The root is the topmost ancestor, whether or not it is a window.
            while (auto parent = root->superview())
                root = parent;
            if (std::find(roots.begin(), roots.end(), root) == roots.end())
                roots.push_back(std::move(root));
        }
        for (auto& root : roots)
            root->layoutIfNeeded();
    });
}

void View::layoutIfNeeded()
{
    // keep holds the view alive through callbacks that might drop its last owner.
    auto keep = weak_from_this().lock();
    // m_inLayout stops a nested call on the same view. The flag is cleared before layoutSubviews
    // runs, so a view marked during its own layout stays marked.
    if (m_needsLayout && !m_inLayout) {
        m_needsLayout = false;
        m_inLayout = true;
        if (m_viewController)
            m_viewController->viewWillLayoutSubviews();
        layoutSubviews();
        if (m_viewController)
            m_viewController->viewDidLayoutSubviews();
        m_inLayout = false;
    }
    // Children are visited whether or not this view needed layout, since any of them may be
    // marked.
    for (auto& child : std::vector(m_subviews))
        child->layoutIfNeeded();
}

static void resolveAxis(double extent, const LayoutConstraint* leading, const LayoutConstraint* trailing, const LayoutConstraint* size,
    const LayoutConstraint* center, double& origin, double& length)
{
    // A size pin sets the length first; a pair of leading and trailing pins then overrides it.
    if (size)
        length = size->constant();
    if (leading && trailing) {
        origin = leading->constant();
        // Trailing constants count from the far edge, so an inset there is negative: extent 300,
        // left 10 and right -10 give origin 10 and length 280.
        length = extent + trailing->constant() - origin;
    } else if (leading) {
        origin = leading->constant();
    } else if (trailing) {
        origin = extent + trailing->constant() - length;
    } else if (center) {
        // Extent 300, length 100 and constant 0 centre the view at origin 100.
        origin = extent / 2 + center->constant() - length / 2;
    }
    length = std::max(0.0, length);
}

void View::layoutSubviews()
{
    using Attribute = LayoutConstraint::Attribute;
    for (auto& child : std::vector(m_subviews)) {
        if (child->m_constraints.empty())
            continue;
        // Slots are indexed by attribute; when several active constraints share an attribute, the
        // last one wins.
        const LayoutConstraint* pins[8] = {};
        for (auto& constraint : child->m_constraints) {
            if (constraint->isActive())
                pins[static_cast<int>(constraint->attribute())] = constraint.get();
        }
        // Pins place the view's untransformed box; its centre carries the result.
        Rect f { child->m_center.x - child->m_size.width / 2, child->m_center.y - child->m_size.height / 2, child->m_size.width, child->m_size.height };
        resolveAxis(m_size.width, pins[int(Attribute::Left)], pins[int(Attribute::Right)], pins[int(Attribute::Width)], pins[int(Attribute::CenterX)], f.origin.x, f.size.width);
        resolveAxis(m_size.height, pins[int(Attribute::Top)], pins[int(Attribute::Bottom)], pins[int(Attribute::Height)], pins[int(Attribute::CenterY)], f.origin.y, f.size.height);
        // Size and centre go through the setters, so an animation block can capture them.
        child->setBounds({ {}, f.size });
        child->setCenter(f.center());
    }
}

// Gesture recognisers.

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer)
{
    if (!recognizer)
        return;
    // A recognizer attached to another view moves to this one; adding the same one twice is
    // ignored.
    if (auto* old = recognizer->view(); old && old != this)
        old->removeGestureRecognizer(*recognizer);
    if (std::find(m_gestureRecognizers.begin(), m_gestureRecognizers.end(), recognizer) != m_gestureRecognizers.end())
        return;
    recognizer->attach(this);
    m_gestureRecognizers.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const GestureRecognizer& recognizer)
{
    auto it = std::find_if(m_gestureRecognizers.begin(), m_gestureRecognizers.end(), [&](auto& r) { return r.get() == &recognizer; });
    if (it == m_gestureRecognizers.end())
        return;
    (*it)->attach(nullptr);
    m_gestureRecognizers.erase(it);
}

// Hit testing.

View* View::hitTest(Point p)
{
    // Hidden, nearly transparent (alpha under 0.01) or non-interactive views are never hit, and
    // neither are their subtrees.
    if (m_hidden || m_alpha < 0.01 || !m_userInteractionEnabled)
        return nullptr;
    if (!pointInside(p))
        return nullptr;
    // The point reaches each child through window coordinates, so transforms and content origins
    // on both sides count. Front-most children are tested first.
    Point inWindow = convertToWindow(p);
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        auto child = *it;
        if (View* hit = child->hitTest(child->convertFromWindow(inWindow)))
            return hit;
    }
    // A point inside this view but on no child hits the view itself.
    return this;
}

} // namespace ui

/*
 * Implements content offset and inset changes, pulling past the top, and paged input for a scroll
 * view. Every offset change ends in applyContentOffset, which stores the offset, tells observers
 * the old and new values, tells the delegate and redraws. Offsets and insets go through the
 * Animator under fixed keys, so a newer change replaces a running one. Paging input (pan, wheel
 * notch, touchpad, arrow keys) records the offset and page when a drag starts and ends in
 * settleOnPage, which animates to a page's x and clears m_decelerating from its completion. A
 * touchpad scroll ends on its stop event or on a main run loop timer posted after each event.
 */
#include "ui/ScrollView.h"

#include "base/RunLoop.h"
#include "ui/Animator.h"
#include "ui/GestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

    // Length in seconds of every settling, animated offset move and pull spring-back.
    constexpr double settleDuration = 0.3;
    // Seconds without a touchpad event after which the touchpad scroll counts as stopped.
    constexpr double touchpadIdleTime = 0.15;
    // How far a wheel notch moves the content of a scroll view that does not page.
    constexpr double wheelLineStep = 40;
    // How far a drag must go, as a part of the width, to turn the page.
    constexpr double pageTurnFraction = 0.2;
    // The animator's keys of the offset and the inset.
    constexpr int offsetAnimationKey = 1;
    constexpr int insetAnimationKey = 2;

} // namespace

ScrollView::ScrollView(Rect frame)
    : View(frame)
    // New scroll views take the appearance proxy's inset adjustment.
    , m_insetAdjustment(Application::shared().scrollViewAppearanceInsetAdjustment())
{
}

ScrollView::~ScrollView()
{
    // The idle callback is cancelled only when a main run loop exists; the callback holds the view
    // only weakly, so one that still runs finds the view gone and does nothing.
    if (m_touchpadIdle && base::RunLoop::hasMain())
        base::RunLoop::main().cancel(m_touchpadIdle);
}

void ScrollView::setContentOffset(Point offset)
{
    // Inside an animation block the change becomes a custom animation that blends from the current
    // offset to the new one by the animator's fraction f: from y 0 to 100, f 0.25 applies y 25.
    if (isCapturingAnimation()) {
        const Point from = m_contentOffset;
        Animator::animateCustom(*this, offsetAnimationKey, [this, from, offset](double f) {
            applyContentOffset({ from.x + (offset.x - from.x) * f, from.y + (offset.y - from.y) * f });
        });
        return;
    }
    // A new offset stops a running move of it.
    Animator::animateCustom(*this, offsetAnimationKey, [this, offset](double) { applyContentOffset(offset); });
}

void ScrollView::applyContentOffset(Point offset)
{
    // The old offset is kept for the observers before the new one is stored.
    Point old = m_contentOffset;
    m_contentOffset = offset;
    // Observers are called from a copy, so one that adds or removes observers while being told
    // does not disturb the loop.
    auto observers = m_offsetObservers;
    for (auto& [token, observer] : observers)
        observer(old, offset);
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewDidScroll(*this);
    setNeedsDisplay();
}

void ScrollView::setContentOffset(Point offset, bool animated)
{
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    // The plain setter, called inside the block, is what captures the move as a 0.3 s ease-out
    // animation.
    animateWithDuration(settleDuration, 0, AnimationOptionCurveEaseOut, [this, offset] { setContentOffset(offset); });
}

void ScrollView::setContentSize(Size size)
{
    m_contentSize = size;
    // Called from a copy for the same reason as the offset observers.
    auto observers = m_sizeObservers;
    for (auto& [token, observer] : observers)
        observer(size);
}

void ScrollView::setContentInset(EdgeInsets inset)
{
    if (isCapturingAnimation()) {
        const EdgeInsets from = m_contentInset;
        Animator::animateCustom(*this, insetAnimationKey, [this, from, inset](double f) {
            auto mix = [f](double a, double b) { return a + (b - a) * f; };
            applyContentInset({ mix(from.top, inset.top), mix(from.left, inset.left), mix(from.bottom, inset.bottom), mix(from.right, inset.right) });
        });
        return;
    }
    Animator::animateCustom(*this, insetAnimationKey, [this, inset](double) { applyContentInset(inset); });
}

void ScrollView::applyContentInset(EdgeInsets inset)
{
    // Example: with offset y -80 and a new top inset of 20, the offset lies above -20 and, unless
    // the view is dragging, jumps to -20.
    m_contentInset = inset;
    // Content above its top springs back with the inset, unless the user holds it there.
    if (!m_dragging && m_contentOffset.y < -inset.top)
        applyContentOffset({ m_contentOffset.x, -inset.top });
    setNeedsDisplay();
}

void ScrollView::beginPull()
{
    // Pulling also marks the view as dragging, which keeps applyContentInset from snapping the
    // offset back during the pull.
    m_pulling = true;
    m_dragging = true;
}

void ScrollView::pullTo(double distance)
{
    if (!m_pulling)
        return;
    // Negative distances count as zero, so the offset never rises above minus the top inset: top
    // inset 20 and distance 50 give y -70.
    setContentOffset({ m_contentOffset.x, -(m_contentInset.top + std::max(0.0, distance)) });
}

void ScrollView::endPull()
{
    if (!m_pulling)
        return;
    m_pulling = false;
    m_dragging = false;
    // Re-applying the unchanged offset after dragging stops lets observers and the delegate see it
    // once more with the view no longer dragging.
    applyContentOffset(m_contentOffset);
    const Point from = m_contentOffset;
    // The spring-back reads the top inset at every step rather than once, so it ends wherever the
    // inset is by then.
    animateWithDuration(settleDuration, 0, AnimationOptionCurveEaseOut, [this, from] {
        Animator::animateCustom(*this, offsetAnimationKey, [this, from](double f) {
            const double top = -m_contentInset.top;
            applyContentOffset({ from.x, from.y + (top - from.y) * f });
        });
    });
}

size_t ScrollView::addContentOffsetObserver(OffsetObserver observer)
{
    // Tokens come from one counter shared by both observer kinds and start at 1, so no two
    // observers of this view share a token.
    size_t token = m_nextToken++;
    m_offsetObservers.emplace_back(token, std::move(observer));
    return token;
}

void ScrollView::removeContentOffsetObserver(size_t token)
{
    // An unknown token removes nothing.
    std::erase_if(m_offsetObservers, [token](auto& entry) { return entry.first == token; });
}

size_t ScrollView::addContentSizeObserver(SizeObserver observer)
{
    size_t token = m_nextToken++;
    m_sizeObservers.emplace_back(token, std::move(observer));
    return token;
}

void ScrollView::removeContentSizeObserver(size_t token)
{
    std::erase_if(m_sizeObservers, [token](auto& entry) { return entry.first == token; });
}

void ScrollView::setPagingEnabled(bool enabled)
{
    m_pagingEnabled = enabled;
    // The recogniser is made on the first enabling only; turning paging off later leaves it
    // attached, and panned then returns early.
    if (enabled && !m_pan) {
        m_pan = std::make_shared<PanGestureRecognizer>();
        m_pan->addHandler([this](GestureRecognizer&) { panned(); });
        // A drag of the content does not stop taps on the pages from being seen to fail.
        m_pan->setCancelsTouchesInView(true);
        addGestureRecognizer(m_pan);
    }
}

long ScrollView::pageCount() const
{
    const double width = bounds().width();
    if (width <= 0)
        return 0;
    // Pages are whole widths of content, rounded up with a small tolerance against rounding
    // errors, and at least one: content 1000 wide in a 300 wide view gives ceil(3.33) = 4 pages,
    // 900 gives 3.
    return std::max(1L, static_cast<long>(std::ceil(m_contentSize.width / width - 1e-9)));
}

long ScrollView::currentPage() const
{
    const double width = bounds().width();
    if (width <= 0)
        return 0;
    // The nearest page to the offset, clamped to the existing pages: x 450 in a 300 wide view
    // rounds 1.5 to 2, kept only when there are at least 3 pages.
    return std::clamp(static_cast<long>(std::lround(m_contentOffset.x / width)), 0L, std::max(0L, pageCount() - 1));
}

Point ScrollView::clampedOffset(Point offset) const
{
    // With bouncing the offset stays free; without, each axis is held between 0 and the content's
    // size less the bounds, or at 0 when the content is smaller.
    if (m_bounces)
        return offset;
    const double maxX = std::max(0.0, m_contentSize.width - bounds().width());
    const double maxY = std::max(0.0, m_contentSize.height - bounds().height());
    return { std::clamp(offset.x, 0.0, maxX), std::clamp(offset.y, 0.0, maxY) };
}

void ScrollView::settleOnPage(long page)
{
    // The page is clamped first, so stepping before the first or past the last page settles on the
    // end page.
    page = std::clamp(page, 0L, std::max(0L, pageCount() - 1));
    m_decelerating = true;
    const Point target { page * bounds().width(), m_contentOffset.y };
    // The completion holds the view weakly, so a view gone by the animation's end is left alone.
    std::weak_ptr<Object> weak = weak_from_this();
    animateWithDuration(
        settleDuration, 0, AnimationOptionCurveEaseOut, [this, target] { setContentOffset(target); }, [weak](bool finished) {
        auto self = std::static_pointer_cast<ScrollView>(weak.lock());
        if (!self)
            return;
        self->m_decelerating = false;
        // A drag that caught the content on its way ends no deceleration.
        if (!finished)
            return;
        if (auto delegate = self->m_delegate.lock())
            delegate->scrollViewDidEndDecelerating(*self); });
}

void ScrollView::panned()
{
    // Drags move the content only while scrolling and paging are both on; the recogniser exists
    // only for paging.
    if (!m_scrollEnabled || !m_pagingEnabled)
        return;
    const double width = bounds().width();
    switch (m_pan->state()) {
    case GestureRecognizer::State::Began:
        m_dragging = true;
        m_offsetAtDragStart = m_contentOffset;
        m_pageAtDragStart = currentPage();
        if (auto delegate = m_delegate.lock())
            delegate->scrollViewWillBeginDragging(*this);
        // A drag's first event also moves the content, from the offset just recorded.
        [[fallthrough]];
    case GestureRecognizer::State::Changed: {
        const Point translation = m_pan->translationInView(this);
        // The offset moves opposite to the translation since the start: a drag 60 points left
        // moves x 60 to the right; y stays.
        setContentOffset(clampedOffset({ m_offsetAtDragStart.x - translation.x, m_offsetAtDragStart.y }));
        break;
    }
    case GestureRecognizer::State::Ended:
    case GestureRecognizer::State::Cancelled: {
        m_dragging = false;
        if (auto delegate = m_delegate.lock())
            delegate->scrollViewDidEndDragging(*this, true);
        // Example: width 300 gives a threshold of 60; ending 70 right of the start goes to the
        // next page, 50 settles back on the start page.
        const double moved = m_contentOffset.x - m_offsetAtDragStart.x;
        long page = m_pageAtDragStart;
        if (width > 0 && moved > width * pageTurnFraction)
            ++page;
        else if (width > 0 && moved < -width * pageTurnFraction)
            --page;
        settleOnPage(page);
        break;
    }
    default:
        break;
    }
}

Point ScrollView::wheelScrolledOffset(const ScrollWheelEvent& event) const
{
    // A notch moves the content a few lines; a touchpad's deltas are points already. The
    // content stays within its size and insets, as under a drag.
    const double step = event.precise ? 1 : wheelLineStep;
    const Size visible = bounds().size;
    // Offsets run from minus the leading inset to the content size plus the trailing inset less
    // the visible size, never below that minimum: content 1000 high, bottom inset 20 and a 600
    // high view allow y up to 420.
    const double minX = -m_contentInset.left, minY = -m_contentInset.top;
    const double maxX = std::max(minX, m_contentSize.width + m_contentInset.right - visible.width);
    const double maxY = std::max(minY, m_contentSize.height + m_contentInset.bottom - visible.height);
    return { std::clamp(m_contentOffset.x + event.deltaX * step, minX, maxX), std::clamp(m_contentOffset.y + event.deltaY * step, minY, maxY) };
}

bool ScrollView::canScroll() const
{
    const Size visible = bounds().size;
    // The half point of slack keeps content that fits up to rounding from counting as scrollable.
    return m_contentSize.width + m_contentInset.left + m_contentInset.right > visible.width + 0.5
        || m_contentSize.height + m_contentInset.top + m_contentInset.bottom > visible.height + 0.5;
}

bool ScrollView::scrollWheel(const ScrollWheelEvent& event)
{
    if (!m_scrollEnabled)
        return false;
    if (!m_pagingEnabled) {
        // A view whose content fits leaves the wheel to what lies under it.
        if (!canScroll() || m_pulling)
            return false;
        // Only a changed offset is set, so a wheel at an end tells observers nothing, yet the
        // event still counts as handled.
        const Point offset = wheelScrolledOffset(event);
        if (offset != m_contentOffset)
            setContentOffset(offset);
        return true;
    }
    // A paging view without width has no pages and leaves the event unhandled.
    if (bounds().width() <= 0)
        return false;
    if (!event.precise) {
        // A notch pages by the sign of its horizontal delta, or of its vertical one when it has
        // none; a zero delta is consumed without moving.
        const double step = event.deltaX != 0 ? event.deltaX : event.deltaY;
        if (step == 0)
            return true;
        settleOnPage(currentPage() + (step > 0 ? 1 : -1));
        return true;
    }
    // A touchpad's first event starts a drag as a pan's Began does; a stop event alone starts
    // none.
    if (!m_dragging && !event.isStop) {
        m_dragging = true;
        m_offsetAtDragStart = m_contentOffset;
        m_pageAtDragStart = currentPage();
        if (auto delegate = m_delegate.lock())
            delegate->scrollViewWillBeginDragging(*this);
    }
    // A touchpad's vertical scrolling pages too, where it has no horizontal part.
    const double delta = event.deltaX != 0 ? event.deltaX : event.deltaY;
    if (m_dragging && delta != 0)
        setContentOffset(clampedOffset({ m_contentOffset.x + delta, m_contentOffset.y }));
    // Each event cancels the pending idle timer before a new one is posted, so the scroll ends
    // 0.15 s after its last event.
    if (m_touchpadIdle)
        base::RunLoop::main().cancel(m_touchpadIdle);
    m_touchpadIdle = 0;
    if (event.isStop) {
        endTouchpadScroll();
        return true;
    }
    std::weak_ptr<Object> weak = weak_from_this();
    m_touchpadIdle = base::RunLoop::main().post([weak] {
        if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) {
            self->m_touchpadIdle = 0;
            self->endTouchpadScroll();
        }
    },
        touchpadIdleTime);
    return true;
}

void ScrollView::endTouchpadScroll()
{
    // Returns when no drag is running, so the stop event and the idle timer together end a scroll
    // only once.
    if (!m_dragging)
        return;
    m_dragging = false;
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewDidEndDragging(*this, true);
    const double width = bounds().width();
    const double moved = m_contentOffset.x - m_offsetAtDragStart.x;
    long page = m_pageAtDragStart;
    // The same threshold as a pan's end: a fifth of the width away from the start offset.
    if (moved > width * pageTurnFraction)
        ++page;
    else if (moved < -width * pageTurnFraction)
        --page;
    settleOnPage(page);
}

bool ScrollView::keyDown(Key key)
{
    // Arrow keys page only on a scrollable, paging view with a width; other keys are left
    // unhandled.
    if (!m_scrollEnabled || !m_pagingEnabled || bounds().width() <= 0)
        return false;
    if (key != Key::Left && key != Key::Right)
        return false;
    settleOnPage(currentPage() + (key == Key::Right ? 1 : -1));
    return true;
}

} // namespace ui

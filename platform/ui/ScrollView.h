#pragma once

// A scrollable view: content offset (observable), content size and inset, inset adjustment
// behaviour, bouncing and indicators. A plain scroll view shows its subviews shifted by the
// content offset (the offset is its bounds' origin); the table and
// text views place their content themselves, and a web view's scroll view is a proxy fed by
// its engine (see wk/WebView.h).
//
// Paging: a scroll view with paging on moves its content with the user's input one page (its
// own width) at a time, along x:
// - a drag with the primary button follows the pointer and, at release, settles on the page it
//   was dragged toward when it moved more than a fifth of the width, else back on its page;
// - a wheel notch steps one page (down or right: next; up or left: previous); a touchpad scroll
//   follows the fingers like a drag and settles when it stops (its stop event, or 0.15 s
//   without a further event);
// - the left and right arrow keys step one page.
// Without paging, wheel and touchpad scrolling move the content of a view that can scroll (its
// content and insets larger than its bounds) within those bounds, as a drag does: 40 points a
// wheel notch, a touchpad's own distance.
// Without bouncing the content stays within its size. Each settling moves the offset in
// 0.3 s and then tells the delegate that deceleration ended, also when the page stayed.
//
// Inside an animation block (View::animateWithDuration) new content offsets and insets move
// there over the animation. A new top inset that leaves the offset above the content's top
// (offset y below minus the top inset) takes the offset along while the view is not dragged,
// as the content springs back to the top.
//
// Pull beyond the top: input that the scroll view does not track itself (a web view's pointer
// and wheel, see wk/WebView.h) pulls the content down past its top with beginPull, pullTo and
// endPull. While pulling the view is dragging and the offset's y is minus (top inset + pull);
// at the end dragging stops, the observers see the offset once more, and the content springs
// back to the top inset in 0.3 s (toward the inset as it is at each step, so an inset that an
// observer widens at that moment holds the content lower).
#include "ui/Application.h"
#include "ui/View.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class ScrollView;
class PanGestureRecognizer;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) { }
    virtual void scrollViewWillBeginDragging(ScrollView&) { }
    virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) { }
    virtual void scrollViewDidEndDecelerating(ScrollView&) { }
};

class ScrollView : public View {
public:
    explicit ScrollView(Rect frame = {});
    ~ScrollView() override;
    static std::shared_ptr<ScrollView> make(Rect frame = {}) { return std::make_shared<ScrollView>(frame); }
    const char* className() const override { return "UIScrollView"; }
    ScrollView* contentScrollView() override { return this; }

    Point contentOffset() const { return m_contentOffset; }
    void setContentOffset(Point);
    // Moves the offset in 0.3 s, or at once.
    void setContentOffset(Point, bool animated);
    Size contentSize() const { return m_contentSize; }
    void setContentSize(Size);
    EdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(EdgeInsets);
    ScrollViewContentInsetAdjustment contentInsetAdjustmentBehavior() const { return m_insetAdjustment; }
    void setContentInsetAdjustmentBehavior(ScrollViewContentInsetAdjustment value) { m_insetAdjustment = value; }

    bool alwaysBounceVertical() const { return m_alwaysBounceVertical; }
    void setAlwaysBounceVertical(bool value) { m_alwaysBounceVertical = value; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontalScrollIndicator; }
    void setShowsHorizontalScrollIndicator(bool value) { m_showsHorizontalScrollIndicator = value; }
    bool bouncesZoom() const { return m_bouncesZoom; }
    void setBouncesZoom(bool value) { m_bouncesZoom = value; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool value) { m_bounces = value; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool value) { m_scrollEnabled = value; }
    bool isPagingEnabled() const { return m_pagingEnabled; }
    void setPagingEnabled(bool);
    bool isDragging() const { return m_dragging; }
    void setDragging(bool value) { m_dragging = value; }
    bool isDecelerating() const { return m_decelerating; }

    std::shared_ptr<ScrollViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { m_delegate = std::move(delegate); }
    // The drag recogniser of a paging scroll view (nothing before paging is turned on).
    std::shared_ptr<PanGestureRecognizer> panGestureRecognizer() const { return m_pan; }

    // Observers of the content offset (key-value observing of "contentOffset") and of the
    // content size ("contentSize"). Each is told of every new value, changed or not.
    using OffsetObserver = std::function<void(Point oldOffset, Point newOffset)>;
    size_t addContentOffsetObserver(OffsetObserver);
    void removeContentOffsetObserver(size_t token);
    using SizeObserver = std::function<void(Size newSize)>;
    size_t addContentSizeObserver(SizeObserver);
    void removeContentSizeObserver(size_t token);

    // Pulling the content down past its top (see above).
    void beginPull();
    void pullTo(double distance);
    void endPull();
    bool isPulling() const { return m_pulling; }

    // ^View
    Point contentOrigin() const override { return m_contentOffset; }
    bool scrollWheel(const ScrollWheelEvent&) override;
    bool keyDown(Key) override;

    // The page the offset shows now (0 when the view has no width).
    long currentPage() const;
    // Settles on the page in 0.3 s, then ends the deceleration (paging input's last step).
    void settleOnPage(long page);

private:
    void applyContentOffset(Point);
    void applyContentInset(EdgeInsets);
    void panned();
    Point clampedOffset(Point) const;
    Point wheelScrolledOffset(const ScrollWheelEvent&) const;
    bool canScroll() const;
    long pageCount() const;
    void endTouchpadScroll();

    Point m_contentOffset;
    Size m_contentSize;
    EdgeInsets m_contentInset;
    ScrollViewContentInsetAdjustment m_insetAdjustment;
    bool m_alwaysBounceVertical { false };
    bool m_showsHorizontalScrollIndicator { true };
    bool m_bouncesZoom { true };
    bool m_bounces { true };
    bool m_scrollEnabled { true };
    bool m_pagingEnabled { false };
    bool m_dragging { false };
    bool m_decelerating { false };
    std::weak_ptr<ScrollViewDelegate> m_delegate;
    std::shared_ptr<PanGestureRecognizer> m_pan;
    Point m_offsetAtDragStart;
    long m_pageAtDragStart { 0 };
    std::uint64_t m_touchpadIdle { 0 };
    bool m_pulling { false };
    std::vector<std::pair<size_t, OffsetObserver>> m_offsetObservers;
    std::vector<std::pair<size_t, SizeObserver>> m_sizeObservers;
    size_t m_nextToken { 1 };
};

} // namespace ui

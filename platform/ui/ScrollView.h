#pragma once

// A scrollable view: content offset (observable), content size and inset, inset adjustment
// behaviour, bouncing and indicators. A web view's scroll view is a proxy fed by its engine.
#include "ui/Application.h"
#include "ui/View.h"

#include <functional>
#include <vector>

namespace ui {

class ScrollView : public View {
public:
    explicit ScrollView(Rect frame = {});
    const char* className() const override { return "UIScrollView"; }

    Point contentOffset() const { return m_contentOffset; }
    void setContentOffset(Point);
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
    bool isDragging() const { return m_dragging; }
    void setDragging(bool value) { m_dragging = value; }

    // Observers of the content offset (key-value observing of "contentOffset").
    using OffsetObserver = std::function<void(Point oldOffset, Point newOffset)>;
    size_t addContentOffsetObserver(OffsetObserver);
    void removeContentOffsetObserver(size_t token);

private:
    Point m_contentOffset;
    Size m_contentSize;
    EdgeInsets m_contentInset;
    ScrollViewContentInsetAdjustment m_insetAdjustment;
    bool m_alwaysBounceVertical { false };
    bool m_showsHorizontalScrollIndicator { true };
    bool m_bouncesZoom { true };
    bool m_dragging { false };
    std::vector<std::pair<size_t, OffsetObserver>> m_offsetObservers;
    size_t m_nextToken { 1 };
};

} // namespace ui

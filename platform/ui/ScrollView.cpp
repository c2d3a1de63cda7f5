#include "ui/ScrollView.h"

#include <algorithm>

namespace ui {

ScrollView::ScrollView(Rect frame)
    : View(frame)
    // New scroll views take the appearance proxy's inset adjustment.
    , m_insetAdjustment(Application::shared().scrollViewAppearanceInsetAdjustment())
{
}

void ScrollView::setContentOffset(Point offset)
{
    Point old = m_contentOffset;
    m_contentOffset = offset;
    auto observers = m_offsetObservers;
    for (auto& [token, observer] : observers)
        observer(old, offset);
    setNeedsDisplay();
}

void ScrollView::setContentSize(Size size)
{
    m_contentSize = size;
}

void ScrollView::setContentInset(EdgeInsets inset)
{
    m_contentInset = inset;
    setNeedsDisplay();
}

size_t ScrollView::addContentOffsetObserver(OffsetObserver observer)
{
    size_t token = m_nextToken++;
    m_offsetObservers.emplace_back(token, std::move(observer));
    return token;
}

void ScrollView::removeContentOffsetObserver(size_t token)
{
    std::erase_if(m_offsetObservers, [token](auto& entry) { return entry.first == token; });
}

} // namespace ui

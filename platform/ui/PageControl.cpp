/*
 * Keeps the page count and current page in range and draws one filled circle per page as a row
 * centred in the bounds. Each setter asks for a redraw, and draw places every dot through
 * rectForDot.
 */
#include "ui/PageControl.h"

#include "ui/GraphicsContext.h"

#include <algorithm>
#include <numbers>

namespace ui {

void PageControl::setNumberOfPages(long pages)
{
    m_numberOfPages = std::max(0L, pages);
    // Shrinking the count pulls the current page back in: on page 4 of 5, setting 3 pages leaves
    // page 2; with no pages it is 0.
    m_currentPage = std::clamp(m_currentPage, 0L, std::max(0L, m_numberOfPages - 1));
    setNeedsDisplay();
}

void PageControl::setCurrentPage(long page)
{
    m_currentPage = std::clamp(page, 0L, std::max(0L, m_numberOfPages - 1));
    setNeedsDisplay();
}

void PageControl::setPageIndicatorTintColor(OptionalColor color)
{
    m_pageColor = color;
    setNeedsDisplay();
}

void PageControl::setCurrentPageIndicatorTintColor(OptionalColor color)
{
    m_currentColor = color;
    setNeedsDisplay();
}

Rect PageControl::rectForDot(long page) const
{
    // Three dots span 2 × 16 + 7 = 39 points, so in bounds 100 wide the first starts at 50 − 19.5
    // = 30.5 and each next one 16 further right.
    const double rowWidth = (m_numberOfPages - 1) * dotPitch + dotDiameter;
    const double x = bounds().midX() - rowWidth / 2 + page * dotPitch;
    return { x, bounds().midY() - dotDiameter / 2, dotDiameter, dotDiameter };
}

void PageControl::draw(GraphicsContext& context) const
{
    for (long page = 0; page < m_numberOfPages; ++page) {
        const OptionalColor& color = page == m_currentPage ? m_currentColor : m_pageColor;
        Color fill = color ? *color : (page == m_currentPage ? Color::white() : Color { 1, 1, 1, 0.5 });
        Rect dot = rectForDot(page);
        Path path;
        path.addArc(dot.center(), dotDiameter / 2, 0, 2 * std::numbers::pi, true);
        path.close();
        context.fillPath(path, fill);
    }
}

} // namespace ui

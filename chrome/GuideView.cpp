/*
 * Page dots over a row of square cells centred in the view: the setters clamp their value and ask
 * for a redraw, a touch maps to a cell, and drawing puts a dot in each cell. Touch and drawing
 * both take the row's left edge from the bounds' middle and the page count, so they agree.
 */
#include "chrome/GuideView.h"

#include "ui/GraphicsContext.h"

#include <algorithm>
#include <cmath>

GuideView::GuideView(ui::Rect frame)
    : ui::View(frame)
{
    setBackgroundColor(ui::Color::clear());
}

void GuideView::setCurrentPage(std::int64_t page)
{
    m_currentPage = std::min(std::max<std::int64_t>(page, 0), m_numberOfPages - 1);
    setNeedsDisplay();
}

void GuideView::setNumberOfPages(std::int64_t count)
{
    m_numberOfPages = std::max<std::int64_t>(count, 0);
    // Shrinking the count pulls the current page back into range: on page 4 of 5, setting 3 pages
    // leaves page 2.
    m_currentPage = std::min(std::max<std::int64_t>(m_currentPage, 0), m_numberOfPages - 1);
    setNeedsDisplay();
}

void GuideView::setDotColorCurrentPage(ui::OptionalColor color)
{
    m_currentColor = color;
    setNeedsDisplay();
}

void GuideView::setDotColorOtherPage(ui::OptionalColor color)
{
    m_otherColor = color;
    setNeedsDisplay();
}

void GuideView::touchesBegan(ui::Point location)
{
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    const double n = double(m_numberOfPages);
    const ui::Rect b = bounds();
    // Shifts the touch so the row's left edge is x 0 and its top is y 0; with 3 pages in 100-wide
    // bounds the row spans 20 to 80, so a touch at 45 gives x 25, cell 1.
    const double x = location.x + cellSide / 2 * n - b.midX();
    const double y = location.y + cellSide / 2 - b.midY();
    if (x < 0 || x > cellSide * n || y < 0 || y > cellSide)
        return;
    // The right edge of the strip names page n, which the setter takes back to the last page.
    setCurrentPage(std::int64_t(std::floor(x / cellSide)));
    delegate->guideViewPageDidChange(*this);
}

void GuideView::draw(ui::GraphicsContext& context) const
{
    // Dots of 8 points in the touch strip's cells; other pages are a soft white unless a colour
    // is set.
    constexpr double diameter = 8;
    const ui::Rect b = bounds();
    const double left = b.midX() - cellSide / 2 * double(m_numberOfPages);
    const double top = b.midY() - cellSide / 2;
    const ui::Color other = m_otherColor.value_or(ui::Color { 1, 1, 1, 0.5 });
    const ui::Color current = m_currentColor.value_or(ui::Color::white());
    for (std::int64_t page = 0; page < m_numberOfPages; ++page) {
        const ui::Rect dot { left + cellSide * double(page) + (cellSide - diameter) / 2, top + (cellSide - diameter) / 2, diameter, diameter };
        context.fillRoundedRect(dot, diameter / 2, page == m_currentPage ? current : other);
    }
}

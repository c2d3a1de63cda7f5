#pragma once

// A row of page dots, centred in the view: one dot a page, the current one in its own colour.
#include "ui/View.h"

namespace ui {

class PageControl : public View {
public:
    static std::shared_ptr<PageControl> make(Rect frame = {}) { return std::make_shared<PageControl>(frame); }
    explicit PageControl(Rect frame = {})
        : View(frame)
    {
        setUserInteractionEnabled(false);
    }
    const char* className() const override { return "UIPageControl"; }

    long numberOfPages() const { return m_numberOfPages; }
    void setNumberOfPages(long);
    // Kept within 0 ... numberOfPages - 1.
    long currentPage() const { return m_currentPage; }
    void setCurrentPage(long);
    OptionalColor pageIndicatorTintColor() const { return m_pageColor; }
    void setPageIndicatorTintColor(OptionalColor);
    OptionalColor currentPageIndicatorTintColor() const { return m_currentColor; }
    void setCurrentPageIndicatorTintColor(OptionalColor);

    static constexpr double dotDiameter = 7;
    static constexpr double dotPitch = 16;
    // The dot of the page, in the bounds.
    Rect rectForDot(long page) const;

    void draw(GraphicsContext&) const override;

private:
    long m_numberOfPages { 0 };
    long m_currentPage { 0 };
    OptionalColor m_pageColor;
    OptionalColor m_currentColor;
};

} // namespace ui

#pragma once

// Page dots that a touch can move: the current page and the number of pages, kept in range by
// their setters, and a strip of 20-point cells (one a page, 20 points high, centred in the view)
// where a touch selects a page and tells the delegate.
#include "ui/View.h"

#include <cstdint>
#include <memory>

class GuideView;

class GuideViewDelegate {
public:
    virtual ~GuideViewDelegate() = default;
    // Optional: the default does nothing.
    virtual void guideViewPageDidChange(GuideView&) { }
};

class GuideView : public ui::View {
public:
    // initWithFrame:
    static std::shared_ptr<GuideView> make(ui::Rect frame = {}) { return std::make_shared<GuideView>(frame); }
    explicit GuideView(ui::Rect frame = {});
    const char* className() const override { return "GuideView"; }

    static constexpr double cellSide = 20;

    std::int64_t currentPage() const { return m_currentPage; }
    // Kept within 0 ... numberOfPages - 1; the upper bound is applied last, so with no pages the
    // page is -1.
    void setCurrentPage(std::int64_t);
    std::int64_t numberOfPages() const { return m_numberOfPages; }
    // Never below 0; the current page is clamped again.
    void setNumberOfPages(std::int64_t);

    ui::OptionalColor dotColorCurrentPage() const { return m_currentColor; }
    void setDotColorCurrentPage(ui::OptionalColor color);
    ui::OptionalColor dotColorOtherPage() const { return m_otherColor; }
    void setDotColorOtherPage(ui::OptionalColor color);

    // Held weakly: the delegate is usually the view's own owner.
    std::shared_ptr<GuideViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<GuideViewDelegate> delegate) { m_delegate = std::move(delegate); }

    bool handlesTouches() const override { return true; }
    // A touch inside the strip selects the page of its cell.
    void touchesBegan(ui::Point) override;

    // One dot a page, centred in its cell.
    void draw(ui::GraphicsContext&) const override;

private:
    std::int64_t m_currentPage { 0 };
    std::int64_t m_numberOfPages { 0 };
    ui::OptionalColor m_currentColor;
    ui::OptionalColor m_otherColor;
    std::weak_ptr<GuideViewDelegate> m_delegate;
};

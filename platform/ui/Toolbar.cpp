/*
 * Draws the toolbar's background and lays its items out in one row. computeItemFrames gives each
 * fixed item its intrinsic width and splits the width left after both margins evenly among the
 * flexible spaces. layoutSubviews and itemFrames both call it, so the frames reported are the
 * frames set. The style, translucency and tint setters only store the value and ask for a redraw;
 * setItems replaces the item views and lays them out at once.
 */
#include "ui/Toolbar.h"

#include "ui/GraphicsContext.h"

#include <algorithm>

namespace ui {

Color barBackgroundColor(BarStyle style, OptionalColor barTint, bool translucent)
{
    // With no tint, a Black bar is a dark grey and any other style a near-white grey.
    Color color = barTint.value_or(style == BarStyle::Black ? Color::gray(0.11) : Color::gray(0.97));
    if (translucent)
        color.alpha *= 0.92;
    return color;
}

void Toolbar::setBarStyle(BarStyle style)
{
    m_barStyle = style;
    setNeedsDisplay();
}

void Toolbar::setTranslucent(bool value)
{
    m_translucent = value;
    setNeedsDisplay();
}

void Toolbar::setBarTintColor(OptionalColor color)
{
    m_barTintColor = color;
    setNeedsDisplay();
}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated)
{
    // Last first: each view then comes off the top of the bar's subviews.
    for (auto it = m_itemViews.rbegin(); it != m_itemViews.rend(); ++it)
        (*it)->removeFromSuperview();
    m_itemViews.clear();
    m_items = std::move(items);
    for (auto& item : m_items) {
        if (auto view = item->barView()) {
            addSubview(view);
            m_itemViews.push_back(view);
        }
    }
    layoutSubviews();
    if (animated) {
        for (auto& view : m_itemViews)
            view->setAlpha(0);
        auto views = m_itemViews;
        View::animateWithDuration(0.25, [&] {
            for (auto& view : views)
                view->setAlpha(1);
        });
    }
    setNeedsDisplay();
}

std::vector<Rect> Toolbar::computeItemFrames() const
{
    std::vector<Rect> frames;
    double width = bounds().width();
    // Items fill at most the top 49 points; a taller bar leaves the rest below them empty.
    double rowHeight = std::min(bounds().height(), contentHeight);
    double fixed = 0;
    size_t flexible = 0;
    for (auto& item : m_items) {
        if (item->isFlexibleSpace())
            ++flexible;
        else
            fixed += item->intrinsicWidth();
    }
    // Example: a 320-wide bar with 100 of fixed items and two flexible spaces leaves 320 - 16 -
    // 100 = 204, so each space is 102 wide. When the fixed items alone fill the bar, the spaces
    // get zero.
    double room = std::max(0.0, width - 2 * margin - fixed);
    double flexibleWidth = flexible ? room / static_cast<double>(flexible) : 0;
    double x = margin;
    for (auto& item : m_items) {
        double w = item->isFlexibleSpace() ? flexibleWidth : item->intrinsicWidth();
        double h = rowHeight;
        // A custom view keeps its own height and is centred vertically in the row.
        if (auto custom = item->customView())
            h = custom->bounds().height();
        frames.push_back({ x, (rowHeight - h) / 2, w, h });
        x += w;
    }
    return frames;
}

std::vector<Rect> Toolbar::itemFrames() const
{
    return computeItemFrames();
}

void Toolbar::layoutSubviews()
{
    View::layoutSubviews();
    auto frames = computeItemFrames();
    // frames holds one entry per item, in the same order as m_items, so index i matches. Items
    // whose barView is null keep their slot but have nothing to place.
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (auto view = m_items[i]->barView())
            view->setFrame(frames[i]);
    }
}

void Toolbar::draw(GraphicsContext& context) const
{
    Rect b = bounds();
    context.fillRect(b, barBackgroundColor(m_barStyle, m_barTintColor, m_translucent));
    // The hairline along the top edge.
    context.fillRect({ 0, 0, b.width(), 0.5 }, Color::gray(0, 0.3));
}

} // namespace ui

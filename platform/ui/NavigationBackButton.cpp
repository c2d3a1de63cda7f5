/*
 * A navigation bar's back button: it measures its own width from the arrow and the cut title, and
 * draws both in the nearest tint colour up its superview chain. A touch highlights it, which draws
 * it faded, and lifting the touch inside runs the action.
 */
#include "ui/NavigationBackButton.h"

#include "ui/GraphicsContext.h"

#include <algorithm>

namespace ui {

static const Font& titleFont()
{
    static const Font font = Font::systemFont(17);
    return font;
}

void NavigationBackButton::setTitle(std::string title)
{
    m_title = std::move(title);
    setNeedsDisplay();
}

double NavigationBackButton::intrinsicWidth() const
{
    // A title measuring 200 gives min(120, 200) + 4 = 124, so the width is 144; an empty title
    // leaves just the 20 of the arrow.
    double text = m_title.empty() ? 0 : std::min(maximumTitleWidth, TextMeasurer::measureText(m_title, titleFont()).width) + 4;
    return arrowWidth + text;
}

void NavigationBackButton::draw(GraphicsContext& context) const
{
    OptionalColor tint;
    // Walks up from this view until one has a tint colour; with none, the fixed blue below is
    // used.
    for (const View* view = this; !tint && view; view = view->superview().get())
        tint = view->tintColor();
    Color color = tint.value_or(Color { 0, 122 / 255.0, 1, 1 });
    if (m_highlighted)
        color.alpha *= 0.4;
    const Rect b = bounds();
    // The arrow: a chevron pointing left, as tall as the title's capitals.
    const double midY = b.midY();
    Path chevron;
    chevron.moveTo({ 12, midY - 10 });
    chevron.lineTo({ 3, midY });
    chevron.lineTo({ 12, midY + 10 });
    context.strokePath(chevron, color, 3);
    if (m_title.empty())
        return;
    context.save();
    const Rect titleRect { arrowWidth, 0, std::max(0.0, b.width() - arrowWidth), b.height() };
    context.clipToRect(titleRect);
    context.drawText(m_title, titleRect, titleFont(), color, TextAlignment::Left);
    context.restore();
}

void NavigationBackButton::touchesBegan(Point)
{
    m_highlighted = true;
    setNeedsDisplay();
}

void NavigationBackButton::touchesEnded(Point p)
{
    // Fires only if the touch began here, was not cancelled, and lifts inside the bounds.
    const bool fire = m_highlighted && pointInside(p);
    m_highlighted = false;
    setNeedsDisplay();
    // The action pops the page, and the bar may lay this button out again meanwhile.
    if (fire && m_action) {
        // Running a copy keeps the callable alive even if the action replaces or clears m_action
        // while it runs.
        auto action = m_action;
        action();
    }
}

void NavigationBackButton::touchesCancelled()
{
    m_highlighted = false;
    setNeedsDisplay();
}

} // namespace ui

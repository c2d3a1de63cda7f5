/*
 * Draws the arrow as a filled path and turns it by animating an absolute transform, half a turn or
 * none, so repeating a call changes nothing.
 */
#include "chrome/Arrow.h"

#include "chrome/UIBezierPath+Arrow.h"
#include "ui/GraphicsContext.h"

#include <numbers>

namespace {

constexpr double turnDuration = 0.2;
const ui::Color lightGrayColor = ui::Color::gray(2.0 / 3);

} // namespace

Arrow::Arrow(ui::Rect frame)
    : ui::View(frame)
    , m_color(lightGrayColor)
{
    setBackgroundColor(ui::Color::clear());
}

void Arrow::rotation()
{
    animateWithDuration(turnDuration, [this] { setTransform(ui::AffineTransform::rotation(std::numbers::pi)); });
}

void Arrow::identity()
{
    animateWithDuration(turnDuration, [this] { setTransform(ui::AffineTransform::identity()); });
}

void Arrow::draw(ui::GraphicsContext& context) const
{
    const ui::Rect b = bounds();
    // Tail at the bottom middle and tip at the top middle, so unturned it points up; 30 x 40
    // bounds pass 10, 21 and 20.
    const ui::Path path = UIBezierPathArrow::bezierPathWithArrowFromPoint({ b.midX(), b.maxY() }, { b.midX(), b.minY() }, b.width() / 3, b.width() * 0.7, b.height() * 0.5);
    if (!path.elements.empty())
        context.fillPath(path, m_color);
}

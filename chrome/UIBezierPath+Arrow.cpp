/*
 * Builds a closed seven-point arrow outline. It lays the points out along the x axis, then maps
 * them onto the line from start to end with one affine transform made from that line's direction.
 */
#include "chrome/UIBezierPath+Arrow.h"

#include <cmath>

ui::Path UIBezierPathArrow::bezierPathWithArrowFromPoint(ui::Point start, ui::Point end, double tailWidth, double headWidth, double headLength)
{
    // The length is measured in single precision.
    const float dx = static_cast<float>(end.x - start.x);
    const float dy = static_cast<float>(end.y - start.y);
    // For example, start 0,0 and end 3,4 give a length of 5. A zero length returns the empty path.
    const double length = static_cast<double>(std::hypot(dx, dy));
    ui::Path path;
    if (length <= 0)
        return path;
    std::array<ui::Point, 7> points;
    axisAlignedArrowPoints(points, length, tailWidth, headWidth, headLength);
    const ui::AffineTransform transform = transformForStartPoint(start, end, length);
    path.moveTo(transform.apply(points[0]));
    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo(transform.apply(points[i]));
    path.close();
    return path;
}

void UIBezierPathArrow::axisAlignedArrowPoints(std::array<ui::Point, 7>& points, double length, double tailWidth, double headWidth, double headLength)
{
    // A headLength longer than length makes tailLength negative.
    const double tailLength = length - headLength;
    points[0] = { 0, tailWidth / 2 };
    points[1] = { tailLength, tailWidth / 2 };
    points[2] = { tailLength, headWidth / 2 };
    points[3] = { length, 0 };
    points[4] = { tailLength, -headWidth / 2 };
    points[5] = { tailLength, -tailWidth / 2 };
    points[6] = { 0, -tailWidth / 2 };
}

ui::AffineTransform UIBezierPathArrow::transformForStartPoint(ui::Point start, ui::Point end, double length)
{
    // The direction's cosine and sine become the rotation entries, and start becomes the
    // translation. For 0,0 to 3,4 that is cosine 0.6 and sine 0.8.
    const double cosine = (end.x - start.x) / length;
    const double sine = (end.y - start.y) / length;
    return { cosine, sine, -sine, cosine, start.x, start.y };
}

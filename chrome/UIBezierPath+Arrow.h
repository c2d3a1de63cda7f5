#pragma once

// The arrow outline between two points: a tail of one width, then a head of another width and
// length whose tip lies on the end point.
#include "ui/GraphicsContext.h"

#include <array>

struct UIBezierPathArrow {
    // bezierPathWithArrowFromPoint:toPoint:tailWidth:headWidth:headLength: (a closed path;
    // empty when the two points are the same, as such an arrow has no direction).
    static ui::Path bezierPathWithArrowFromPoint(ui::Point start, ui::Point end, double tailWidth, double headWidth, double headLength);
    // axisAlignedArrowPoints:forLength:tailWidth:headWidth:headLength: (x along the arrow from
    // its start, y across it).
    static void axisAlignedArrowPoints(std::array<ui::Point, 7>& points, double length, double tailWidth, double headWidth, double headLength);
    // transformForStartPoint:endPoint:length: (the arrow's axes onto the line from start to end).
    static ui::AffineTransform transformForStartPoint(ui::Point start, ui::Point end, double length);
};

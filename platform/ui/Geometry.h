/*
 * Value types for 2D layout: points, sizes, rectangles given as origin plus size, edge insets and
 * affine transforms, all compared member by member. Rect derives its edges, centre, hit test,
 * overlap test and union from its origin and size, and treats a zero or negative width or height
 * as empty. AffineTransform keeps six coefficients, starts as the identity, and composes with
 * concat in the order "this, then other".
 */
#pragma once

// Points, sizes, rectangles, insets and affine transforms in points, as the layout code uses them.
#include <cmath>
#include <string>

namespace ui {

struct Point {
    double x { 0 };
    double y { 0 };
    bool operator==(const Point&) const = default;
};

struct Size {
    double width { 0 };
    double height { 0 };
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double width, double height)
        : origin { x, y }
        , size { width, height }
    {
    }
    Rect(Point o, Size s)
        : origin(o)
        , size(s)
    {
    }

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    Point center() const { return { midX(), midY() }; }
    // A rect is empty when either side is zero or negative, so Rect(0, 0, 0, 10) is empty;
    // intersects and united both rely on this test.
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
    // Half-open: the min edges are inside and the max edges are outside, so Rect(0, 0, 10, 10)
    // contains (0, 0) but not (10, 5).
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool intersects(const Rect& other) const
    {
        // An empty rect never intersects anything, and the strict comparisons mean rects that only
        // share an edge, such as (0, 0, 10, 10) and (10, 0, 5, 5), do not intersect.
        return !isEmpty() && !other.isEmpty() && minX() < other.maxX() && other.minX() < maxX() && minY() < other.maxY() && other.minY() < maxY();
    }
    Rect united(const Rect& other) const
    {
        // If one side is empty, the other is returned unchanged, even when it is empty as well;
        // otherwise the result is the bounding box.
        if (isEmpty())
            return other;
        if (other.isEmpty())
            return *this;
        double x0 = std::fmin(minX(), other.minX()), y0 = std::fmin(minY(), other.minY());
        double x1 = std::fmax(maxX(), other.maxX()), y1 = std::fmax(maxY(), other.maxY());
        // Example: (0, 0, 10, 10) united with (5, 5, 10, 10) gives x0 = 0, y0 = 0, x1 = 15, y1 =
        // 15, so the result is (0, 0, 15, 15).
        return { x0, y0, x1 - x0, y1 - y0 };
    }
    bool operator==(const Rect&) const = default;
};

struct EdgeInsets {
    double top { 0 };
    double left { 0 };
    double bottom { 0 };
    double right { 0 };
    bool operator==(const EdgeInsets&) const = default;
};

// The 2D affine transform [a b 0; c d 0; tx ty 1], applied to a point as (a x + c y + tx, b x + d y + ty).
struct AffineTransform {
    // The default values form the identity, which identity() and isIdentity both use.
    double a { 1 }, b { 0 }, c { 0 }, d { 1 }, tx { 0 }, ty { 0 };

    static AffineTransform identity() { return {}; }
    // The angle is in radians, as std::cos and std::sin take it; rotation(π/2) maps (1, 0) to
    // about (0, 1).
    static AffineTransform rotation(double angle) { return { std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0 }; }
    static AffineTransform scale(double sx, double sy) { return { sx, 0, 0, sy, 0, 0 }; }
    static AffineTransform translation(double x, double y) { return { 1, 0, 0, 1, x, y }; }

    // This compares exactly, so a transform that is only numerically close to the identity, such
    // as a composition of rotations, does not count.
    bool isIdentity() const { return *this == AffineTransform {}; }
    Point apply(Point p) const { return { a * p.x + c * p.y + tx, b * p.x + d * p.y + ty }; }
    // this, then other
    AffineTransform concat(const AffineTransform& o) const
    {
        // The product of row-vector matrices this × o. Example: translation(5, 0).concat(scale(2,
        // 2)) gives a = d = 2 and tx = 5·2 = 10, so (1, 0) maps to (12, 0), which is (1 + 5)·2.
        return { a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d, tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty };
    }
    bool operator==(const AffineTransform&) const = default;
};

// The platform's text of a size, "{375, 667}".
std::string stringFromSize(Size);

} // namespace ui

#pragma once

// What a view draws with: a platform-neutral 2D context in window points. The desktop backend
// implements it on Cairo and Pango; tests record the calls.
#include "ui/Color.h"
#include "ui/Geometry.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

class Image;

struct Font {
    double size { 17 };
    bool bold { false };
    static Font systemFont(double size) { return { size, false }; }
    static Font boldSystemFont(double size) { return { size, true }; }
    bool operator==(const Font&) const = default;
};

enum class TextAlignment { Left,
    Center,
    Right };

// A path of straight lines and arcs, filled or stroked as a whole.
struct Path {
    struct Element {
        enum class Kind { MoveTo,
            LineTo,
            Arc,
            Close } kind;
        Point point;
        double radius { 0 };
        double startAngle { 0 };
        double endAngle { 0 };
        bool clockwise { true };
    };
    std::vector<Element> elements;

    void moveTo(Point p) { elements.push_back({ Element::Kind::MoveTo, p }); }
    void lineTo(Point p) { elements.push_back({ Element::Kind::LineTo, p }); }
    void addArc(Point center, double radius, double start, double end, bool clockwise) { elements.push_back({ Element::Kind::Arc, center, radius, start, end, clockwise }); }
    void close() { elements.push_back({ Element::Kind::Close, {} }); }
    static Path rect(Rect r)
    {
        Path p;
        p.moveTo(r.origin);
        p.lineTo({ r.maxX(), r.minY() });
        p.lineTo({ r.maxX(), r.maxY() });
        p.lineTo({ r.minX(), r.maxY() });
        p.close();
        return p;
    }
};

class GraphicsContext {
public:
    virtual ~GraphicsContext() = default;

    virtual void save() = 0;
    virtual void restore() = 0;
    // Maps the current coordinates: later drawing is transformed by `transform` first.
    virtual void concatTransform(const AffineTransform&) = 0;
    virtual void clipToRect(Rect) = 0;
    // Everything drawn between begin and end is composited with the given opacity.
    virtual void beginTransparencyLayer(double alpha) = 0;
    virtual void endTransparencyLayer() = 0;

    virtual void fillRect(Rect, const Color&) = 0;
    virtual void fillRoundedRect(Rect, double radius, const Color&) = 0;
    virtual void strokeRoundedRect(Rect, double radius, const Color&, double lineWidth) = 0;
    virtual void fillPath(const Path&, const Color&) = 0;
    virtual void strokePath(const Path&, const Color&, double lineWidth) = 0;
    // Draws text inside the rectangle, vertically centred, one line, cut with an ellipsis when
    // it does not fit.
    virtual void drawText(const std::string&, Rect, const Font&, const Color&, TextAlignment) = 0;
    // Draws the image scaled into the rectangle; with a tint, only its shape in that colour.
    virtual void drawImage(const Image&, Rect, const OptionalColor& tint = std::nullopt) = 0;
};

// Measures text as the backend will draw it. Installed by the backend; without one, an
// estimate (0.6 of the font size per character) is used.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual Size measure(const std::string&, const Font&) = 0;

    static Size measureText(const std::string&, const Font&);
    // The text broken into lines at spaces so that each fits the width where it can (a word
    // wider than the width keeps a line of its own), and the size of those lines: the widest
    // line, no wider than the width, and one line height per line.
    static std::vector<std::string> wrapText(const std::string&, const Font&, double width);
    static Size measureText(const std::string&, const Font&, double wrapWidth);
    static void install(std::shared_ptr<TextMeasurer>);
};

} // namespace ui

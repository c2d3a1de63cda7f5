#pragma once

// The one drawing of the view tree's primitives with Cairo: rectangles, rounded rectangles,
// paths, clips, transparency layers and images, onto a Cairo context the owner provides. The
// image context draws its bitmaps with it, the desktop backend its window; only text differs
// (a plain face here, Pango's layout on the desktop), so the desktop overrides drawText.
// Without a context every call does nothing.
#include "ui/GraphicsContext.h"

#include <vector>

typedef struct _cairo cairo_t;

namespace ui {

enum class FillRule { Winding,
    EvenOdd };

// How later drawing combines with what is there: over it, or only where it is (the result takes
// the new colour and keeps the old alpha).
enum class BlendMode { Normal,
    SourceIn };

// How stroked lines end and join: cut square at their ends, or rounded (the window's strokes).
enum class LineEnds { Butt,
    Round };

class CairoPainter : public GraphicsContext {
public:
    ~CairoPainter() override;
    CairoPainter(const CairoPainter&) = delete;
    CairoPainter& operator=(const CairoPainter&) = delete;

    cairo_t* cairo() const { return m_cr; }

    void fillPath(const Path&, const Color&, FillRule);
    void setBlendMode(BlendMode);
    // Clips to a rectangle with rounded corners (a view's corner radius with clipsToBounds).
    void clipToRoundedRect(Rect, double radius);

    // ^GraphicsContext
    void save() override;
    void restore() override;
    void concatTransform(const AffineTransform&) override;
    void clipToRect(Rect) override;
    void beginTransparencyLayer(double alpha) override;
    void endTransparencyLayer() override;
    void fillRect(Rect, const Color&) override;
    void fillRoundedRect(Rect, double radius, const Color&) override;
    void strokeRoundedRect(Rect, double radius, const Color&, double lineWidth) override;
    void fillPath(const Path& path, const Color& color) override { fillPath(path, color, FillRule::Winding); }
    void strokePath(const Path&, const Color&, double lineWidth) override;
    // One line in a plain face (no shaping), centred on the rectangle's middle line.
    void drawText(const std::string&, Rect, const Font&, const Color&, TextAlignment) override;
    void drawImage(const Image&, Rect, const OptionalColor& tint = std::nullopt) override;

protected:
    // Draws into `cr` (not owned, may be null); transparency layers still open when the painter
    // goes are ended, so no group is left on the context.
    CairoPainter(cairo_t* cr, LineEnds);
    void setCairo(cairo_t* cr) { m_cr = cr; }
    void setColor(const Color&);
    // Ends the transparency layers a view left open.
    void endOpenLayers();

private:
    void addPath(const Path&);
    void addRoundedRect(Rect, double radius);

    cairo_t* m_cr;
    LineEnds m_lineEnds;
    std::vector<double> m_layerAlphas;
};

} // namespace ui

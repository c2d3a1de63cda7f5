#pragma once

// The view tree's drawing context on a Cairo context: rectangles, paths and images go to Cairo,
// text is laid out by Pango with the same fonts the text measurer uses.
#include "ui/GraphicsContext.h"

#include <cairo.h>
#include <pango/pangocairo.h>

namespace gtkbackend {

class CairoGraphicsContext final : public ui::GraphicsContext {
public:
    // Draws into `cr` (not owned); the caller's state is left as it was on destruction.
    explicit CairoGraphicsContext(cairo_t* cr);
    ~CairoGraphicsContext() override;
    CairoGraphicsContext(const CairoGraphicsContext&) = delete;
    CairoGraphicsContext& operator=(const CairoGraphicsContext&) = delete;

    cairo_t* cairo() const { return m_cr; }

    void save() override;
    void restore() override;
    void concatTransform(const ui::AffineTransform&) override;
    void clipToRect(ui::Rect) override;
    // Clips to a rectangle with rounded corners (a view's corner radius with clipsToBounds).
    void clipToRoundedRect(ui::Rect, double radius);
    void beginTransparencyLayer(double alpha) override;
    void endTransparencyLayer() override;

    void fillRect(ui::Rect, const ui::Color&) override;
    void fillRoundedRect(ui::Rect, double radius, const ui::Color&) override;
    void strokeRoundedRect(ui::Rect, double radius, const ui::Color&, double lineWidth) override;
    void fillPath(const ui::Path&, const ui::Color&) override;
    void strokePath(const ui::Path&, const ui::Color&, double lineWidth) override;
    void drawText(const std::string&, ui::Rect, const ui::Font&, const ui::Color&, ui::TextAlignment) override;
    void drawImage(const ui::Image&, ui::Rect, const ui::OptionalColor& tint = std::nullopt) override;

private:
    void setColor(const ui::Color&);
    void addRoundedRect(ui::Rect, double radius);
    void addPath(const ui::Path&);

    cairo_t* m_cr;
    PangoLayout* m_layout { nullptr };
    std::vector<double> m_layerAlphas;
};

} // namespace gtkbackend

#pragma once

// The view tree's drawing context on a Cairo context: the shared Cairo painter draws
// rectangles, paths and images (as in the platform's image context), and text is laid out by
// Pango with the same fonts the text measurer uses.
#include "gtk/GObjectHandles.h"
#include "ui/CairoPainter.h"

#include <cairo.h>
#include <pango/pangocairo.h>

namespace gtkbackend {

class CairoGraphicsContext final : public ui::CairoPainter {
public:
    // Draws into `cr` (not owned); the caller's state is left as it was on destruction.
    explicit CairoGraphicsContext(cairo_t* cr);
    ~CairoGraphicsContext() override;

    // Lays the text out with Pango, ellipsized at the rectangle's width.
    void drawText(const std::string&, ui::Rect, const ui::Font&, const ui::Color&, ui::TextAlignment) override;

private:
    GRefPtr<PangoLayout> m_layout;
};

} // namespace gtkbackend

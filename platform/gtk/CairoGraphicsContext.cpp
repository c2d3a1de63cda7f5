/*
 * Draws text for the view tree on a borrowed Cairo context through a single Pango layout that is
 * reused across calls. The constructor saves the Cairo state and the destructor restores it after
 * ending any layers still open, so the caller gets its context back as it was.
 */
#include "gtk/CairoGraphicsContext.h"

#include "gtk/PangoTextMeasurer.h"

namespace gtkbackend {

CairoGraphicsContext::CairoGraphicsContext(cairo_t* cr)
    : CairoPainter(cr, ui::LineEnds::Round)
{
    // Paired with the cairo_restore in the destructor.
    cairo_save(cr);
}

CairoGraphicsContext::~CairoGraphicsContext()
{
    // Open layers are ended first, so the restore that follows matches the constructor's save.
    endOpenLayers();
    cairo_restore(cairo());
}

void CairoGraphicsContext::drawText(const std::string& text, ui::Rect rect, const ui::Font& font, const ui::Color& color, ui::TextAlignment alignment)
{
    if (text.empty() || rect.width() <= 0)
        return;
    if (!m_layout)
        m_layout = adoptGRef(pango_cairo_create_layout(cairo()));
    else
        pango_cairo_update_layout(cairo(), m_layout);
    PangoTextMeasurer::prepareLayout(m_layout, text, font);
    pango_layout_set_width(m_layout, static_cast<int>(rect.width() * PANGO_SCALE));
    pango_layout_set_ellipsize(m_layout, PANGO_ELLIPSIZE_END);
    switch (alignment) {
    case ui::TextAlignment::Left:
        pango_layout_set_alignment(m_layout, PANGO_ALIGN_LEFT);
        break;
    case ui::TextAlignment::Center:
        pango_layout_set_alignment(m_layout, PANGO_ALIGN_CENTER);
        break;
    case ui::TextAlignment::Right:
        pango_layout_set_alignment(m_layout, PANGO_ALIGN_RIGHT);
        break;
    }
    PangoRectangle logical;
    pango_layout_get_extents(m_layout, nullptr, &logical);
    // Pango extents are in Pango units: a logical height of 15360 with PANGO_SCALE 1024 is 15, so
    // the text's top is placed 7.5 above the rectangle's middle, centring it vertically.
    double height = static_cast<double>(logical.height) / PANGO_SCALE;
    setColor(color);
    cairo_move_to(cairo(), rect.x(), rect.midY() - height / 2);
    pango_cairo_show_layout(cairo(), m_layout);
    // Clears the path and current point left by the move, so the next drawing starts from nothing.
    cairo_new_path(cairo());
}

} // namespace gtkbackend

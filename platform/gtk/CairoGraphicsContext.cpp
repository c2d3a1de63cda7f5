#include "gtk/CairoGraphicsContext.h"

#include "gtk/PangoTextMeasurer.h"
#include "ui/Image.h"

#include <cmath>

namespace gtkbackend {

CairoGraphicsContext::CairoGraphicsContext(cairo_t* cr)
    : m_cr(cr)
{
    cairo_save(m_cr);
}

CairoGraphicsContext::~CairoGraphicsContext()
{
    // A view that forgot to end its layers must not leave groups on the caller's context.
    while (!m_layerAlphas.empty())
        endTransparencyLayer();
    if (m_layout)
        g_object_unref(m_layout);
    cairo_restore(m_cr);
}

void CairoGraphicsContext::save() { cairo_save(m_cr); }

void CairoGraphicsContext::restore() { cairo_restore(m_cr); }

void CairoGraphicsContext::concatTransform(const ui::AffineTransform& t)
{
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(m_cr, &matrix);
}

void CairoGraphicsContext::clipToRect(ui::Rect rect)
{
    cairo_rectangle(m_cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(m_cr);
}

void CairoGraphicsContext::clipToRoundedRect(ui::Rect rect, double radius)
{
    addRoundedRect(rect, radius);
    cairo_clip(m_cr);
}

void CairoGraphicsContext::beginTransparencyLayer(double alpha)
{
    m_layerAlphas.push_back(alpha);
    cairo_push_group(m_cr);
}

void CairoGraphicsContext::endTransparencyLayer()
{
    if (m_layerAlphas.empty())
        return;
    double alpha = m_layerAlphas.back();
    m_layerAlphas.pop_back();
    cairo_pop_group_to_source(m_cr);
    cairo_paint_with_alpha(m_cr, alpha);
}

void CairoGraphicsContext::setColor(const ui::Color& color)
{
    cairo_set_source_rgba(m_cr, color.red, color.green, color.blue, color.alpha);
}

void CairoGraphicsContext::fillRect(ui::Rect rect, const ui::Color& color)
{
    setColor(color);
    cairo_rectangle(m_cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_fill(m_cr);
}

void CairoGraphicsContext::addRoundedRect(ui::Rect rect, double radius)
{
    radius = std::fmax(0, std::fmin(radius, std::fmin(rect.width(), rect.height()) / 2));
    if (radius <= 0) {
        cairo_rectangle(m_cr, rect.x(), rect.y(), rect.width(), rect.height());
        return;
    }
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, rect.maxX() - radius, rect.minY() + radius, radius, -M_PI / 2, 0);
    cairo_arc(m_cr, rect.maxX() - radius, rect.maxY() - radius, radius, 0, M_PI / 2);
    cairo_arc(m_cr, rect.minX() + radius, rect.maxY() - radius, radius, M_PI / 2, M_PI);
    cairo_arc(m_cr, rect.minX() + radius, rect.minY() + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(m_cr);
}

void CairoGraphicsContext::fillRoundedRect(ui::Rect rect, double radius, const ui::Color& color)
{
    setColor(color);
    addRoundedRect(rect, radius);
    cairo_fill(m_cr);
}

void CairoGraphicsContext::strokeRoundedRect(ui::Rect rect, double radius, const ui::Color& color, double lineWidth)
{
    setColor(color);
    addRoundedRect(rect, radius);
    cairo_set_line_width(m_cr, lineWidth);
    cairo_stroke(m_cr);
}

void CairoGraphicsContext::addPath(const ui::Path& path)
{
    cairo_new_path(m_cr);
    for (auto& element : path.elements) {
        switch (element.kind) {
        case ui::Path::Element::Kind::MoveTo:
            cairo_move_to(m_cr, element.point.x, element.point.y);
            break;
        case ui::Path::Element::Kind::LineTo:
            cairo_line_to(m_cr, element.point.x, element.point.y);
            break;
        case ui::Path::Element::Kind::Arc:
            // y grows downwards, so growing angles turn clockwise on screen, as Cairo's arcs do.
            if (element.clockwise)
                cairo_arc(m_cr, element.point.x, element.point.y, element.radius, element.startAngle, element.endAngle);
            else
                cairo_arc_negative(m_cr, element.point.x, element.point.y, element.radius, element.startAngle, element.endAngle);
            break;
        case ui::Path::Element::Kind::Close:
            cairo_close_path(m_cr);
            break;
        }
    }
}

void CairoGraphicsContext::fillPath(const ui::Path& path, const ui::Color& color)
{
    setColor(color);
    addPath(path);
    cairo_fill(m_cr);
}

void CairoGraphicsContext::strokePath(const ui::Path& path, const ui::Color& color, double lineWidth)
{
    setColor(color);
    addPath(path);
    cairo_set_line_width(m_cr, lineWidth);
    cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(m_cr);
}

void CairoGraphicsContext::drawText(const std::string& text, ui::Rect rect, const ui::Font& font, const ui::Color& color, ui::TextAlignment alignment)
{
    if (text.empty() || rect.width() <= 0)
        return;
    if (!m_layout)
        m_layout = pango_cairo_create_layout(m_cr);
    else
        pango_cairo_update_layout(m_cr, m_layout);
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
    double height = static_cast<double>(logical.height) / PANGO_SCALE;
    setColor(color);
    cairo_move_to(m_cr, rect.x(), rect.midY() - height / 2);
    pango_cairo_show_layout(m_cr, m_layout);
    cairo_new_path(m_cr);
}

void CairoGraphicsContext::drawImage(const ui::Image& image, ui::Rect rect, const ui::OptionalColor& tint)
{
    if (image.pixelWidth() <= 0 || image.pixelHeight() <= 0 || rect.isEmpty())
        return;
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, image.pixelWidth());
    if (stride != image.pixelWidth() * 4)
        return;
    // The surface only borrows the pixels; Cairo reads them and never writes through a source.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels().data()));
    cairo_surface_t* surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, image.pixelWidth(), image.pixelHeight(), stride);
    cairo_save(m_cr);
    cairo_rectangle(m_cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(m_cr);
    cairo_translate(m_cr, rect.x(), rect.y());
    cairo_scale(m_cr, rect.width() / image.pixelWidth(), rect.height() / image.pixelHeight());
    // Padding keeps the edge pixels whole when the image is scaled up.
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    if (tint) {
        // Only the image's shape counts: its alpha masks the tint colour.
        setColor(*tint);
        cairo_mask(m_cr, pattern);
    } else {
        cairo_set_source(m_cr, pattern);
        cairo_paint(m_cr);
    }
    cairo_pattern_destroy(pattern);
    cairo_restore(m_cr);
    cairo_surface_destroy(surface);
}

} // namespace gtkbackend

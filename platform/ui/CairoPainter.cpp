/*
 * Draws the GraphicsContext primitives onto a borrowed Cairo context, and most public calls return
 * at once when that context is null. Rounded shapes are built by addRoundedRect and paths by
 * addPath; each builds Cairo's current path, which the caller then fills, strokes or clips.
 * Transparency layers are Cairo groups whose alphas wait on a stack until their end paints them,
 * and the destructor ends any layer still open.
 */
#include "ui/CairoPainter.h"

#include "ui/CairoHandle.h"
#include "ui/Image.h"

#include <cairo.h>

#include <cmath>

namespace ui {

CairoPainter::CairoPainter(cairo_t* cr, LineEnds lineEnds)
    : m_cr(cr)
    , m_lineEnds(lineEnds)
{
}

CairoPainter::~CairoPainter()
{
    // Pops every group this painter pushed and still holds, painting each with its own alpha.
    endOpenLayers();
}

void CairoPainter::endOpenLayers()
{
    // A view that forgot to end its layers must not leave groups on the context.
    while (m_cr && !m_layerAlphas.empty())
        endTransparencyLayer();
}

void CairoPainter::save()
{
    if (m_cr)
        cairo_save(m_cr);
}

void CairoPainter::restore()
{
    if (m_cr)
        cairo_restore(m_cr);
}

void CairoPainter::concatTransform(const AffineTransform& t)
{
    if (!m_cr)
        return;
    cairo_matrix_t matrix;
    // Cairo's order xx, yx, xy, yy, x0, y0 matches a, b, c, d, tx, ty, so a point maps to (a x + c
    // y + tx, b x + d y + ty).
    cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(m_cr, &matrix);
}

void CairoPainter::clipToRect(Rect rect)
{
    if (!m_cr)
        return;
    cairo_rectangle(m_cr, rect.x(), rect.y(), rect.width(), rect.height());
    // The clip intersects any clip already set and lasts until the restore that matches an earlier
    // save.
    cairo_clip(m_cr);
}

void CairoPainter::beginTransparencyLayer(double alpha)
{
    if (!m_cr)
        return;
    // The alpha waits on the stack because Cairo's group carries none; the matching end reads it
    // back.
    m_layerAlphas.push_back(alpha);
    cairo_push_group(m_cr);
}

void CairoPainter::endTransparencyLayer()
{
    // An end without a begin is ignored, so the stack and Cairo's groups stay in step.
    if (!m_cr || m_layerAlphas.empty())
        return;
    const double alpha = m_layerAlphas.back();
    m_layerAlphas.pop_back();
    cairo_pop_group_to_source(m_cr);
    // The whole group is composited once at that alpha, so overlapping drawing inside it does not
    // stack its transparency.
    cairo_paint_with_alpha(m_cr, alpha);
}

void CairoPainter::setColor(const Color& color)
{
    // Callers check the context first; this sets the source for the next fill, stroke, paint or
    // mask.
    cairo_set_source_rgba(m_cr, color.red, color.green, color.blue, color.alpha);
}

void CairoPainter::addPath(const Path& path)
{
    // Starts a fresh path so nothing left from earlier drawing joins this one.
    cairo_new_path(m_cr);
    for (const auto& element : path.elements) {
        switch (element.kind) {
        case Path::Element::Kind::MoveTo:
            cairo_move_to(m_cr, element.point.x, element.point.y);
            break;
        case Path::Element::Kind::LineTo:
            cairo_line_to(m_cr, element.point.x, element.point.y);
            break;
        case Path::Element::Kind::Arc:
            // Clockwise uses cairo_arc, whose angles grow toward positive y; otherwise
            // cairo_arc_negative sweeps the other way.
            if (element.clockwise)
                cairo_arc(m_cr, element.point.x, element.point.y, element.radius, element.startAngle, element.endAngle);
            else
                cairo_arc_negative(m_cr, element.point.x, element.point.y, element.radius, element.startAngle, element.endAngle);
            break;
        case Path::Element::Kind::Close:
            cairo_close_path(m_cr);
            break;
        }
    }
}

void CairoPainter::addRoundedRect(Rect rect, double radius)
{
    // The radius is clamped to 0 through half the shorter side: 30 on a 40 x 20 rectangle becomes
    // 10, and a negative radius becomes 0.
    radius = std::fmax(0, std::fmin(radius, std::fmin(rect.width(), rect.height()) / 2));
    // With no radius left the shape is a plain rectangle.
    if (radius <= 0) {
        cairo_rectangle(m_cr, rect.x(), rect.y(), rect.width(), rect.height());
        return;
    }
    // A new sub-path keeps the first arc from being joined by a line to an earlier point; the arcs
    // run top-right, bottom-right, bottom-left, top-left, and each straight side is the line Cairo
    // draws to the next arc's start.
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, rect.maxX() - radius, rect.minY() + radius, radius, -M_PI / 2, 0);
    cairo_arc(m_cr, rect.maxX() - radius, rect.maxY() - radius, radius, 0, M_PI / 2);
    cairo_arc(m_cr, rect.minX() + radius, rect.maxY() - radius, radius, M_PI / 2, M_PI);
    cairo_arc(m_cr, rect.minX() + radius, rect.minY() + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(m_cr);
}

void CairoPainter::clipToRoundedRect(Rect rect, double radius)
{
    if (!m_cr)
        return;
    addRoundedRect(rect, radius);
    cairo_clip(m_cr);
}

void CairoPainter::setBlendMode(BlendMode mode)
{
    // Every mode but SourceIn maps to Cairo's OVER.
    if (m_cr)
        cairo_set_operator(m_cr, mode == BlendMode::SourceIn ? CAIRO_OPERATOR_IN : CAIRO_OPERATOR_OVER);
}

void CairoPainter::fillRect(Rect rect, const Color& color)
{
    if (!m_cr)
        return;
    setColor(color);
    cairo_rectangle(m_cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_fill(m_cr);
}

void CairoPainter::fillRoundedRect(Rect rect, double radius, const Color& color)
{
    if (!m_cr)
        return;
    setColor(color);
    addRoundedRect(rect, radius);
    cairo_fill(m_cr);
}

void CairoPainter::strokeRoundedRect(Rect rect, double radius, const Color& color, double lineWidth)
{
    if (!m_cr)
        return;
    setColor(color);
    addRoundedRect(rect, radius);
    cairo_set_line_width(m_cr, lineWidth);
    cairo_stroke(m_cr);
}

void CairoPainter::fillPath(const Path& path, const Color& color, FillRule rule)
{
    if (!m_cr)
        return;
    setColor(color);
    addPath(path);
    cairo_set_fill_rule(m_cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(m_cr);
    // The rule goes back to winding after the fill so later fills and clips on the same context
    // are not even-odd.
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
}

void CairoPainter::strokePath(const Path& path, const Color& color, double lineWidth)
{
    if (!m_cr)
        return;
    setColor(color);
    addPath(path);
    cairo_set_line_width(m_cr, lineWidth);
    // Only a Round painter sets caps and joins; a Butt painter leaves whatever the context already
    // has.
    if (m_lineEnds == LineEnds::Round) {
        cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND);
    }
    cairo_stroke(m_cr);
}

void CairoPainter::drawText(const std::string& text, Rect rect, const Font& font, const Color& color, TextAlignment alignment)
{
    // Empty text or a rectangle with no width draws nothing.
    if (!m_cr || text.empty() || rect.width() <= 0)
        return;
    // The save and restore keep the clip, font and colour to this call.
    cairo_save(m_cr);
    cairo_rectangle(m_cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(m_cr);
    cairo_select_font_face(m_cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(m_cr, font.size);
    cairo_text_extents_t extents;
    cairo_text_extents(m_cr, text.c_str(), &extents);
    // Placement uses the advance width: left starts at minX, centre at midX less half the advance,
    // right at maxX less all of it.
    double x = rect.x();
    if (alignment == TextAlignment::Center)
        x = rect.midX() - extents.x_advance / 2;
    else if (alignment == TextAlignment::Right)
        x = rect.maxX() - extents.x_advance;
    setColor(color);
    // The baseline goes where the ink box is centred on midY: with y_bearing -11 and height 11 it
    // lies at midY + 5.5.
    cairo_move_to(m_cr, x, rect.midY() - extents.y_bearing - extents.height / 2);
    cairo_show_text(m_cr, text.c_str());
    cairo_restore(m_cr);
}

void CairoPainter::drawImage(const Image& image, Rect rect, const OptionalColor& tint)
{
    if (!m_cr || image.pixelWidth() <= 0 || image.pixelHeight() <= 0 || rect.isEmpty())
        return;
    // The borrowed pixels are read as unpadded rows of four bytes, so a width for which Cairo
    // wants a different stride draws nothing.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, image.pixelWidth());
    if (stride != image.pixelWidth() * 4)
        return;
    // The surface only borrows the pixels; a source is never written through.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels().data()));
    CairoPtr<cairo_surface_t> surface(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, image.pixelWidth(), image.pixelHeight(), stride));
    cairo_save(m_cr);
    cairo_rectangle(m_cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(m_cr);
    cairo_translate(m_cr, rect.x(), rect.y());
    // Translate then scale map the pixel grid onto the rectangle: a 100 x 50 image in a 200 x 100
    // rectangle is drawn at twice its size.
    cairo_scale(m_cr, rect.width() / image.pixelWidth(), rect.height() / image.pixelHeight());
    CairoPtr<cairo_pattern_t> pattern(cairo_pattern_create_for_surface(surface.get()));
    // PAD repeats the edge pixels past the image so filtered edges do not fade into transparency.
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    // Pixel for pixel when the sizes match, so copies stay exact.
    cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_GOOD);
    // With a tint, the image's alpha masks a flat tint colour, keeping the shape and dropping the
    // image's own colours.
    if (tint) {
        setColor(*tint);
        cairo_mask(m_cr, pattern.get());
    } else {
        cairo_set_source(m_cr, pattern.get());
        cairo_paint(m_cr);
    }
    cairo_restore(m_cr);
}

} // namespace ui

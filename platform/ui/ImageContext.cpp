#include "ui/ImageContext.h"

#include "ui/Image.h"
#include "ui/View.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ui {

ImageContext::ImageContext(Size size, bool opaque, double scale)
    : m_size(size)
    , m_scale(scale > 0 ? scale : 1)
{
    if (!(size.width > 0) || !(size.height > 0))
        return;
    const double pixelWidth = std::ceil(size.width * m_scale - 1e-9);
    const double pixelHeight = std::ceil(size.height * m_scale - 1e-9);
    if (pixelWidth > 32767 || pixelHeight > 32767)
        return;
    m_pixelWidth = static_cast<int>(pixelWidth);
    m_pixelHeight = static_cast<int>(pixelHeight);
    m_surface = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, m_pixelWidth, m_pixelHeight);
    if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
        return;
    }
    m_cr = cairo_create(m_surface);
    cairo_scale(m_cr, m_scale, m_scale);
}

ImageContext::~ImageContext()
{
    if (m_cr)
        cairo_destroy(m_cr);
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

void ImageContext::setBlendMode(BlendMode mode)
{
    if (m_cr)
        cairo_set_operator(m_cr, mode == BlendMode::SourceIn ? CAIRO_OPERATOR_IN : CAIRO_OPERATOR_OVER);
}

std::shared_ptr<Image> ImageContext::image() const
{
    if (!m_surface)
        return nullptr;
    cairo_surface_flush(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    const bool opaque = cairo_image_surface_get_format(m_surface) == CAIRO_FORMAT_RGB24;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(m_pixelWidth) * static_cast<std::size_t>(m_pixelHeight));
    for (int y = 0; y < m_pixelHeight; ++y) {
        std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_pixelWidth);
        std::memcpy(row, data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride), static_cast<std::size_t>(m_pixelWidth) * 4);
        if (opaque) {
            for (int x = 0; x < m_pixelWidth; ++x)
                row[x] |= 0xff000000u;
        }
    }
    return std::make_shared<Image>(m_pixelWidth, m_pixelHeight, m_scale, std::move(pixels));
}

void ImageContext::renderView(const View& view)
{
    if (!m_cr)
        return;
    // The view's own bounds at the origin, as its layer draws itself: its place in its
    // superview does not count.
    save();
    concatTransform(AffineTransform::translation(view.bounds().width() / 2 - view.center().x, view.bounds().height() / 2 - view.center().y));
    view.drawHierarchy(*this);
    restore();
}

void ImageContext::save()
{
    if (m_cr)
        cairo_save(m_cr);
}

void ImageContext::restore()
{
    if (m_cr)
        cairo_restore(m_cr);
}

void ImageContext::concatTransform(const AffineTransform& t)
{
    if (!m_cr)
        return;
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(m_cr, &matrix);
}

void ImageContext::clipToRect(Rect rect)
{
    if (!m_cr)
        return;
    cairo_rectangle(m_cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(m_cr);
}

void ImageContext::beginTransparencyLayer(double alpha)
{
    if (!m_cr)
        return;
    m_layerAlphas.push_back(alpha);
    cairo_push_group(m_cr);
}

void ImageContext::endTransparencyLayer()
{
    if (!m_cr || m_layerAlphas.empty())
        return;
    const double alpha = m_layerAlphas.back();
    m_layerAlphas.pop_back();
    cairo_pop_group_to_source(m_cr);
    cairo_paint_with_alpha(m_cr, alpha);
}

void ImageContext::setColor(const Color& color)
{
    cairo_set_source_rgba(m_cr, color.red, color.green, color.blue, color.alpha);
}

void ImageContext::addPath(const Path& path)
{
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

void ImageContext::addRoundedRect(Rect rect, double radius)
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

void ImageContext::fillRect(Rect rect, const Color& color)
{
    if (!m_cr)
        return;
    setColor(color);
    cairo_rectangle(m_cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_fill(m_cr);
}

void ImageContext::fillRoundedRect(Rect rect, double radius, const Color& color)
{
    if (!m_cr)
        return;
    setColor(color);
    addRoundedRect(rect, radius);
    cairo_fill(m_cr);
}

void ImageContext::strokeRoundedRect(Rect rect, double radius, const Color& color, double lineWidth)
{
    if (!m_cr)
        return;
    setColor(color);
    addRoundedRect(rect, radius);
    cairo_set_line_width(m_cr, lineWidth);
    cairo_stroke(m_cr);
}

void ImageContext::fillPath(const Path& path, const Color& color, FillRule rule)
{
    if (!m_cr)
        return;
    setColor(color);
    addPath(path);
    cairo_set_fill_rule(m_cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(m_cr);
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
}

void ImageContext::strokePath(const Path& path, const Color& color, double lineWidth)
{
    if (!m_cr)
        return;
    setColor(color);
    addPath(path);
    cairo_set_line_width(m_cr, lineWidth);
    cairo_stroke(m_cr);
}

void ImageContext::drawText(const std::string& text, Rect rect, const Font& font, const Color& color, TextAlignment alignment)
{
    if (!m_cr || text.empty() || rect.width() <= 0)
        return;
    cairo_save(m_cr);
    cairo_rectangle(m_cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(m_cr);
    cairo_select_font_face(m_cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(m_cr, font.size);
    cairo_text_extents_t extents;
    cairo_text_extents(m_cr, text.c_str(), &extents);
    double x = rect.x();
    if (alignment == TextAlignment::Center)
        x = rect.midX() - extents.x_advance / 2;
    else if (alignment == TextAlignment::Right)
        x = rect.maxX() - extents.x_advance;
    setColor(color);
    cairo_move_to(m_cr, x, rect.midY() - extents.y_bearing - extents.height / 2);
    cairo_show_text(m_cr, text.c_str());
    cairo_restore(m_cr);
}

void ImageContext::drawImage(const Image& image, Rect rect, const OptionalColor& tint)
{
    if (!m_cr || image.pixelWidth() <= 0 || image.pixelHeight() <= 0 || rect.isEmpty())
        return;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, image.pixelWidth());
    if (stride != image.pixelWidth() * 4)
        return;
    // The surface only borrows the pixels; a source is never written through.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels().data()));
    cairo_surface_t* surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, image.pixelWidth(), image.pixelHeight(), stride);
    cairo_save(m_cr);
    cairo_rectangle(m_cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(m_cr);
    cairo_translate(m_cr, rect.x(), rect.y());
    cairo_scale(m_cr, rect.width() / image.pixelWidth(), rect.height() / image.pixelHeight());
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    // Pixel for pixel when the sizes match, so copies stay exact.
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    if (tint) {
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

long boxConvolveARGB8888(const std::uint8_t* source, std::uint8_t* destination, int width, int height, std::size_t rowBytes, int kernelSide)
{
    if (kernelSide <= 0 || kernelSide % 2 == 0)
        return kBoxConvolveInvalidKernelSize;
    if (!source || !destination || width <= 0 || height <= 0 || rowBytes < static_cast<std::size_t>(width) * 4)
        return kBoxConvolveInvalidSize;
    const int radius = kernelSide / 2;
    const std::uint32_t area = static_cast<std::uint32_t>(kernelSide) * static_cast<std::uint32_t>(kernelSide);
    // Two passes of running sums, rows then columns, each extending the nearest edge pixel.
    std::vector<std::uint32_t> horizontal(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = source + static_cast<std::size_t>(y) * rowBytes;
        std::uint32_t* out = horizontal.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
        for (int c = 0; c < 4; ++c) {
            auto at = [&](int x) -> std::uint32_t { return row[static_cast<std::size_t>(std::clamp(x, 0, width - 1)) * 4 + static_cast<std::size_t>(c)]; };
            std::uint32_t sum = 0;
            for (int k = -radius; k <= radius; ++k)
                sum += at(k);
            for (int x = 0; x < width; ++x) {
                out[static_cast<std::size_t>(x) * 4 + static_cast<std::size_t>(c)] = sum;
                sum += at(x + radius + 1);
                sum -= at(x - radius);
            }
        }
    }
    for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 4; ++c) {
            auto at = [&](int y) -> std::uint32_t {
                return horizontal[(static_cast<std::size_t>(std::clamp(y, 0, height - 1)) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4 + static_cast<std::size_t>(c)];
            };
            std::uint32_t sum = 0;
            for (int k = -radius; k <= radius; ++k)
                sum += at(k);
            for (int y = 0; y < height; ++y) {
                destination[static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) * 4 + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((sum + area / 2) / area);
                sum += at(y + radius + 1);
                sum -= at(y - radius);
            }
        }
    }
    return 0;
}

} // namespace ui

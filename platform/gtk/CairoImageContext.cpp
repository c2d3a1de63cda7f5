/*
 * Renders into an offscreen Cairo image surface and turns its pixels into a ui::Image. The
 * constructor sizes the surface in device pixels and scales the context so drawing stays in
 * points; makeImage copies the rows out; the destructor frees the graphics context before the
 * cairo_t and the surface it draws into.
 */
#include "gtk/CairoImageContext.h"

#include "ui/Image.h"

#include <cmath>
#include <cstring>

namespace gtkbackend {

CairoImageContext::CairoImageContext(ui::Size size, bool opaque, double scale)
    : m_scale(scale)
{
    // The small epsilon keeps floating error from adding a pixel: a product that should be 22 but
    // comes out a hair above it gives 22, not 23.
    int width = static_cast<int>(std::ceil(size.width * scale - 1e-9));
    int height = static_cast<int>(std::ceil(size.height * scale - 1e-9));
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    m_cr = cairo_create(m_surface);
    // Opaque images start black at full alpha; otherwise the new surface is fully transparent.
    if (opaque) {
        cairo_set_source_rgb(m_cr, 0, 0, 0);
        cairo_paint(m_cr);
    }
    // From here on drawing is in points: a 20-point line at scale 2 covers 40 pixels.
    cairo_scale(m_cr, scale, scale);
    m_context = std::make_unique<CairoGraphicsContext>(m_cr);
}

CairoImageContext::~CairoImageContext()
{
    // The graphics context restores m_cr in its destructor, so it must go before m_cr is
    // destroyed.
    m_context.reset();
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
}

std::unique_ptr<ui::ImageContext> CairoImageContext::make(ui::Size size, bool opaque, double scale)
{
    return std::make_unique<CairoImageContext>(size, opaque, scale);
}

void CairoImageContext::setBlendMode(ui::BlendMode mode)
{
    // IN keeps the destination's alpha and takes the source's colour: a fill after drawing an
    // image recolours exactly the image's shape.
    cairo_set_operator(m_cr, mode == ui::BlendMode::SourceIn ? CAIRO_OPERATOR_IN : CAIRO_OPERATOR_OVER);
}

std::shared_ptr<ui::Image> CairoImageContext::makeImage()
{
    // Makes Cairo finish any pending drawing before the raw bytes are read.
    cairo_surface_flush(m_surface);
    int width = cairo_image_surface_get_width(m_surface);
    int height = cairo_image_surface_get_height(m_surface);
    int stride = cairo_image_surface_get_stride(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
    // Rows are copied one by one because the stride may exceed width times 4; each pixel is one
    // premultiplied ARGB32 word in native byte order.
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + static_cast<size_t>(y) * width, data + static_cast<size_t>(y) * stride, static_cast<size_t>(width) * 4);
    return std::make_shared<ui::Image>(width, height, m_scale, std::move(pixels));
}

} // namespace gtkbackend

/*
 * Backs an off-screen Cairo image surface with a context scaled from points to pixels, and copies
 * its pixels out into an Image. The constructor either sets up the surface and the painter's Cairo
 * context or leaves both empty, so every later call finds no context and does nothing. image()
 * reads the surface at any time, and renderView draws a view tree into it. The box blur below
 * works only on buffers its caller passes and shares no state with the context.
 */
#include "ui/ImageContext.h"

#include "ui/Image.h"
#include "ui/View.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ui {

ImageContext::ImageContext(Size size, bool opaque, double scale)
    : CairoPainter(nullptr, LineEnds::Butt)
    , m_size(size)
    , m_scale(scale > 0 ? scale : 1)
{
    if (!(size.width > 0) || !(size.height > 0))
        return;
    // The tiny epsilon keeps a product that should be whole, but comes out a hair above it, from
    // gaining a pixel: 30.0000000001 gives 30, not 31, while a real 30.4 still gives 31.
    const double pixelWidth = std::ceil(size.width * m_scale - 1e-9);
    const double pixelHeight = std::ceil(size.height * m_scale - 1e-9);
    // Sides above 32767 pixels are refused here, before Cairo is asked for the surface, and the
    // context stays invalid.
    if (pixelWidth > 32767 || pixelHeight > 32767)
        return;
    m_pixelWidth = static_cast<int>(pixelWidth);
    m_pixelHeight = static_cast<int>(pixelHeight);
    // RGB24 leaves the top byte of each pixel unused, which is why image() sets it itself.
    m_surface.reset(cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, m_pixelWidth, m_pixelHeight));
    // A surface that failed is dropped so that isValid() is false and image() gives null.
    if (cairo_surface_status(m_surface.get()) != CAIRO_STATUS_SUCCESS) {
        m_surface.reset();
        return;
    }
    m_context.reset(cairo_create(m_surface.get()));
    setCairo(m_context.get());
    // Scaling once here lets all later drawing be given in points.
    cairo_scale(cairo(), m_scale, m_scale);
}

ImageContext::~ImageContext()
{
    // The bitmap goes as it is, open layers and all (the context before its surface).
    setCairo(nullptr);
}

std::shared_ptr<Image> ImageContext::image() const
{
    if (!m_surface)
        return nullptr;
    // Pending drawing must reach the surface's memory before its bytes are read.
    cairo_surface_flush(m_surface.get());
    const unsigned char* data = cairo_image_surface_get_data(m_surface.get());
    const int stride = cairo_image_surface_get_stride(m_surface.get());
    const bool opaque = cairo_image_surface_get_format(m_surface.get()) == CAIRO_FORMAT_RGB24;
    // Rows are copied one by one because the surface's stride may be wider than width times four
    // bytes, while Image takes tightly packed rows.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(m_pixelWidth) * static_cast<std::size_t>(m_pixelHeight));
    for (int y = 0; y < m_pixelHeight; ++y) {
        std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_pixelWidth);
        std::memcpy(row, data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride), static_cast<std::size_t>(m_pixelWidth) * 4);
        // Forcing alpha to full gives the premultiplied ARGB32 layout Image expects from an opaque
        // surface.
        if (opaque) {
            for (int x = 0; x < m_pixelWidth; ++x)
                row[x] |= 0xff000000u;
        }
    }
    return std::make_shared<Image>(m_pixelWidth, m_pixelHeight, m_scale, std::move(pixels));
}

void ImageContext::renderView(const View& view)
{
    if (!cairo())
        return;
    // The view's own bounds at the origin, as its layer draws itself: its place in its
    // superview does not count.
    save();
    // For a view with bounds of 100 by 40 centred at (300, 200), this translates by (50 - 300, 20
    // - 200) = (-250, -180).
    concatTransform(AffineTransform::translation(view.bounds().width() / 2 - view.center().x, view.bounds().height() / 2 - view.center().y));
    view.drawHierarchy(*this);
    restore();
}

long boxConvolveARGB8888(const std::uint8_t* source, std::uint8_t* destination, int width, int height, std::size_t rowBytes, int kernelSide)
{
    // Both checks return before the destination is touched.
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
            // Clamping repeats the edge pixel for positions outside the row.
            auto at = [&](int x) -> std::uint32_t { return row[static_cast<std::size_t>(std::clamp(x, 0, width - 1)) * 4 + static_cast<std::size_t>(c)]; };
            std::uint32_t sum = 0;
            // This seeds the window centred on x = 0. For radius 1 it holds at(-1) + at(0) +
            // at(1), and the first is clamped, so the edge pixel counts twice.
            for (int k = -radius; k <= radius; ++k)
                sum += at(k);
            for (int x = 0; x < width; ++x) {
                out[static_cast<std::size_t>(x) * 4 + static_cast<std::size_t>(c)] = sum;
                // Sliding the window adds the pixel entering at x + radius + 1 and drops the one
                // leaving at x - radius, so the cost per pixel does not grow with the kernel side.
                sum += at(x + radius + 1);
                sum -= at(x - radius);
            }
        }
    }
    for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 4; ++c) {
            // The column pass sums the undivided row sums, so dividing once by the whole area at
            // the end yields the mean of the square.
            auto at = [&](int y) -> std::uint32_t {
                return horizontal[(static_cast<std::size_t>(std::clamp(y, 0, height - 1)) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4 + static_cast<std::size_t>(c)];
            };
            std::uint32_t sum = 0;
            for (int k = -radius; k <= radius; ++k)
                sum += at(k);
            for (int y = 0; y < height; ++y) {
                // Adding half the area rounds to nearest. With a kernel side of 3, a sum of 1283
                // gives (1283 + 4) / 9 = 143 rather than the truncated 142.
                destination[static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) * 4 + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((sum + area / 2) / area);
                sum += at(y + radius + 1);
                sum -= at(y - radius);
            }
        }
    }
    return 0;
}

} // namespace ui

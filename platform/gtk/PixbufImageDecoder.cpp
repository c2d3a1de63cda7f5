#include "gtk/PixbufImageDecoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace gtkbackend {

std::shared_ptr<ui::Image> PixbufImageDecoder::decode(const std::vector<std::uint8_t>& data, double scale)
{
    if (data.empty())
        return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    bool ok = gdk_pixbuf_loader_write(loader, data.data(), data.size(), nullptr);
    // close() must run whatever write() said, or the loader warns when it is finalised.
    ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (!pixbuf || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
        g_object_unref(loader);
        return nullptr;
    }
    int width = gdk_pixbuf_get_width(pixbuf);
    int height = gdk_pixbuf_get_height(pixbuf);
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    bool hasAlpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const guint8* bytes = gdk_pixbuf_read_pixels(pixbuf);
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const guint8* row = bytes + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const guint8* p = row + x * channels;
            std::uint32_t a = hasAlpha ? p[3] : 255;
            // Premultiply with rounding: (c * a + 127) / 255.
            auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            pixels[static_cast<size_t>(y) * width + x] = (a << 24) | (premultiply(p[0]) << 16) | (premultiply(p[1]) << 8) | premultiply(p[2]);
        }
    }
    g_object_unref(loader);
    return std::make_shared<ui::Image>(width, height, scale > 0 ? scale : 1, std::move(pixels));
}

} // namespace gtkbackend

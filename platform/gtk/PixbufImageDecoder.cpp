#include "gtk/PixbufImageDecoder.h"

#include "gtk/GObjectHandles.h"
#include "gtk/ScaledPngReader.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>

namespace gtkbackend {

namespace {

    // A loader that reads the declared size from the header and gives up there when that size is
    // above the limits, before the decoder allocates its pixels.
    struct SizedLoad {
        GRefPtr<GdkPixbufLoader> loader { adoptGRef(gdk_pixbuf_loader_new()) };
        // The handler is given this load's address: the load stays where it was made.
        SignalConnection sizePreparedConnection { loader.get(), "size-prepared", G_CALLBACK(&SizedLoad::sizePrepared), this };
        std::optional<ui::PixelSize> declared;
        // The size to decode to, when smaller than declared.
        std::optional<ui::PixelSize> target;
        bool refused { false };

        SizedLoad() = default;
        SizedLoad(SizedLoad&&) = delete;

        static void sizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data)
        {
            auto* self = static_cast<SizedLoad*>(data);
            self->declared = ui::PixelSize { width, height };
            if (!ui::ImageDecoder::standardLimits().allows(width, height)) {
                self->refused = true;
                // A zero target size makes the decoders stop with an error instead of allocating.
                gdk_pixbuf_loader_set_size(loader, 0, 0);
            } else if (self->target && (self->target->width < width || self->target->height < height))
                gdk_pixbuf_loader_set_size(loader, self->target->width, self->target->height);
        }

        // Feeds the bytes in pieces, stopping once the size is known when `untilSize`, or refused.
        bool write(const std::vector<std::uint8_t>& data, bool untilSize)
        {
            constexpr size_t piece = 64 * 1024;
            bool ok = true;
            for (size_t at = 0; at < data.size() && ok && !refused && !(untilSize && declared); at += piece)
                ok = gdk_pixbuf_loader_write(loader, data.data() + at, std::min(piece, data.size() - at), nullptr);
            // close() must run whatever write() said, or the loader warns when it is finalised.
            bool closed = gdk_pixbuf_loader_close(loader, nullptr);
            return ok && closed && !refused;
        }
    };

} // namespace

std::optional<ui::PixelSize> PixbufImageDecoder::declaredPixelSize(const std::vector<std::uint8_t>& data)
{
    if (auto size = ui::ImageDecoder::declaredPixelSize(data))
        return size;
    if (data.empty())
        return std::nullopt;
    SizedLoad load;
    load.write(data, true);
    return load.declared;
}

std::shared_ptr<ui::Image> PixbufImageDecoder::decode(const std::vector<std::uint8_t>& data, double scale)
{
    return decodeTo(data, scale, std::nullopt);
}

std::shared_ptr<ui::Image> PixbufImageDecoder::decodeScaled(const std::vector<std::uint8_t>& data, double scale, ui::PixelSize pixelSize)
{
    // gdk-pixbuf's PNG loader decodes the whole image before it scales it; a PNG whose rows come
    // in order is shrunk while it is read instead. (Its pixels are area averages, not the
    // loader's bilinear ones.)
    if (isSequentialPng(data)) {
        auto declared = ui::ImageDecoder::declaredPixelSize(data);
        if (declared && (pixelSize.width < declared->width || pixelSize.height < declared->height))
            return readScaledPng(data, scale, pixelSize);
    }
    return decodeTo(data, scale, pixelSize);
}

bool PixbufImageDecoder::decodesWholeToScale(const std::vector<std::uint8_t>& data)
{
    return !isSequentialPng(data);
}

std::shared_ptr<ui::Image> PixbufImageDecoder::decodeTo(const std::vector<std::uint8_t>& data, double scale, std::optional<ui::PixelSize> target)
{
    if (data.empty())
        return nullptr;
    SizedLoad load;
    load.target = target;
    bool ok = load.write(data, false);
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(load.loader) : nullptr;
    if (!pixbuf || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
        return nullptr;
    int width = gdk_pixbuf_get_width(pixbuf);
    int height = gdk_pixbuf_get_height(pixbuf);
    if (!ui::ImageDecoder::standardLimits().allows(width, height))
        return nullptr;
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
    return std::make_shared<ui::Image>(width, height, scale > 0 ? scale : 1, std::move(pixels));
}

} // namespace gtkbackend

#include "gtk/ScaledPngReader.h"

#include "ui/AreaShrinker.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <optional>

namespace gtkbackend {

namespace {

    struct Source {
        const std::uint8_t* bytes;
        size_t size;
        size_t at;
    };

    // A read's state, owned by the caller of the libpng calls so that an error, which jumps
    // back over them, leaves nothing behind.
    struct PngRead {
        Source source;
        ui::PixelSize requested;
        png_structp png { nullptr };
        png_infop info { nullptr };
        std::vector<std::uint8_t> row;
        std::vector<std::uint32_t> premultiplied;
        std::optional<ui::AreaShrinker> shrinker;

        PngRead(const std::vector<std::uint8_t>& data, ui::PixelSize requested)
            : source { data.data(), data.size(), 0 }
            , requested(requested)
        {
        }
        PngRead(PngRead&&) = delete;
        ~PngRead() { png_destroy_read_struct(&png, &info, nullptr); }

        void start(ui::PixelSize size)
        {
            row.resize(static_cast<size_t>(size.width) * 4);
            premultiplied.resize(static_cast<size_t>(size.width));
            shrinker.emplace(size, requested);
        }

        // The row read, straight-alpha RGBA, premultiplied with rounding as a whole-size decode
        // gives it, then added to the shrinker.
        void addRow()
        {
            const std::uint8_t* rgba = row.data();
            for (auto& pixel : premultiplied) {
                const std::uint32_t a = rgba[3];
                auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
                pixel = (a << 24) | (premultiply(rgba[0]) << 16) | (premultiply(rgba[1]) << 8) | premultiply(rgba[2]);
                rgba += 4;
            }
            shrinker->addRow(premultiplied.data());
        }
    };

    void readBytes(png_structp png, png_bytep out, size_t length)
    {
        auto* source = static_cast<Source*>(png_get_io_ptr(png));
        if (length > source->size - source->at)
            png_error(png, "cut short");
        std::memcpy(out, source->bytes + source->at, length);
        source->at += length;
    }

    [[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
    void ignore(png_structp, png_const_charp) { }

    // Every libpng call of the read. libpng reports an error by jumping back to the setjmp
    // below: nothing in this frame has a destructor, nothing it jumps over is C++ with state, and
    // no local changed after the setjmp is read after the jump.
    bool readRows(PngRead& read)
    {
        png_structp png = read.png;
        png_infop info = read.info;
        if (setjmp(png_jmpbuf(png)))
            return false;
        const auto& limits = ui::ImageDecoder::standardLimits();
        png_set_read_fn(png, &read.source, readBytes);
        // libpng itself refuses a wider or taller header; the pixel count is checked below.
        png_set_user_limits(png, static_cast<png_uint_32>(limits.maximumSide), static_cast<png_uint_32>(limits.maximumSide));
        png_read_info(png, info);
        const png_uint_32 width = png_get_image_width(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        if (!limits.allows(static_cast<int>(width), static_cast<int>(height)) || png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
            return false;
        // Every colour type and depth as 8-bit RGBA: palettes and grey expanded, a
        // transparent colour (tRNS) as alpha, 16 bits cut to their high 8 (as gdk-pixbuf does
        // for the whole-size decode, so both sizes show the same colours), opaque alpha added.
        // No gamma is applied, as in the whole-size decode.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != 4 || png_get_rowbytes(png, info) != size_t(width) * 4)
            return false;
        read.start({ static_cast<int>(width), static_cast<int>(height) });
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, read.row.data(), nullptr);
            read.addRow();
        }
        return read.shrinker->complete();
    }

} // namespace

bool isSequentialPng(const std::vector<std::uint8_t>& data)
{
    // The signature, then IHDR: its interlace method is the header's last byte.
    return data.size() >= 29 && png_sig_cmp(data.data(), 0, 8) == 0 && std::memcmp(data.data() + 12, "IHDR", 4) == 0 && data[28] == PNG_INTERLACE_NONE;
}

std::shared_ptr<ui::Image> readScaledPng(const std::vector<std::uint8_t>& data, double scale, ui::PixelSize pixelSize)
{
    if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0)
        return nullptr;
    try {
        PngRead read(data, pixelSize);
        read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore);
        if (!read.png || !(read.info = png_create_info_struct(read.png)))
            return nullptr;
        if (!readRows(read))
            return nullptr;
        const ui::PixelSize size = read.shrinker->outputSize();
        return std::make_shared<ui::Image>(size.width, size.height, scale > 0 ? scale : 1, read.shrinker->takePixels());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace gtkbackend

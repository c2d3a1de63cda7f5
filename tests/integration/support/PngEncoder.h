#pragma once

// PNG files of any colour type, bit depth and interlacing, written with libpng for tests. Rows
// are given one sample a byte for depths up to 8 (packed here) and two bytes, most significant
// first, for 16; a palette image's samples are its indices.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace testsupport {

struct PngLayout {
    int width { 1 };
    int height { 1 };
    int colourType { PNG_COLOR_TYPE_RGB };
    int bitDepth { 8 };
    bool interlaced { false };
    std::vector<png_color> palette;
    // tRNS: the alpha of each palette entry, or the one fully transparent grey or RGB colour.
    std::vector<std::uint8_t> paletteAlpha;
    std::optional<png_color_16> transparentColour;
    int compressionLevel { 6 };
};

namespace detail {

    struct PngOutput {
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint8_t> row;
        const std::function<void(int y, std::uint8_t* row)>* fill;
    };

    inline void appendBytes(png_structp png, png_bytep data, size_t length)
    {
        auto* output = static_cast<PngOutput*>(png_get_io_ptr(png));
        output->bytes.insert(output->bytes.end(), data, data + length);
    }

    // The libpng calls; an error jumps back here over nothing with a destructor.
    inline bool writeRows(png_structp png, png_infop info, const PngLayout& layout, PngOutput& output)
    {
        if (setjmp(png_jmpbuf(png)))
            return false;
        png_set_write_fn(png, &output, appendBytes, nullptr);
        png_set_compression_level(png, layout.compressionLevel);
        png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width), static_cast<png_uint_32>(layout.height), layout.bitDepth, layout.colourType,
            layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (!layout.palette.empty())
            png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
        if (!layout.paletteAlpha.empty())
            png_set_tRNS(png, info, layout.paletteAlpha.data(), static_cast<int>(layout.paletteAlpha.size()), nullptr);
        if (layout.transparentColour)
            png_set_tRNS(png, info, nullptr, 0, &*layout.transparentColour);
        png_write_info(png, info);
        if (layout.bitDepth < 8)
            png_set_packing(png);
        const int passes = png_set_interlace_handling(png);
        for (int pass = 0; pass < passes; ++pass) {
            for (int y = 0; y < layout.height; ++y) {
                (*output.fill)(y, output.row.data());
                png_write_row(png, output.row.data());
            }
        }
        png_write_end(png, info);
        return true;
    }

} // namespace detail

// The PNG whose row y `fill` writes into the buffer it is given.
inline std::vector<std::uint8_t> encodePng(const PngLayout& layout, const std::function<void(int y, std::uint8_t* row)>& fill)
{
    static const int channelsOf[] = { 1, 0, 3, 1, 2, 0, 4 };
    const size_t rowBytes = size_t(layout.width) * size_t(channelsOf[layout.colourType]) * (layout.bitDepth == 16 ? 2 : 1);
    detail::PngOutput output { {}, std::vector<std::uint8_t>(rowBytes), &fill };
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool written = info && detail::writeRows(png, info, layout, output);
    png_destroy_write_struct(&png, &info);
    return written ? std::move(output.bytes) : std::vector<std::uint8_t>();
}

} // namespace testsupport

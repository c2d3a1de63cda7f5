// PNGs decoded smaller than they are: every colour type and bit depth shrinks to the area
// average of its premultiplied pixels (compared with a reference average computed here from
// the pixels the file was written with), odd ratios included; nothing is enlarged; interlaced
// files still decode to the asked size; broken, cut-short and oversized files give nothing.
#include "common/CaseName.h"
#include "gtk/PixbufImageDecoder.h"
#include "support/Png.h"
#include "support/PngEncoder.h"
#include "ui/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Rgba = std::array<std::uint8_t, 4>;

enum class Pattern { Noise,
    Solid };
enum class Transparency { None,
    Keyed };

struct ScaledCase {
    const char* name;
    int colourType;
    int bitDepth;
    Transparency transparency;
    int width;
    int height;
    ui::PixelSize target;
    Pattern pattern { Pattern::Noise };
    bool interlaced { false };
};

std::uint32_t noise(int x, int y, int k)
{
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(k) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// A file of the case's layout and the straight-alpha RGBA pixels a reader should see in it.
struct Picture {
    Bytes png;
    std::vector<Rgba> pixels;
};

Picture makePicture(const ScaledCase& c)
{
    testsupport::PngLayout layout;
    layout.width = c.width;
    layout.height = c.height;
    layout.colourType = c.colourType;
    layout.bitDepth = c.bitDepth;
    layout.interlaced = c.interlaced;
    static const int channelsOf[] = { 1, 0, 3, 1, 2, 0, 4 };
    const int channels = channelsOf[c.colourType];
    const bool deep = c.bitDepth == 16;
    const int levels = 1 << std::min(c.bitDepth, 8);
    const bool palette = c.colourType == PNG_COLOR_TYPE_PALETTE;
    const bool keyed = c.transparency == Transparency::Keyed;
    if (palette) {
        for (int i = 0; i < std::min(levels, 16); ++i) {
            layout.palette.push_back({ std::uint8_t(noise(i, 0, 1)), std::uint8_t(noise(i, 0, 2)), std::uint8_t(noise(i, 0, 3)) });
            if (keyed)
                layout.paletteAlpha.push_back(i == 0 ? 0 : std::uint8_t(noise(i, 0, 4)));
        }
    }
    // A colour-keyed grey or RGB file makes one sample value (1) transparent.
    if (keyed && !palette)
        layout.transparentColour = png_color_16 { 0, 1, 1, 1, 1 };

    // Samples in the file's own units; of a 16-bit one a reader keeps the high byte.
    auto sample = [&](int x, int y, int k) -> std::uint32_t {
        if (c.pattern == Pattern::Solid)
            x = y = 0;
        if (keyed && noise(x, y, 9) % 3 == 0 && k < 3)
            return 1;
        if (palette)
            return noise(x, y, 0) % layout.palette.size();
        return deep ? noise(x, y, k) % 65536 : noise(x, y, k) % levels;
    };
    auto eight = [&](std::uint32_t s) -> std::uint8_t { return std::uint8_t(deep ? s >> 8 : s * 255 / (levels - 1)); };

    Picture picture;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            std::uint32_t s[4] = { sample(x, y, 0), sample(x, y, 1), sample(x, y, 2), sample(x, y, 3) };
            Rgba rgba {};
            switch (c.colourType) {
            case PNG_COLOR_TYPE_GRAY:
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                rgba = { eight(s[0]), eight(s[0]), eight(s[0]), c.colourType == PNG_COLOR_TYPE_GRAY ? std::uint8_t(keyed && s[0] == 1 ? 0 : 255) : eight(s[1]) };
                break;
            case PNG_COLOR_TYPE_RGB:
                rgba = { eight(s[0]), eight(s[1]), eight(s[2]), std::uint8_t(keyed && s[0] == 1 && s[1] == 1 && s[2] == 1 ? 0 : 255) };
                break;
            case PNG_COLOR_TYPE_RGBA:
                rgba = { eight(s[0]), eight(s[1]), eight(s[2]), eight(s[3]) };
                break;
            case PNG_COLOR_TYPE_PALETTE: {
                const auto& entry = layout.palette[s[0]];
                rgba = { entry.red, entry.green, entry.blue, s[0] < layout.paletteAlpha.size() ? layout.paletteAlpha[s[0]] : std::uint8_t(255) };
                break;
            }
            }
            picture.pixels.push_back(rgba);
        }
    }
    picture.png = testsupport::encodePng(layout, [&](int y, std::uint8_t* row) {
        for (int x = 0; x < c.width; ++x) {
            for (int k = 0; k < channels; ++k) {
                const std::uint32_t s = sample(x, y, k);
                if (deep) {
                    *row++ = std::uint8_t(s >> 8);
                    *row++ = std::uint8_t(s);
                } else {
                    *row++ = std::uint8_t(s);
                }
            }
        }
    });
    return picture;
}

std::array<double, 4> premultiplied(const Rgba& p)
{
    auto times = [a = std::uint32_t(p[3])](std::uint32_t c) { return double((c * a + 127) / 255); };
    return { times(p[0]), times(p[1]), times(p[2]), double(p[3]) };
}

// The average of the premultiplied pixels under output pixel (ox, oy), each weighted by the
// area of it that the output pixel covers.
std::uint32_t areaAverage(const Picture& picture, ui::PixelSize source, ui::PixelSize output, int ox, int oy)
{
    const double x0 = double(ox) * source.width / output.width, x1 = double(ox + 1) * source.width / output.width;
    const double y0 = double(oy) * source.height / output.height, y1 = double(oy + 1) * source.height / output.height;
    std::array<double, 4> sum {};
    for (int y = int(y0); y < int(std::ceil(y1)); ++y) {
        const double wy = std::min(y + 1.0, y1) - std::max(double(y), y0);
        for (int x = int(x0); x < int(std::ceil(x1)); ++x) {
            const double wx = std::min(x + 1.0, x1) - std::max(double(x), x0);
            const auto p = premultiplied(picture.pixels[size_t(y) * source.width + x]);
            for (int k = 0; k < 4; ++k)
                sum[k] += wx * wy * p[k];
        }
    }
    const double area = (x1 - x0) * (y1 - y0);
    auto channel = [&](int k) { return std::uint32_t(std::lround(sum[k] / area)); };
    return (channel(3) << 24) | (channel(0) << 16) | (channel(1) << 8) | channel(2);
}

// The reader's sums are exact integers; the reference's floating point errs far below half a
// step at these sizes, so both round to the same values.
class ScaledPng : public testing::TestWithParam<ScaledCase> { };

TEST_P(ScaledPng, ShrinksToTheAreaAverageOfItsPremultipliedPixels)
{
    const auto& c = GetParam();
    const auto picture = makePicture(c);
    ASSERT_FALSE(picture.png.empty());
    gtkbackend::PixbufImageDecoder decoder;

    // Whole, the file reads as the pixels it was written with.
    auto whole = decoder.decode(picture.png, 1);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->pixelWidth(), c.width);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        ASSERT_EQ(whole->pixels()[i], areaAverage(picture, { c.width, c.height }, { c.width, c.height }, int(i % c.width), int(i / c.width))) << "pixel " << i;

    auto scaled = decoder.decodeScaled(picture.png, 2, c.target);
    ASSERT_TRUE(scaled);
    const ui::PixelSize output { std::min(c.target.width, c.width), std::min(c.target.height, c.height) };
    ASSERT_EQ(scaled->pixelWidth(), output.width);
    ASSERT_EQ(scaled->pixelHeight(), output.height);
    EXPECT_EQ(scaled->scale(), 2);
    int wrong = 0;
    for (int y = 0; y < output.height; ++y) {
        for (int x = 0; x < output.width; ++x) {
            const auto expected = areaAverage(picture, { c.width, c.height }, output, x, y);
            const auto actual = scaled->pixels()[size_t(y) * output.width + x];
            if (expected != actual && ++wrong <= 3)
                ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << actual << " instead of " << expected;
        }
    }
    EXPECT_EQ(wrong, 0);
}

constexpr int grey = PNG_COLOR_TYPE_GRAY, greyAlpha = PNG_COLOR_TYPE_GRAY_ALPHA, rgb = PNG_COLOR_TYPE_RGB, rgba = PNG_COLOR_TYPE_RGBA,
              palette = PNG_COLOR_TYPE_PALETTE;
constexpr auto none = Transparency::None, keyed = Transparency::Keyed;

const ScaledCase scaledCases[] = {
    // Colour types and depths, each at an uneven ratio.
    ScaledCase { "Grey1", grey, 1, none, 37, 23, { 11, 7 } },
    ScaledCase { "Grey2", grey, 2, none, 37, 23, { 11, 7 } },
    ScaledCase { "Grey4", grey, 4, none, 37, 23, { 11, 7 } },
    ScaledCase { "Grey8", grey, 8, none, 37, 23, { 11, 7 } },
    ScaledCase { "Grey16", grey, 16, none, 37, 23, { 11, 7 } },
    ScaledCase { "Grey8KeyedTransparent", grey, 8, keyed, 37, 23, { 11, 7 } },
    ScaledCase { "GreyAlpha8", greyAlpha, 8, none, 37, 23, { 11, 7 } },
    ScaledCase { "GreyAlpha16", greyAlpha, 16, none, 37, 23, { 11, 7 } },
    ScaledCase { "Rgb8", rgb, 8, none, 37, 23, { 11, 7 } },
    ScaledCase { "Rgb16", rgb, 16, none, 37, 23, { 11, 7 } },
    ScaledCase { "Rgb8KeyedTransparent", rgb, 8, keyed, 37, 23, { 11, 7 } },
    ScaledCase { "Rgba8", rgba, 8, none, 37, 23, { 11, 7 } },
    ScaledCase { "Rgba16", rgba, 16, none, 37, 23, { 11, 7 } },
    ScaledCase { "Palette1", palette, 1, none, 37, 23, { 11, 7 } },
    ScaledCase { "Palette2", palette, 2, none, 37, 23, { 11, 7 } },
    ScaledCase { "Palette4", palette, 4, none, 37, 23, { 11, 7 } },
    ScaledCase { "Palette8", palette, 8, none, 37, 23, { 11, 7 } },
    ScaledCase { "Palette8WithAlpha", palette, 8, keyed, 37, 23, { 11, 7 } },
    // Ratios: uneven both ways, whole multiples, one side kept, to a single pixel.
    ScaledCase { "SevenByFiveToThreeByTwo", rgba, 8, none, 7, 5, { 3, 2 } },
    ScaledCase { "EightByEightToFourByFour", rgba, 8, none, 8, 8, { 4, 4 } },
    ScaledCase { "WidthKeptHeightHalved", rgba, 8, none, 9, 10, { 9, 5 } },
    ScaledCase { "WideToOneRow", rgb, 8, none, 100, 3, { 7, 1 } },
    ScaledCase { "ToOnePixel", palette, 8, keyed, 13, 11, { 1, 1 } },
    // Nothing is enlarged: a larger asked size gives the image as it is.
    ScaledCase { "AskedLargerThanItIs", rgba, 8, none, 6, 4, { 12, 8 } },
    // Interlaced rows come in passes over the whole image; the file still shrinks to the size.
    ScaledCase { "Interlaced", rgba, 8, none, 40, 30, { 10, 7 }, Pattern::Solid, true },
    ScaledCase { "InterlacedPalette", palette, 4, keyed, 40, 30, { 10, 7 }, Pattern::Solid, true },
};

INSTANTIATE_TEST_SUITE_P(Files, ScaledPng, testing::ValuesIn(scaledCases), testsupport::CaseName());

struct BrokenCase {
    const char* name;
    std::function<Bytes()> make;
};

Bytes noisyPng(int width, int height)
{
    return makePicture({ "", rgb, 8, none, width, height, { 1, 1 } }).png;
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

const BrokenCase brokenCases[] = {
    { "CutShortInItsRows", [] { auto png = noisyPng(64, 64); png.resize(png.size() / 2); return png; } },
    { "CutShortAfterItsHeader", [] { auto png = noisyPng(64, 64); png.resize(40); return png; } },
    { "WithADamagedRow", [] { auto png = noisyPng(64, 64); png[png.size() / 2] ^= 0x5A; return png; } },
    { "DeclaringMorePixelsThanTheLimit", [] { return bytesOf(testsupport::bilevelPng(8000, 8000)); } },
    { "DeclaringASideAboveTheLimit", [] { return bytesOf(testsupport::bilevelPng(9000, 2)); } },
    { "DeclaringAHugeSize", [] { return bytesOf(testsupport::bilevelPng(30000, 30000)); } },
    { "DeclaringNoWidth", [] { return bytesOf(testsupport::bilevelPng(0, 64)); } },
    { "WithGarbageAfterTheSignature", [] { auto png = noisyPng(64, 64); std::fill(png.begin() + 8, png.end(), 0x41); return png; } },
};

class BrokenPng : public testing::TestWithParam<BrokenCase> { };

TEST_P(BrokenPng, GivesNothingWhenShrunk)
{
    gtkbackend::PixbufImageDecoder decoder;
    EXPECT_FALSE(decoder.decodeScaled(GetParam().make(), 1, { 16, 16 }));
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenPng, testing::ValuesIn(brokenCases), testsupport::CaseName());

} // namespace

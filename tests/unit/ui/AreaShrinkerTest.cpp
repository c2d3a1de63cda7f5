// Shrinking a picture by area averages of its premultiplied pixels: each output pixel is the
// average of the part of the source it covers, a source pixel split between two output pixels
// lending to each by the length it lies in them.
#include "common/CaseName.h"

#include "ui/AreaShrinker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t black = 0xFF000000u, white = 0xFFFFFFFFu, clear = 0x00000000u, red = 0xFFFF0000u;

struct ShrinkCase {
    const char* name;
    ui::PixelSize source;
    std::vector<std::uint32_t> pixels;
    ui::PixelSize output;
    std::vector<std::uint32_t> expected; // empty: no image
};

const ShrinkCase shrinkCases[] = {
    // (0 + 255 + 255 + 0) / 4 = 127.5, rounded up.
    { "FourToOne", { 2, 2 }, { black, white, white, black }, { 1, 1 }, { 0xFF808080u } },
    // A transparent pixel lends no colour: half the alpha, half the (premultiplied) red.
    { "TransparentHalf", { 2, 1 }, { clear, red }, { 1, 1 }, { 0x80800000u } },
    // Three to two: the middle pixel lends half of itself to each side, (0 + 255 / 2) / 1.5 = 85.
    { "ThreeToTwoAcross", { 3, 1 }, { black, white, black }, { 2, 1 }, { 0xFF555555u, 0xFF555555u } },
    { "ThreeToTwoDown", { 1, 3 }, { black, white, black }, { 1, 2 }, { 0xFF555555u, 0xFF555555u } },
    // Unequal shares: output 0 covers 1.5 source pixels of white and black, output 1 all black.
    { "ThreeToTwoUneven", { 3, 1 }, { white, black, black }, { 2, 1 }, { 0xFFAAAAAAu, black } },
    { "SameSizeIsACopy", { 2, 2 }, { red, clear, 0x80402010u, white }, { 2, 2 }, { red, clear, 0x80402010u, white } },
    { "OneSideKept", { 4, 1 }, { black, white, white, white }, { 2, 1 }, { 0xFF808080u, white } },
    { "LargerWidthIsRefused", { 2, 2 }, { black, white, white, black }, { 3, 1 }, {} },
    { "LargerHeightIsRefused", { 2, 2 }, { black, white, white, black }, { 1, 3 }, {} },
    { "NoAreaIsRefused", { 2, 2 }, { black, white, white, black }, { 0, 1 }, {} },
};

class AreaShrinking : public testing::TestWithParam<ShrinkCase> { };

TEST_P(AreaShrinking, AveragesThePremultipliedPixelsEachOutputPixelCovers)
{
    const auto& c = GetParam();
    ui::Image image(c.source.width, c.source.height, 1, c.pixels);
    auto shrunk = ui::shrinkImage(image, c.output, 2);
    if (c.expected.empty()) {
        EXPECT_EQ(shrunk, nullptr);
        return;
    }
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(shrunk->pixelWidth(), c.output.width);
    EXPECT_EQ(shrunk->pixelHeight(), c.output.height);
    EXPECT_EQ(shrunk->scale(), 2);
    EXPECT_EQ(shrunk->pixels(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Pictures, AreaShrinking, testing::ValuesIn(shrinkCases), testsupport::CaseName());

} // namespace

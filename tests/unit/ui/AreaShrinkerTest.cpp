// Shrinking a picture by area averages of its premultiplied pixels: each output pixel is the
// average of the part of the source it covers, a source pixel split between two output pixels
// lending to each by the length it lies in them.
#include "common/CaseName.h"

#include "ui/AreaShrinker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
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

// Larger pictures against the average taken the plain way: every source pixel's overlap with
// every output pixel it touches, one channel at a time, and one division each.
using PixelAt = std::function<std::uint32_t(int x, int y)>;

std::vector<std::uint32_t> plainAverages(ui::PixelSize in, ui::PixelSize out, const PixelAt& pixelAt)
{
    auto overlap = [](std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) { return std::max<std::int64_t>(0, std::min(b, d) - std::max(a, c)); };
    std::vector<std::uint64_t> sums(size_t(out.width) * size_t(out.height) * 4, 0);
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            const std::uint32_t pixel = pixelAt(x, y);
            const std::uint64_t channels[4] = { pixel >> 24, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF };
            for (std::int64_t row = std::int64_t(y) * out.height / in.height; row < out.height && row * in.height < (y + 1) * std::int64_t(out.height); ++row) {
                const std::int64_t down = overlap(std::int64_t(y) * out.height, (y + 1) * std::int64_t(out.height), row * in.height, (row + 1) * in.height);
                for (std::int64_t column = std::int64_t(x) * out.width / in.width; column < out.width && column * in.width < (x + 1) * std::int64_t(out.width); ++column) {
                    const std::int64_t across = overlap(std::int64_t(x) * out.width, (x + 1) * std::int64_t(out.width), column * in.width, (column + 1) * in.width);
                    for (int c = 0; c < 4; ++c)
                        sums[size_t(row * out.width + column) * 4 + size_t(c)] += std::uint64_t(down * across) * channels[c];
                }
            }
        }
    }
    const std::uint64_t total = std::uint64_t(in.width) * std::uint64_t(in.height);
    std::vector<std::uint32_t> averages(size_t(out.width) * size_t(out.height));
    for (size_t i = 0; i < averages.size(); ++i) {
        for (int c = 0; c < 4; ++c)
            averages[i] = (averages[i] << 8) | std::uint32_t((sums[i * 4 + size_t(c)] + total / 2) / total);
    }
    return averages;
}

std::uint32_t noise(int x, int y)
{
    std::uint32_t state = std::uint32_t(x) * 2654435761u ^ std::uint32_t(y) * 2246822519u ^ 0x9E3779B9u;
    state ^= state >> 15;
    state *= 2246822519u;
    state ^= state >> 13;
    const std::uint32_t alpha = state >> 24;
    auto premultiplied = [alpha](std::uint32_t c) { return (c & 0xFF) * alpha / 255; };
    return (alpha << 24) | (premultiplied(state >> 16) << 16) | (premultiplied(state >> 8) << 8) | premultiplied(state);
}

std::uint32_t opaqueWhite(int, int) { return white; }

struct ReferenceCase {
    const char* name;
    ui::PixelSize source;
    ui::PixelSize output;
    PixelAt pixelAt;
};

const ReferenceCase referenceCases[] = {
    { "IntegerRatioHalf", { 8, 6 }, { 4, 3 }, noise },
    { "IntegerRatioTenth", { 40, 30 }, { 4, 3 }, noise },
    { "GuidePageRatios", { 200, 200 }, { 75, 133 }, noise },
    { "SameSize", { 5, 3 }, { 5, 3 }, noise },
    { "OnePixelFromARow", { 300, 1 }, { 1, 1 }, noise },
    { "OnePixelFromAColumn", { 1, 300 }, { 1, 1 }, noise },
    // More than 255 source pixels to an output pixel along the row: the whole pixels between
    // two boundaries are added in several turns.
    { "RunsLongerThan255Pixels", { 1000, 3 }, { 3, 2 }, opaqueWhite },
    { "OpaqueWhiteAtFullWeight", { 257, 255 }, { 2, 3 }, opaqueWhite },
    // 257 x 65537 = 16,843,009 pixels of white: each channel's sum is 2^32 - 1, the most two
    // channels to a word hold.
    { "LargestSumsTwoChannelsAWordHold", { 257, 65537 }, { 2, 3 }, opaqueWhite },
    // One pixel more: each channel in a word of its own.
    { "SumsPastTwoChannelsAWord", { 8421505, 2 }, { 5, 1 }, opaqueWhite },
    { "NoisePastTwoChannelsAWord", { 8421505, 2 }, { 3, 2 }, noise },
};

class AreaShrinkingLarger : public testing::TestWithParam<ReferenceCase> { };

TEST_P(AreaShrinkingLarger, GivesThePlainAreaAverageOfEachOutputPixel)
{
    const auto& c = GetParam();
    ui::AreaShrinker shrinker(c.source, c.output);
    std::vector<std::uint32_t> row(size_t(c.source.width));
    for (int y = 0; y < c.source.height; ++y) {
        for (int x = 0; x < c.source.width; ++x)
            row[size_t(x)] = c.pixelAt(x, y);
        shrinker.addRow(row.data());
    }
    ASSERT_TRUE(shrinker.complete());
    EXPECT_EQ(shrinker.outputSize(), c.output);
    EXPECT_EQ(shrinker.takePixels(), plainAverages(c.source, c.output, c.pixelAt));
}

INSTANTIATE_TEST_SUITE_P(Pictures, AreaShrinkingLarger, testing::ValuesIn(referenceCases), testsupport::CaseName());

} // namespace

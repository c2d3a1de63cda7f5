// Growing and cropping an image by per-side insets: the new size, where the source lands, and
// which pixels the margin colour paints.
#include "../support/QRImages.h"

#include "chrome/UIImage+InsetEdge.h"
#include "ui/Image.h"

#include <gtest/gtest.h>

namespace {

// Packed pixels compared with the result's buffer; red is what the margin colour { 1, 0, 0, 1 } is
// expected to become.
constexpr std::uint32_t blue = 0xff0000ffu;
constexpr std::uint32_t red = 0xffff0000u;

// Turns a point into a pixel by scaling each coordinate and truncating, then indexes the row-major
// buffer. For example, at scale 2 the point (19.5, 45) reads pixel (39, 90). The point must lie
// inside the image.
std::uint32_t pixelAt(const ui::Image& image, double x, double y)
{
    const int px = static_cast<int>(x * image.scale());
    const int py = static_cast<int>(y * image.scale());
    return image.pixels()[static_cast<size_t>(py) * static_cast<size_t>(image.pixelWidth()) + static_cast<size_t>(px)];
}

struct InsetCase {
    const char* name;
    ui::EdgeInsets insets;
    bool withColor;
    ui::Size size; // expected, points
    std::vector<std::pair<ui::Point, std::uint32_t>> probes; // points and the pixel there
};

class ImageInset : public testing::TestWithParam<InsetCase> { };

TEST_P(ImageInset, GrowsByTheInsetAndKeepsThePicturePixelForPixel)
{
    // Each case runs at scales 1 and 2. The source doubles in pixels but stays 100 x 50 points, so
    // the expected sizes and probes, which are in points, serve both.
    for (double scale : { 1.0, 2.0 }) {
        auto source = qrtest::plainImage(static_cast<int>(100 * scale), static_cast<int>(50 * scale), blue, scale);
        const auto& c = GetParam();
        auto result = imageByInsetEdge(*source, c.insets, c.withColor ? ui::OptionalColor(ui::Color { 1, 0, 0, 1 }) : std::nullopt);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->scale(), scale);
        EXPECT_EQ(result->size().width, c.size.width);
        EXPECT_EQ(result->size().height, c.size.height);
        for (const auto& [point, pixel] : c.probes)
            EXPECT_EQ(pixelAt(*result, point.x, point.y), pixel) << "at " << point.x << "," << point.y << " scale " << scale;
    }
}

INSTANTIATE_TEST_SUITE_P(Insets, ImageInset, testing::Values(InsetCase { "GrowAllSides", { -20, -20, -20, -20 }, true, { 140, 90 }, { { { 0, 0 }, red }, { { 19.5, 45 }, red }, { { 20, 20 }, blue }, { { 119.5, 69.5 }, blue }, { { 120, 70 }, red }, { { 139.5, 89.5 }, red } } }, InsetCase { "ZeroIsACopy", { 0, 0, 0, 0 }, true, { 100, 50 }, { { { 0, 0 }, blue }, { { 99.5, 49.5 }, blue } } }, InsetCase { "PositiveCrops", { 10, 10, 10, 10 }, true, { 80, 30 }, { { { 0, 0 }, blue }, { { 79.5, 29.5 }, blue } } }, InsetCase { "TopOnly", { -10, 0, 0, 0 }, true, { 100, 60 }, { { { 50, 5 }, red }, { { 50, 10 }, blue }, { { 0, 59.5 }, blue } } }, InsetCase { "NoColorLeavesMarginClear", { -5, -5, -5, -5 }, false, { 110, 60 }, { { { 0, 0 }, 0u }, { { 5, 5 }, blue } } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageInsetNoArea, NothingWhenTheInsetsConsumeTheImage)
{
    auto source = qrtest::plainImage(100, 50);
    // Left plus right equal to the width, top plus bottom above the height, and a negative
    // remaining width all yield no image. A remainder of exactly zero is refused too.
    for (ui::EdgeInsets insets : { ui::EdgeInsets { 0, 50, 0, 50 }, ui::EdgeInsets { 30, 0, 30, 0 }, ui::EdgeInsets { 0, 60, 0, 60 } })
        EXPECT_FALSE(imageByInsetEdge(*source, insets, ui::Color::lightGray()));
    // An empty source gives no image even with zero insets.
    EXPECT_FALSE(imageByInsetEdge(ui::Image(0, 0, 1, {}), { 0, 0, 0, 0 }, std::nullopt));
}

} // namespace

// The panels' image utilities: the box side a blur level gives, edges extended, and a view drawn
// into an image.
#include "../support/QRImages.h"

#include "chrome/SideMenuPanel.h"
#include "ui/ImageContext.h"

#include <gtest/gtest.h>

namespace {

// The side of the square a single bright pixel spreads over.
int spreadOf(const ui::Image& image)
{
    int columns = 0;
    const int middle = image.pixelHeight() / 2;
    for (int x = 0; x < image.pixelWidth(); ++x)
        if (image.pixels()[static_cast<size_t>(middle) * static_cast<size_t>(image.pixelWidth()) + static_cast<size_t>(x)] & 0x00ffffffu)
            ++columns;
    return columns;
}

struct LevelCase {
    const char* name;
    double level;
    int side;
};

class BlurLevel : public testing::TestWithParam<LevelCase> { };

TEST_P(BlurLevel, SpreadsAPixelOverTheBoxSideItGives)
{
    // One white pixel in black, bright enough that each box average stays above zero.
    const int size = 101;
    std::vector<std::uint32_t> pixels(size * size, 0xff000000u);
    pixels[size * (size / 2) + size / 2] = 0xffffffffu;
    ui::Image image(size, size, 1, pixels);
    for (auto& p : pixels)
        p = 0xff000000u;
    auto blurred = SideMenuPanel::blurryImage(image, GetParam().level);
    ASSERT_TRUE(blurred);
    EXPECT_EQ(blurred->pixelWidth(), size);
    // A box of side s spreads 255 over s*s pixels: at s = 19 that still rounds above 0.
    if (GetParam().side <= 19)
        EXPECT_EQ(spreadOf(*blurred), GetParam().side);
    else
        EXPECT_LT(spreadOf(*blurred), 19) << "a wide box thins one pixel out to nothing";
}

INSTANTIATE_TEST_SUITE_P(Levels, BlurLevel, testing::Values(LevelCase { "Tiny", 0.01, 1 }, LevelCase { "TwoPercent", 0.02, 1 }, LevelCase { "ThreePercent", 0.03, 1 }, LevelCase { "Tenth", 0.1, 9 }, LevelCase { "Fifth", 0.2, 19 }, LevelCase { "AboveOne", 1.5, 49 }, LevelCase { "Negative", -1, 49 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoxConvolve, EdgesExtendAndBadSidesAreRefused)
{
    // A uniform picture stays uniform to its edges: the pixels beyond are the edge's own.
    std::vector<std::uint8_t> source(7 * 5 * 4);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(40 + i % 4 * 50);
    std::vector<std::uint8_t> destination(source.size(), 0);
    EXPECT_EQ(ui::boxConvolveARGB8888(source.data(), destination.data(), 7, 5, 28, 9), 0);
    EXPECT_EQ(destination, source);

    std::vector<std::uint8_t> untouched(source.size(), 9);
    EXPECT_EQ(ui::boxConvolveARGB8888(source.data(), untouched.data(), 7, 5, 28, 4), ui::kBoxConvolveInvalidKernelSize);
    EXPECT_EQ(ui::boxConvolveARGB8888(source.data(), untouched.data(), 7, 5, 28, -1), ui::kBoxConvolveInvalidKernelSize);
    EXPECT_EQ(ui::boxConvolveARGB8888(source.data(), untouched.data(), 7, 5, 20, 3), ui::kBoxConvolveInvalidSize);
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(source.size(), 9));
}

TEST(ImageFromView, DrawsTheViewAtScaleOne)
{
    auto view = ui::View::make({ 10, 10, 30, 20 });
    view->setBackgroundColor(ui::Color { 0, 0, 1, 1 });
    auto child = ui::View::make({ 0, 0, 10, 20 });
    child->setBackgroundColor(ui::Color { 1, 0, 0, 1 });
    view->addSubview(child);
    auto image = SideMenuPanel::imageFromView(*view);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 30);
    EXPECT_EQ(image->pixelHeight(), 20);
    EXPECT_EQ(image->scale(), 1);
    EXPECT_EQ(image->pixels()[5], 0xffff0000u);
    EXPECT_EQ(image->pixels()[25], 0xff0000ffu);
}

} // namespace

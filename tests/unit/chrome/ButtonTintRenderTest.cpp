// Buttons recoloured per state and rendered into an image: the pixels under the image take
// each state's colour through the image's shape, and the tint keeps each pixel's alpha.
#include "chrome/UIButton+TintImage.h"
#include "ui/Device.h"
#include "ui/Image.h"
#include "ui/ImageContext.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A 16 x 16 image at scale 2: a filled disc of radius 3 points in its centre, clear corners.
std::shared_ptr<ui::Image> disc()
{
    const int size = 16;
    std::vector<std::uint32_t> pixels(size * size, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double dx = x + 0.5 - size / 2.0, dy = y + 0.5 - size / 2.0;
            if (dx * dx + dy * dy <= 36)
                pixels[static_cast<size_t>(y * size + x)] = 0xff808080u;
        }
    }
    return std::make_shared<ui::Image>(size, size, 2, std::move(pixels));
}

// Equal within one step per channel (blending rounds either way).
bool closeTo(std::uint32_t actual, std::uint32_t expected)
{
    for (int shift = 0; shift < 32; shift += 8) {
        int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > 1)
            return false;
    }
    return true;
}

struct StateCase {
    const char* name;
    bool highlighted;
    bool selected;
    std::uint32_t centre; // premultiplied ARGB under the disc's centre
};

void PrintTo(const StateCase& c, std::ostream* out) { *out << c.name; }

class ButtonTintRender : public testing::TestWithParam<StateCase> {
protected:
    void SetUp() override
    {
        ui::DeviceProfile device;
        device.scale = 2;
        ui::Device::setCurrent(device);
    }
    void TearDown() override
    {
        ui::Device::setCurrent(ui::DeviceProfile {});
    }
};

TEST_P(ButtonTintRender, StateColourFillsTheImageShape)
{
    const auto& c = GetParam();
    auto image = disc();
    auto button = ui::Button::make({ 0, 0, 40, 40 });
    button->setBackgroundColor(ui::Color::white());
    button->setImage(image, ui::ControlStateNormal);
    button->setImage(image, ui::ControlStateHighlighted);
    button->setImage(image, ui::ControlStateSelected);
    const std::vector<std::shared_ptr<ui::Button>> buttons { button };
    UIButtonTintImage::tintButtonImages(buttons, ui::Color { 1, 0, 0, 1 }, ui::ControlStateNormal);
    UIButtonTintImage::tintButtonImages(buttons, ui::Color { 0, 0, 1, 1 }, ui::ControlStateHighlighted);
    UIButtonTintImage::tintButtonImages(buttons, ui::Color { 0, 1, 0, 1 }, ui::ControlStateSelected);
    button->setHighlighted(c.highlighted);
    button->setSelected(c.selected);

    ui::ImageContext canvas({ 40, 40 }, false, 1);
    canvas.renderView(*button);
    auto shot = canvas.image();
    auto at = [&](int x, int y) { return shot->pixels()[static_cast<size_t>(y * shot->pixelWidth() + x)]; };
    // The 8-point image is centred: (16, 16) to (24, 24), the disc's centre at (20, 20).
    EXPECT_PRED2(closeTo, at(20, 20), c.centre);
    EXPECT_EQ(at(17, 17), 0xffffffffu) << "the image's clear corner shows the background";
    EXPECT_EQ(at(2, 2), 0xffffffffu);
}

// A highlighted button draws its image at half opacity.
INSTANTIATE_TEST_SUITE_P(States, ButtonTintRender,
    testing::Values(StateCase { "Normal", false, false, 0xffff0000u },
        StateCase { "Highlighted", true, false, 0xff8080ffu },
        StateCase { "Selected", false, true, 0xff00ff00u }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonTintRender, TintKeepsTheAlphaOfEachPixel)
{
    // One opaque, one half-transparent, one clear point, at the screen's scale.
    std::vector<std::uint32_t> pixels;
    for (std::uint32_t pixel : { 0xff102030u, 0x80081018u, 0u })
        pixels.insert(pixels.end(), 2, pixel);
    pixels.insert(pixels.end(), pixels.begin(), pixels.end());
    auto source = std::make_shared<ui::Image>(6, 2, 2, std::move(pixels));
    auto tinted = UIButtonTintImage::tintedImageWithColor(ui::Color { 0, 0, 1, 1 }, source);
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(tinted->scale(), 2);
    ASSERT_EQ(tinted->pixelWidth(), 6);
    EXPECT_EQ(tinted->pixels()[0], 0xff0000ffu);
    EXPECT_EQ(tinted->pixels()[2] >> 24, 0x80u);
    EXPECT_EQ(tinted->pixels()[2] & 0x00ffff00u, 0u) << "only the colour remains";
    EXPECT_EQ(tinted->pixels()[4], 0u);
}

} // namespace

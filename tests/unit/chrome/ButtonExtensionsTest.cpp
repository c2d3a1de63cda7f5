// The button extensions and the tool-bar button: the eleven image-and-title layouts as frames,
// the per-state recolouring, and the image-over-title button.
#include "common/CapturedLog.h"
#include "../ui/UiTestSupport.h"

#include "base/Log.h"
#include "chrome/KXToolBarButton.h"
#include "chrome/UIButton+ImageTitleStyle.h"
#include "chrome/UIButton+TintImage.h"
#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/Window.h"

#include <string>
#include <vector>

using ui::Rect;

namespace {

// Compares each of the four values within 1e-9, since the stacked frames below hold fractions such
// as 33.6 that exact equality could miss.
void expectNear(const Rect& actual, const Rect& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

// Device profiles: a classic phone, and a phone with the home indicator.
ui::DeviceProfile profile(bool xSeries)
{
    // Both profiles are 375 points wide at scale 2 on system 12. The X series is 812 high with a
    // 34-point bottom inset; the classic phone is 667 high with none.
    ui::DeviceProfile device;
    device.systemMajor = 12;
    device.screenSize = xSeries ? ui::Size { 375, 812 } : ui::Size { 375, 667 };
    device.bottomSafeAreaInset = xSeries ? 34 : 0;
    device.scale = 2;
    return device;
}

class ButtonTest : public uitest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Clears log lines from earlier tests so each test sees only its own.
        m_log.clear();
    }
    void TearDown() override
    {
        // Drops the window and goes back to the default profile, so the next test does not start
        // on this one's device.
        ui::Application::shared().setDelegateWindow(nullptr);
        ui::Device::setCurrent(ui::DeviceProfile {});
        UiTest::TearDown();
    }

    void useDevice(bool xSeries)
    {
        // The profile is set first; the window is then made from the main screen's bounds and
        // handed to the application.
        ui::Device::setCurrent(profile(xSeries));
        m_window = std::make_shared<ui::Window>(ui::Screen::mainBounds());
        ui::Application::shared().setDelegateWindow(m_window);
    }

    testsupport::CapturedLog m_log;
    std::shared_ptr<ui::Window> m_window;
};

// A 120 x 80 button; the title's font measures 0.6 of its size per character and 1.2 of it
// high. The platform's own arrangement puts the pair side by side, centred.
struct LayoutCase {
    const char* name;
    // Styles 0 to 10 each have their own layout, while the cases give 11 and -1 the same frames as
    // style 1, the platform's own arrangement.
    long style;
    ui::Size image;
    const char* title;
    double fontSize;
    // The gap in points between image and title, or between an element and the button's edge in
    // the edge styles.
    double padding;
    bool xSeries;
    Rect imageFrame;
    Rect titleFrame;
};

// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class ImageTitleLayout : public ButtonTest, public testing::WithParamInterface<LayoutCase> { };

TEST_P(ImageTitleLayout, PlacesImageAndTitle)
{
    const auto& c = GetParam();
    useDevice(c.xSeries);
    auto button = ui::Button::make({ 0, 0, 120, 80 });
    button->setImage(uitest::solidImage(static_cast<int>(c.image.width), static_cast<int>(c.image.height)), ui::ControlStateNormal);
    button->setTitle(c.title, ui::ControlStateNormal);
    button->setTitleFont(ui::Font::systemFont(c.fontSize));
    // Insets left from an earlier layout do not count.
    button->setTitleEdgeInsets({ 3, 3, 3, 3 });
    UIButtonImageTitleStyle::setButtonImageTitleStyle(*button, c.style, c.padding);
    EXPECT_EQ(button->imageRect(), c.imageFrame);
    EXPECT_EQ(button->titleRect(), c.titleFrame);
}

// With the 20 x 20 image and "ABCD" at 10 points (24 x 12): image at (38, 30), title at
// (58, 34); m = 19, c = 12 when p = 10.
constexpr ui::Size square { 20, 20 };
// With the 10-point gap the pair is 20 + 10 + 24 = 54 wide, so it starts at (120 - 54) / 2 = 33
// and the title sits at 63. TitleAbove stacks 12 + 10 + 20 = 42 high from (80 - 42) / 2 = 19,
// putting the image at 41. The edge styles keep 10 points from the sides, so the image is at 120 -
// 10 - 20 = 90. TitleLeftFlatImage spans 24 + 4 + 30 = 58 from 31, putting the image at 59.
INSTANTIATE_TEST_SUITE_P(Styles, ImageTitleLayout,
    testing::Values(
        LayoutCase { "ImageLeftNoGap", 0, square, "ABCD", 10, 0, false, { 38, 30, 20, 20 }, { 58, 34, 24, 12 } },
        LayoutCase { "ImageLeftGap10", 0, square, "ABCD", 10, 10, false, { 33, 30, 20, 20 }, { 63, 34, 24, 12 } },
        LayoutCase { "PlatformOwn", 1, square, "ABCD", 10, 10, false, { 38, 30, 20, 20 }, { 58, 34, 24, 12 } },
        LayoutCase { "TitleLeft", 2, square, "ABCD", 10, 10, false, { 67, 30, 20, 20 }, { 33, 34, 24, 12 } },
        LayoutCase { "ImageAbove", 3, square, "ABCD", 10, 10, false, { 55, 14, 20, 20 }, { 48, 49, 24, 12 } },
        LayoutCase { "ImageAboveXSeries", 3, square, "ABCD", 10, 10, true, { 55, 9, 20, 20 }, { 48, 34, 24, 12 } },
        LayoutCase { "TitleAbove", 4, square, "ABCD", 10, 10, false, { 50, 41, 20, 20 }, { 48, 19, 24, 12 } },
        LayoutCase { "TitleAtTop", 5, square, "ABCD", 10, 10, false, { 50, 30, 20, 20 }, { 48, 10, 24, 12 } },
        LayoutCase { "TitleAtBottom", 6, square, "ABCD", 10, 10, false, { 50, 30, 20, 20 }, { 48, 58, 24, 12 } },
        LayoutCase { "TitleJustAbove", 7, square, "ABCD", 10, 10, false, { 50, 30, 20, 20 }, { 48, 8, 24, 12 } },
        LayoutCase { "TitleJustBelow", 8, square, "ABCD", 10, 10, false, { 50, 30, 20, 20 }, { 48, 60, 24, 12 } },
        LayoutCase { "TitleLeftEdgeImageRightEdge", 9, square, "ABCD", 10, 10, false, { 90, 30, 20, 20 }, { 10, 34, 24, 12 } },
        LayoutCase { "ImageLeftEdgeTitleRightEdge", 10, square, "ABCD", 10, 10, false, { 10, 30, 20, 20 }, { 86, 34, 24, 12 } },
        LayoutCase { "StyleElevenKeepsOwn", 11, square, "ABCD", 10, 10, false, { 38, 30, 20, 20 }, { 58, 34, 24, 12 } },
        LayoutCase { "NegativeStyleKeepsOwn", -1, square, "ABCD", 10, 10, false, { 38, 30, 20, 20 }, { 58, 34, 24, 12 } },
        LayoutCase { "NoTitleKeepsOwn", 3, square, "", 10, 10, false, { 50, 30, 20, 20 }, { 70, 40, 0, 0 } },
        // A wide flat image and "AB" at 20 points (24 x 24): image at (33, 35), title at (63, 28).
        LayoutCase { "TitleLeftFlatImage", 2, { 30, 10 }, "AB", 20, 4, false, { 59, 35, 30, 10 }, { 31, 28, 24, 24 } },
        LayoutCase { "TitleAboveFlatImage", 4, { 30, 10 }, "AB", 20, 4, false, { 45, 49, 30, 10 }, { 48, 21, 24, 24 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonTest, ImageAboveTitlePinsItsInsetsPerDevice)
{
    struct Case {
        const char* name;
        bool xSeries;
        ui::EdgeInsets title;
        ui::EdgeInsets image;
    };
    // T = m + ih + p - ty = 15; the image's top is m - iy - 10 (classic) or - 20 (X series).
    const Case cases[] = {
        { "Classic", false, { 15, -58, -15, -38 }, { -21, 22, 11, -12 } },
        { "XSeries", true, { -15, -58, -15, -38 }, { -31, 22, 11, -12 } },
    };
    // Only the top insets change with the device; the other three of each pair are the same on
    // both phones.
    for (const auto& c : cases) {
        // Each pass sets its device and makes a new window before the button is laid out.
        useDevice(c.xSeries);
        auto button = ui::Button::make({ 0, 0, 120, 80 });
        button->setImage(uitest::solidImage(20, 20), ui::ControlStateNormal);
        button->setTitle("ABCD", ui::ControlStateNormal);
        button->setTitleFont(ui::Font::systemFont(10));
        UIButtonImageTitleStyle::setButtonImageTitleStyle(*button, 3, 10);
        EXPECT_EQ(button->titleEdgeInsets(), c.title) << c.name;
        EXPECT_EQ(button->imageEdgeInsets(), c.image) << c.name;
    }
}

// Without an image, the style sets both insets to zero, including insets set earlier, and lays
// nothing out.
TEST_F(ButtonTest, NoImageClearsBothInsets)
{
    auto button = ui::Button::make({ 0, 0, 120, 80 });
    button->setTitle("ABCD", ui::ControlStateNormal);
    button->setTitleEdgeInsets({ 1, 2, 3, 4 });
    button->setImageEdgeInsets({ 1, 2, 3, 4 });
    UIButtonImageTitleStyle::setButtonImageTitleStyle(*button, 0, 10);
    EXPECT_EQ(button->titleEdgeInsets(), ui::EdgeInsets {});
    EXPECT_EQ(button->imageEdgeInsets(), ui::EdgeInsets {});
}

// Recolouring: the copy keeps the source's shape and size in points, at the screen's scale.
std::shared_ptr<ui::Image> halfTransparentImage(int width, int height, double scale)
{
    // Left half opaque green, right half transparent.
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width * height));
    // Pixels are ARGB: columns left of width / 2 are opaque green, and the rest are fully
    // transparent.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y * width + x)] = x < width / 2 ? 0xff00ff00u : 0u;
    // Width and height are in pixels, so the size in points is each divided by scale.
    return std::make_shared<ui::Image>(width, height, scale, std::move(pixels));
}

TEST_F(ButtonTest, TintedImageKeepsShapeAndSizeAtScreenScale)
{
    struct Case {
        const char* name;
        double sourceScale;
        double screenScale;
    };
    // The source is always 12 x 6 points. FromOne is therefore 12 x 6 pixels at scale 1, and its
    // copy must be 36 x 18 pixels at scale 3.
    const Case cases[] = { { "SameScale", 2, 2 }, { "FromOne", 1, 3 }, { "FromThree", 3, 2 } };
    for (const auto& c : cases) {
        auto device = profile(false);
        device.scale = c.screenScale;
        ui::Device::setCurrent(device);
        auto source = halfTransparentImage(static_cast<int>(12 * c.sourceScale), static_cast<int>(6 * c.sourceScale), c.sourceScale);
        auto tinted = UIButtonTintImage::tintedImageWithColor(ui::Color { 1, 0, 0, 1 }, source);
        ASSERT_NE(tinted, nullptr) << c.name;
        EXPECT_EQ(tinted->size(), (ui::Size { 12, 6 })) << c.name;
        EXPECT_EQ(tinted->scale(), c.screenScale) << c.name;
        const int w = tinted->pixelWidth();
        const auto& pixels = tinted->pixels();
        // Index w + 1 is row 1, column 1, inside the opaque left half. Index 2w - 2 is row 1's
        // second-to-last column, inside the clear right half.
        EXPECT_EQ(pixels[static_cast<size_t>(w + 1)], 0xffff0000u) << c.name << ": the shape takes the colour";
        EXPECT_EQ(pixels[static_cast<size_t>(2 * w - 2)], 0u) << c.name << ": outside the shape stays clear";
    }
    // A null source gives null instead of an image.
    EXPECT_EQ(UIButtonTintImage::tintedImageWithColor(ui::Color::black(), nullptr), nullptr);
}

TEST_F(ButtonTest, TintChangesOnlyStatesWithTheirOwnImage)
{
    ui::Device::setCurrent(profile(false));
    auto normal = halfTransparentImage(4, 4, 2);
    auto selected = halfTransparentImage(4, 4, 2);
    auto first = ui::Button::make({ 0, 0, 44, 44 });
    first->setImage(normal, ui::ControlStateNormal);
    first->setImage(selected, ui::ControlStateSelected);
    auto second = ui::Button::make({ 0, 0, 44, 44 });
    second->setImage(normal, ui::ControlStateNormal);
    // Only the selected state is tinted. The first button has its own selected image, so it gets a
    // tinted copy; the second has none, so nothing is set for it.
    UIButtonTintImage::tintButtonImages({ first, second }, ui::Color { 0, 0, 1, 1 }, ui::ControlStateSelected);
    EXPECT_EQ(first->imageForState(ui::ControlStateNormal), normal);
    // The selected image must now be a different object from the one set before.
    ASSERT_NE(first->ownImageForState(ui::ControlStateSelected), selected);
    // Pixel 0 lies in the opaque left half, so it takes the blue of the tint.
    EXPECT_EQ(first->ownImageForState(ui::ControlStateSelected)->pixels()[0], 0xff0000ffu);
    EXPECT_EQ(second->ownImageForState(ui::ControlStateSelected), nullptr) << "a state without its own image stays without";
    // Neither button logs, even though the second has no selected image of its own.
    EXPECT_TRUE(m_log.lines().empty());
}

TEST_F(ButtonTest, TintWithoutAnImageOnlyLogs)
{
    struct Case {
        const char* name;
        bool background;
        const char* message;
    };
    const Case cases[] = {
        { "Image", false, " UIButton does not have any image to tint." },
        { "Background", true, " UIButton does not have any background image to tint." },
    };
    // A button with a title but no image logs exactly one line, made of its description and a
    // message that starts with a space, and gains no image for either state checked.
    for (const auto& c : cases) {
        m_log.clear();
        auto button = ui::Button::make({ 10, 20, 44, 30 });
        button->setTitle("T", ui::ControlStateNormal);
        if (c.background)
            UIButtonTintImage::tintButtonBackgrounds({ button }, ui::Color::black(), ui::ControlStateHighlighted);
        else
            UIButtonTintImage::tintButtonImages({ button }, ui::Color::black(), ui::ControlStateNormal);
        auto lines = m_log.lines();
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0], button->description() + c.message) << c.name;
        // The description starts with <UIButton: 0x and shows the frame as (10 20; 44 30).
        EXPECT_EQ(lines[0].rfind("<UIButton: 0x", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("frame = (10 20; 44 30)"), std::string::npos) << lines[0];
        EXPECT_EQ(button->ownImageForState(ui::ControlStateNormal), nullptr);
        EXPECT_EQ(button->ownBackgroundImageForState(ui::ControlStateHighlighted), nullptr);
    }
}

TEST_F(ButtonTest, BackgroundTintUsesTheNormalBackgroundForOtherStates)
{
    ui::Device::setCurrent(profile(false));
    auto background = halfTransparentImage(4, 4, 2);
    auto button = ui::Button::make({ 0, 0, 44, 44 });
    button->setBackgroundImage(background, ui::ControlStateNormal);
    // The highlighted state has no background of its own, so the tint is taken from the normal
    // background, which stays as it was.
    UIButtonTintImage::setBackgroundTintColor(*button, ui::Color { 1, 0, 0, 1 }, ui::ControlStateHighlighted);
    EXPECT_EQ(button->ownBackgroundImageForState(ui::ControlStateNormal), background);
    auto tinted = button->ownBackgroundImageForState(ui::ControlStateHighlighted);
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(tinted->pixels()[0], 0xffff0000u);
    EXPECT_TRUE(m_log.lines().empty());
}

// The tool-bar button.
TEST_F(ButtonTest, ToolBarButtonSitsAtItsFixedFrameWhateverFrameItIsGiven)
{
    // An empty, a small and an offset frame all end at the same 64, 64, 128 x 128 frame.
    const Rect frames[] = { {}, { 5, 5, 10, 10 }, { -100, 300, 375, 44 } };
    for (const auto& frame : frames) {
        auto button = KXToolBarButton::make(frame);
        EXPECT_EQ(button->frame(), (Rect { 64, 64, 128, 128 }));
        EXPECT_FALSE(button->clipsToBounds());
        EXPECT_EQ(button->titleForState(ui::ControlStateNormal), "Button");
        EXPECT_EQ(button->titleFont().size, 24);
        EXPECT_EQ(button->titleColorForState(ui::ControlStateNormal), ui::Color::black());
        EXPECT_EQ(button->titleColorForState(ui::ControlStateHighlighted), (ui::Color { 1, 0, 0, 1 }));
        EXPECT_EQ(button->targetCount(), 1u);
    }
}

TEST_F(ButtonTest, ToolBarButtonTouchDoesNothing)
{
    auto button = KXToolBarButton::make({});
    // Touch up inside runs whatever action is registered, and it must neither log nor move the
    // button.
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(m_log.lines().empty());
    EXPECT_EQ(button->frame(), (Rect { 64, 64, 128, 128 }));
}

struct StackCase {
    const char* name;
    ui::Size image;
    const char* title;
    Rect imageFrame;
    Rect titleFrame;
};

void PrintTo(const StackCase& c, std::ostream* out) { *out << c.name; }

class ToolBarButtonStack : public ButtonTest, public testing::WithParamInterface<StackCase> { };

// In OneLine, Button is 6 x 14.4 = 86.4 wide and 28.8 high. The stack is 30 + 2 + 28.8 = 60.8 high
// and starts at (128 - 60.8) / 2 = 33.6. So the title's top is 33.6 + 30 + 2 = 65.6, and its left
// is (128 - 86.4) / 2 = 20.8.
TEST_P(ToolBarButtonStack, StacksTheImageTwoPointsAboveTheTitle)
{
    const auto& c = GetParam();
    auto button = KXToolBarButton::make({});
    button->setImage(uitest::solidImage(static_cast<int>(c.image.width), static_cast<int>(c.image.height)), ui::ControlStateNormal);
    button->setTitle(c.title, ui::ControlStateNormal);
    // TwoLines is 144 wide on one line, so it wraps after Go on into two lines, 72 wide and 57.6
    // high, starting at 19.2. TitleOnly keeps the 2-point gap with a 0 x 0 image, so the title
    // starts at 48.6 + 2 = 50.6.
    expectNear(button->imageRect(), c.imageFrame);
    expectNear(button->titleRect(), c.titleFrame);
}

// The title at 24 points measures 14.4 per character and 28.8 per line; it wraps at spaces
// within the 128-point width.
INSTANTIATE_TEST_SUITE_P(Titles, ToolBarButtonStack,
    testing::Values(
        StackCase { "OneLine", { 40, 30 }, "Button", { 44, 33.6, 40, 30 }, { 20.8, 65.6, 86.4, 28.8 } },
        StackCase { "TwoLines", { 40, 30 }, "Go on home", { 44, 19.2, 40, 30 }, { 28, 51.2, 72, 57.6 } },
        StackCase { "TitleOnly", { 0, 0 }, "Button", { 64, 48.6, 0, 0 }, { 20.8, 50.6, 86.4, 28.8 } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

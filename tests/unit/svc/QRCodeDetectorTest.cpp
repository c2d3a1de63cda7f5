// The still-picture QR detector over every pixel layout it takes, with and without a search
// region, and over buffers that do not hold what they claim.
#include "../support/QRImages.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

using services::PixelFormat;
using services::QRCodeDetector;

namespace {

// The text encoded in every picture.
const std::string text = "https://example.test/qr?x=1";

struct LayoutCase {
    const char* name;
    PixelFormat format;
    bool transparentLight;
    // Passed to paint as-is. The "PaddedRows" and "PaddingIgnored" rows use it.
    size_t padding;
};

class QRInLayout : public testing::TestWithParam<LayoutCase> { };

TEST_P(QRInLayout, FindsTheCodeAndItsPlace)
{
    const auto code = qrtest::encode(text);
    // The picture is 70 pixels wider and 40 taller than the code, which is drawn at 50, 20. The
    // corner checks below add these same offsets.
    auto picture = qrtest::paint(code, GetParam().format, code.size + 70, code.size + 40, 50, 20, GetParam().transparentLight, GetParam().padding);
    auto features = QRCodeDetector::featuresInPixels(picture.buffer);
    // Exactly one code, with nothing extra found in the margins.
    ASSERT_EQ(features.size(), 1u);
    EXPECT_EQ(features[0].messageString, text);
    // The corners lie on the code, in the whole picture's pixels.
    EXPECT_NEAR(features[0].corners[0].x, 50 + 16, 4);
    EXPECT_NEAR(features[0].corners[0].y, 20 + 16, 4);
}

// CaseName builds each test's name from its row.
INSTANTIATE_TEST_SUITE_P(Layouts, QRInLayout, testing::Values(LayoutCase { "Gray", PixelFormat::Gray8, false, 0 }, LayoutCase { "GrayPaddedRows", PixelFormat::Gray8, false, 13 }, LayoutCase { "RGB", PixelFormat::RGB, false, 0 }, LayoutCase { "BGR", PixelFormat::BGR, false, 3 }, LayoutCase { "RGBAOnTransparent", PixelFormat::RGBA, true, 0 }, LayoutCase { "BGRAOnTransparent", PixelFormat::BGRA, true, 0 }, LayoutCase { "ARGBOnTransparent", PixelFormat::ARGB, true, 0 }, LayoutCase { "ABGR", PixelFormat::ABGR, false, 0 }, LayoutCase { "RGBXPaddingIgnored", PixelFormat::RGBX, false, 8 }, LayoutCase { "XBGRPaddingIgnored", PixelFormat::XBGR, false, 0 }, LayoutCase { "PlatformImageOnTransparent", PixelFormat::PremultipliedARGB32, true, 0 }), testsupport::CaseName());

TEST(QRDetector, SearchRegionLimitsTheSearchAndIsClipped)
{
    const auto code = qrtest::encode(text);
    // The picture is code.size*2+20 wide, with the code starting at x = code.size+20. If code.size
    // were 100, the code would run from 120 to 220.
    auto picture = qrtest::paint(code, PixelFormat::Gray8, code.size * 2 + 20, code.size + 20, code.size + 20, 10);
    // Only the empty left half.
    EXPECT_TRUE(QRCodeDetector::featuresInPixels(picture.buffer, services::PixelRect { 0, 0, code.size + 10, code.size + 20 }).empty());
    // The right half, reaching beyond the picture: clipped, and corners in whole-picture pixels.
    auto features = QRCodeDetector::featuresInPixels(picture.buffer, services::PixelRect { code.size + 10, -50, 10000, 10000 });
    ASSERT_EQ(features.size(), 1u);
    EXPECT_EQ(features[0].messageString, text);
    // The corner is reported in the whole picture's pixels, not counted from the region's start.
    EXPECT_GT(features[0].corners[0].x, code.size + 10);
    // A region outside the picture finds nothing.
    EXPECT_TRUE(QRCodeDetector::featuresInPixels(picture.buffer, services::PixelRect { 5000, 0, 10, 10 }).empty());
}

TEST(QRDetector, NothingInPicturesWithoutACodeOrWithoutPixels)
{
    // A picture without a code and an empty image both give no result.
    EXPECT_TRUE(QRCodeDetector::featuresInImage(*qrtest::plainImage(120, 80)).empty());
    EXPECT_TRUE(QRCodeDetector::featuresInImage(ui::Image(0, 0, 1, {})).empty());

    std::vector<std::uint8_t> bytes(100 * 3, 0);
    EXPECT_TRUE(QRCodeDetector::featuresInPixels({ nullptr, 10, 10, 0, PixelFormat::Gray8 }).empty()) << "no data";
    EXPECT_TRUE(QRCodeDetector::featuresInPixels({ bytes.data(), 0, 10, 0, PixelFormat::Gray8 }).empty()) << "no width";
    // Ten RGB pixels need 30 bytes, but the stride given is 20. The buffer is refused rather than
    // read.
    EXPECT_TRUE(QRCodeDetector::featuresInPixels({ bytes.data(), 10, 10, 20, PixelFormat::RGB }).empty()) << "rows shorter than a row of pixels";
}

TEST(QRDetector, PlatformImageWithTheCode)
{
    // Non-ASCII text must come back byte for byte.
    auto features = QRCodeDetector::featuresInImage(*qrtest::image(qrtest::encode("二维码 text", 3), 10, 2));
    ASSERT_EQ(features.size(), 1u);
    EXPECT_EQ(features[0].messageString, "二维码 text");
}

} // namespace

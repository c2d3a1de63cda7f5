// Images decoded by gdk-pixbuf into premultiplied ARGB32, and drawn by the Cairo context as
// they are or as a tinted shape.
#include "gtk/CairoGraphicsContext.h"
#include "gtk/GObjectHandles.h"
#include "common/CaseName.h"
#include "gtk/PixbufImageDecoder.h"
#include "ui/Image.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

namespace {

// A 2 x 1 PNG: opaque red, then blue at alpha 128.
std::vector<std::uint8_t> twoPixelPng()
{
    // Two RGBA pixels with alpha, 8 bits a channel, saved to PNG bytes so the decoder reads a real
    // file.
    auto pixbuf = gtkbackend::adoptGRef(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 2, 1));
    guint8* p = gdk_pixbuf_get_pixels(pixbuf.get());
    const guint8 bytes[] = { 255, 0, 0, 255, 0, 0, 255, 128 };
    std::copy(std::begin(bytes), std::end(bytes), p);
    gtkbackend::GUniqueOutPtr<gchar> buffer;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf.get(), buffer.outPtr(), &size, "png", nullptr, nullptr);
    return std::vector<std::uint8_t>(buffer.get(), buffer.get() + size);
}

TEST(RenderImageTest, DecodesToPremultipliedArgb)
{
    gtkbackend::PixbufImageDecoder decoder;
    // The second argument divides pixels into size(): 2 pixels across at 2 give a width of 1.
    auto image = decoder.decode(twoPixelPng(), 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 2);
    EXPECT_EQ(image->pixelHeight(), 1);
    EXPECT_EQ(image->size().width, 1);
    EXPECT_EQ(image->pixels()[0], 0xffff0000u);
    // The blue pixel is premultiplied: 255 × 128 / 255 = 128, so alpha and blue both read 0x80.
    EXPECT_EQ(image->pixels()[1], 0x80000080u);
}

TEST(RenderImageTest, RejectsBytesThatAreNoImage)
{
    gtkbackend::PixbufImageDecoder decoder;
    // Empty input, three letters and 64 repeated bytes: none of them decodes, so each must give no
    // image.
    const std::vector<std::vector<std::uint8_t>> cases = { {}, { 'n', 'o', 't' }, std::vector<std::uint8_t>(64, 0x89) };
    for (auto& data : cases)
        EXPECT_FALSE(decoder.decode(data, 1)) << data.size() << " bytes";
    auto truncated = twoPixelPng();
    // Half a valid PNG still fails rather than yielding a partial image.
    truncated.resize(truncated.size() / 2);
    EXPECT_FALSE(decoder.decode(truncated, 1));
}

struct DrawCase {
    const char* name;
    ui::OptionalColor tint;
    // Each source pixel stretches to a 20 × 20 square of the 40 × 20 surface, so x = 5 and x = 35
    // sit well away from the seam where filtering blends the two.
    std::uint32_t left, right; // premultiplied ARGB at the centre of each half
};

class RenderImageDrawTest : public testing::TestWithParam<DrawCase> { };

TEST_P(RenderImageDrawTest, ScalesIntoTheRect)
{
    gtkbackend::PixbufImageDecoder decoder;
    auto image = decoder.decode(twoPixelPng(), 1);
    ASSERT_TRUE(image);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 20);
    cairo_t* cr = cairo_create(surface);
    {
        gtkbackend::CairoGraphicsContext context(cr);
        context.drawImage(*image, { 0, 0, 40, 20 }, GetParam().tint);
    }
    cairo_destroy(cr);
    // Cairo requires a flush before the surface's memory is read directly.
    cairo_surface_flush(surface);
    auto at = [&](int x, int y) {
        // Rows are stride bytes apart, which can exceed width × 4.
        return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface))[x];
    };
    EXPECT_EQ(at(5, 10), GetParam().left);
    EXPECT_EQ(at(35, 10), GetParam().right);
    cairo_surface_destroy(surface);
}

INSTANTIATE_TEST_SUITE_P(Tints, RenderImageDrawTest,
    testing::Values(DrawCase { "AsItIs", std::nullopt, 0xffff0000u, 0x80000080u },
        DrawCase { "TintedShape", ui::Color { 0, 1, 0, 1 }, 0xff00ff00u, 0x80008000u }),
    testsupport::CaseName());

} // namespace

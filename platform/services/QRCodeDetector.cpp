/*
 * Converts the wanted region of a pixel buffer into packed grey bytes, then hands them to ZXing
 * limited to QR codes, with harder search and rotation, and maps each result's corners back into
 * whole-buffer coordinates. layoutOf gives, per format, the bytes per pixel and each channel's
 * byte offset. greyOf uses that layout, putting any alpha over white before weighting the
 * channels. featuresInImage wraps an image's premultiplied words in a buffer and calls
 * featuresInPixels.
 */
#include "services/QRCodeDetector.h"

#include "ui/Image.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cstring>
#include <exception>

namespace services {

namespace {

    struct Layout {
        // Bytes per pixel; the remaining fields are byte offsets within one pixel.
        int bytes;
        int red, green, blue;
        int alpha; // -1: no alpha
    };

    Layout layoutOf(PixelFormat format)
    {
        switch (format) {
        case PixelFormat::Gray8:
            return { 1, 0, 0, 0, -1 };
        case PixelFormat::RGB:
            return { 3, 0, 1, 2, -1 };
        case PixelFormat::BGR:
            return { 3, 2, 1, 0, -1 };
        case PixelFormat::RGBA:
            return { 4, 0, 1, 2, 3 };
        case PixelFormat::BGRA:
            return { 4, 2, 1, 0, 3 };
        case PixelFormat::ARGB:
            return { 4, 1, 2, 3, 0 };
        case PixelFormat::ABGR:
            return { 4, 3, 2, 1, 0 };
        case PixelFormat::RGBX:
            return { 4, 0, 1, 2, -1 };
        case PixelFormat::BGRX:
            return { 4, 2, 1, 0, -1 };
        case PixelFormat::XRGB:
            return { 4, 1, 2, 3, -1 };
        case PixelFormat::XBGR:
            return { 4, 3, 2, 1, -1 };
        case PixelFormat::PremultipliedARGB32:
            // Only the size is used here, because greyOf reads this format as a whole word rather
            // than by channel offsets.
            return { 4, 0, 0, 0, -1 };
        }
        // A value outside the listed cases is read as one byte of grey.
        return { 1, 0, 0, 0, -1 };
    }

    inline std::uint8_t luminance(unsigned red, unsigned green, unsigned blue)
    {
        // The weights sum to 1000 and +500 rounds to nearest: white (255,255,255) gives 255, and
        // pure green gives (255*587+500)/1000 = 150.
        return static_cast<std::uint8_t>((red * 299 + green * 587 + blue * 114 + 500) / 1000);
    }

    // Straight alpha over white.
    inline unsigned overWhite(unsigned colour, unsigned alpha) { return (colour * alpha + 255 * (255 - alpha) + 127) / 255; }

    // The region as grey, one byte a pixel, without padding.
    std::vector<std::uint8_t> greyOf(const PixelBuffer& buffer, std::size_t stride, PixelRect region)
    {
        const Layout layout = layoutOf(buffer.format);
        std::vector<std::uint8_t> grey(static_cast<std::size_t>(region.width) * static_cast<std::size_t>(region.height));
        std::uint8_t* out = grey.data();
        for (int y = 0; y < region.height; ++y) {
            // Rows start stride bytes apart, so padding after each row is skipped; the region's x
            // offset is scaled by the pixel size.
            const std::uint8_t* row = buffer.data + static_cast<std::size_t>(region.y + y) * stride + static_cast<std::size_t>(region.x) * layout.bytes;
            for (int x = 0; x < region.width; ++x, row += layout.bytes) {
                if (buffer.format == PixelFormat::Gray8) {
                    *out++ = row[0];
                } else if (buffer.format == PixelFormat::PremultipliedARGB32) {
                    std::uint32_t word;
                    std::memcpy(&word, row, sizeof word);
                    const unsigned alpha = word >> 24;
                    // Premultiplied colour over white is the colour plus 255 minus alpha, and min
                    // caps the sum at 255. Example: alpha 0 adds 255 and gives white; alpha 128
                    // with a stored 64 gives 64+127 = 191.
                    const unsigned add = 255 - alpha;
                    *out++ = luminance(std::min(255u, ((word >> 16) & 0xff) + add), std::min(255u, ((word >> 8) & 0xff) + add), std::min(255u, (word & 0xff) + add));
                } else if (layout.alpha >= 0) {
                    // Straight alpha is blended per channel by overWhite: alpha 0 gives
                    // (255*255+127)/255 = 255, and alpha 255 leaves the channel unchanged.
                    const unsigned alpha = row[layout.alpha];
                    *out++ = luminance(overWhite(row[layout.red], alpha), overWhite(row[layout.green], alpha), overWhite(row[layout.blue], alpha));
                } else {
                    *out++ = luminance(row[layout.red], row[layout.green], row[layout.blue]);
                }
            }
        }
        return grey;
    }

} // namespace

int bytesPerPixel(PixelFormat format) { return layoutOf(format).bytes; }

std::vector<QRCodeFeature> QRCodeDetector::featuresInPixels(const PixelBuffer& buffer, std::optional<PixelRect> region)
{
    if (!buffer.data || buffer.width <= 0 || buffer.height <= 0)
        return {};
    const std::size_t rowBytes = static_cast<std::size_t>(buffer.width) * static_cast<std::size_t>(bytesPerPixel(buffer.format));
    const std::size_t stride = buffer.bytesPerRow ? buffer.bytesPerRow : rowBytes;
    // A nonzero bytesPerRow shorter than one packed row cannot hold the pixels, so there are no
    // features.
    if (stride < rowBytes)
        return {};

    PixelRect area { 0, 0, buffer.width, buffer.height };
    if (region) {
        // The region is clipped to the buffer, with negative sizes taken as zero. Example: x -10
        // and width 50 on a 30-wide buffer give left 0, right clamp(40) = 30, width 30.
        const int left = std::clamp(region->x, 0, buffer.width);
        const int top = std::clamp(region->y, 0, buffer.height);
        const int right = std::clamp(region->x + std::max(0, region->width), 0, buffer.width);
        const int bottom = std::clamp(region->y + std::max(0, region->height), 0, buffer.height);
        area = { left, top, right - left, bottom - top };
    }
    if (area.width <= 0 || area.height <= 0)
        return {};

    const auto grey = greyOf(buffer, stride, area);
    // Lum tells ZXing the bytes are one grey byte a pixel, which matches greyOf's output.
    ZXing::ImageView view(grey.data(), area.width, area.height, ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);

    // The pictures come from outside (pages, files, cameras): a decoder fault is no code found.
    ZXing::Results results;
    try {
        results = ZXing::ReadBarcodes(view, hints);
    } catch (const std::exception&) {
        return {};
    }
    std::vector<QRCodeFeature> features;
    for (const auto& result : results) {
        if (!result.isValid())
            continue;
        QRCodeFeature feature;
        // A code with binary content leaves messageString absent.
        if (result.contentType() != ZXing::ContentType::Binary)
            feature.messageString = result.text();
        const auto& position = result.position();
        for (int i = 0; i < 4; ++i)
            feature.corners[static_cast<std::size_t>(i)] = { static_cast<double>(position[i].x + area.x), static_cast<double>(position[i].y + area.y) };
        features.push_back(std::move(feature));
    }
    return features;
}

std::vector<QRCodeFeature> QRCodeDetector::featuresInImage(const ui::Image& image)
{
    if (image.pixels().empty())
        return {};
    PixelBuffer buffer;
    buffer.data = reinterpret_cast<const std::uint8_t*>(image.pixels().data());
    buffer.width = image.pixelWidth();
    buffer.height = image.pixelHeight();
    buffer.format = PixelFormat::PremultipliedARGB32;
    // bytesPerRow stays 0, so rows are taken as width words with no padding.
    return featuresInPixels(buffer);
}

} // namespace services

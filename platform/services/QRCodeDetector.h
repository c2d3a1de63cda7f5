#pragma once

// Finds QR codes in still pictures and camera frames. Pixels come in any of the usual layouts:
// one byte of grey, three bytes of colour, four bytes with straight alpha or a padding byte, or
// the platform's own images (premultiplied ARGB32 words). Transparent pixels count as white, as
// a code printed on a transparent background is meant to be read dark on light.
#include "ui/Geometry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Image;
}

namespace services {

enum class PixelFormat {
    Gray8,
    RGB,
    BGR,
    RGBA,
    BGRA,
    ARGB,
    ABGR,
    RGBX,
    BGRX,
    XRGB,
    XBGR,
    // One native-endian 32-bit word per pixel, alpha in the top byte, colour premultiplied.
    PremultipliedARGB32,
};

// Bytes per pixel of a format.
int bytesPerPixel(PixelFormat);

// Borrowed pixels, row by row; bytesPerRow 0 means rows follow each other without padding.
struct PixelBuffer {
    const std::uint8_t* data { nullptr };
    int width { 0 };
    int height { 0 };
    std::size_t bytesPerRow { 0 };
    PixelFormat format { PixelFormat::Gray8 };
};

// A rectangle of whole pixels.
struct PixelRect {
    int x { 0 };
    int y { 0 };
    int width { 0 };
    int height { 0 };
};

struct QRCodeFeature {
    // The code's text; absent for a code that carries bytes rather than text.
    std::optional<std::string> messageString;
    // Corners in the pixels of the whole buffer: top left, top right, bottom right, bottom left.
    std::array<ui::Point, 4> corners {};
};

class QRCodeDetector {
public:
    // Every QR code in the image, in the order found; none for an empty image.
    static std::vector<QRCodeFeature> featuresInImage(const ui::Image&);

    // The same over raw pixels, looking only inside `region` (clipped to the buffer) when one is
    // given. A buffer that does not hold its own size (no data, no area, rows shorter than a
    // row of pixels) has no features.
    static std::vector<QRCodeFeature> featuresInPixels(const PixelBuffer&, std::optional<PixelRect> region = std::nullopt);
};

} // namespace services

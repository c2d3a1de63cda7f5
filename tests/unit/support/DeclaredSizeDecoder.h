#pragma once

// Images of a size and no content for unit tests: PNG headers that declare a size, and a decoder
// that makes an image of the size a header declares, in one colour, counting its decodes (and,
// when asked, shrinks it while it "reads" it).
#include "ui/Image.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace imagetest {

class DeclaredSizeDecoder final : public ui::ImageDecoder {
public:
    std::shared_ptr<ui::Image> decode(const std::vector<std::uint8_t>& data, double scale) override
    {
        auto size = declaredPixelSize(data);
        if (!size)
            return nullptr;
        ++decodes;
        return std::make_shared<ui::Image>(size->width, size->height, scale, std::vector<std::uint32_t>(size_t(size->width) * size_t(size->height), 0xFF336699u));
    }
    // As a decoder that shrinks the image while it reads it, never holding it whole.
    std::shared_ptr<ui::Image> decodeScaled(const std::vector<std::uint8_t>& data, double scale, ui::PixelSize pixelSize) override
    {
        if (!shrinksWhileReading)
            return ui::ImageDecoder::decodeScaled(data, scale, pixelSize);
        ++decodes;
        return std::make_shared<ui::Image>(pixelSize.width, pixelSize.height, scale, std::vector<std::uint32_t>(size_t(pixelSize.width) * size_t(pixelSize.height), 0xFF336699u));
    }
    bool decodesWholeToScale(const std::vector<std::uint8_t>&) override { return !shrinksWhileReading; }
    int decodes { 0 };
    bool shrinksWhileReading { false };
};

// The signature and header chunk of a PNG of that size.
inline std::vector<std::uint8_t> pngHeader(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> bytes = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R' };
    for (std::uint32_t side : { width, height })
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(std::uint8_t(side >> shift));
    return bytes;
}

} // namespace imagetest

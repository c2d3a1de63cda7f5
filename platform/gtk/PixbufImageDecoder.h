#pragma once

// Decodes PNG, JPEG, GIF (first frame) and the other formats gdk-pixbuf knows into premultiplied
// ARGB32 images. An image whose header declares a size above the standard limits is given up
// as soon as the header is read; a scaled decode asks the loader for the smaller size, so the
// whole-size pixels live only inside the decode, and a PNG whose rows come in order is shrunk
// row by row while it is read (gtk/ScaledPngReader.h), so they never exist at all.
#include "ui/Image.h"

namespace gtkbackend {

class PixbufImageDecoder final : public ui::ImageDecoder {
public:
    std::shared_ptr<ui::Image> decode(const std::vector<std::uint8_t>& data, double scale) override;
    std::shared_ptr<ui::Image> decodeScaled(const std::vector<std::uint8_t>& data, double scale, ui::PixelSize) override;
    std::optional<ui::PixelSize> declaredPixelSize(const std::vector<std::uint8_t>& data) override;
    bool decodesWholeToScale(const std::vector<std::uint8_t>& data) override;

private:
    std::shared_ptr<ui::Image> decodeTo(const std::vector<std::uint8_t>& data, double scale, std::optional<ui::PixelSize> target);
};

} // namespace gtkbackend

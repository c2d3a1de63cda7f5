#pragma once

// Decodes PNG, JPEG, GIF (first frame) and the other formats gdk-pixbuf knows into premultiplied
// ARGB32 images. An image whose header declares a size above the standard limits is given up
// as soon as the header is read.
#include "ui/Image.h"

namespace gtkbackend {

class PixbufImageDecoder final : public ui::ImageDecoder {
public:
    std::shared_ptr<ui::Image> decode(const std::vector<std::uint8_t>& data, double scale) override;
    std::optional<ui::PixelSize> declaredPixelSize(const std::vector<std::uint8_t>& data) override;
};

} // namespace gtkbackend

#pragma once

// A decoded bitmap with its scale (points = pixels / scale). Images are decoded by the
// backend's decoder (gdk-pixbuf on the desktop); images of the bundle are found by name.
#include "ui/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class Image {
public:
    // Premultiplied ARGB32 pixels in native byte order (Cairo's image format), row by row.
    Image(int pixelWidth, int pixelHeight, double scale, std::vector<std::uint32_t> pixels);

    int pixelWidth() const { return m_pixelWidth; }
    int pixelHeight() const { return m_pixelHeight; }
    double scale() const { return m_scale; }
    Size size() const { return { m_pixelWidth / m_scale, m_pixelHeight / m_scale }; }
    const std::vector<std::uint32_t>& pixels() const { return m_pixels; }

    // How an image view draws the image: as it is, or (template) only its shape in the view's
    // tint colour.
    enum class RenderingMode { Automatic, AlwaysOriginal, AlwaysTemplate };
    RenderingMode renderingMode() const { return m_renderingMode; }
    // A copy drawn in that mode.
    std::shared_ptr<Image> imageWithRenderingMode(RenderingMode) const;

    // The bundle image of that name: "name", "name.png", then "name@2x.png" and "name@3x.png"
    // (scale from the suffix). Names that would leave the bundle find nothing.
    static std::shared_ptr<Image> imageNamed(std::string_view name);
    static std::shared_ptr<Image> imageWithData(const std::vector<std::uint8_t>& data, double scale = 1);
    static std::shared_ptr<Image> imageWithContentsOfFile(const std::string& path);

private:
    int m_pixelWidth;
    int m_pixelHeight;
    double m_scale;
    std::vector<std::uint32_t> m_pixels;
    RenderingMode m_renderingMode { RenderingMode::Automatic };
};

class ImageDecoder {
public:
    virtual ~ImageDecoder() = default;
    // Nothing when the bytes are no image the decoder knows.
    virtual std::shared_ptr<Image> decode(const std::vector<std::uint8_t>& data, double scale) = 0;

    static ImageDecoder* current();
    static void install(std::shared_ptr<ImageDecoder>);
};

} // namespace ui

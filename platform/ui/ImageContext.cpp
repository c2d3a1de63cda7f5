#include "ui/ImageContext.h"

#include "ui/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

namespace {

// Premultiplied ARGB32 of a colour.
std::uint32_t premultiplied(const Color& c, double coverage = 1)
{
    double a = std::clamp(c.alpha * coverage, 0.0, 1.0);
    auto channel = [a](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * a * 255)); };
    return (static_cast<std::uint32_t>(std::lround(a * 255)) << 24) | (channel(c.red) << 16) | (channel(c.green) << 8) | channel(c.blue);
}

std::uint32_t over(std::uint32_t src, std::uint32_t dst)
{
    std::uint32_t sa = src >> 24;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        std::uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
        out |= std::min<std::uint32_t>(255, s + (d * (255 - sa) + 127) / 255) << shift;
    }
    return out;
}

// The source where the destination is: every channel of the source scaled by the destination's alpha.
std::uint32_t sourceIn(std::uint32_t src, std::uint32_t dst)
{
    std::uint32_t da = dst >> 24;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((((src >> shift) & 0xFF) * da + 127) / 255) << shift;
    return out;
}

// The built-in rasteriser: axis-aligned rectangles and images (nearest pixel), with translation
// and scale; rotated drawing, text and paths are left to the backend.
class RasterContext final : public GraphicsContext {
public:
    RasterContext(int width, int height, double scale, bool opaque)
        : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height, opaque ? 0xFF000000u : 0u)
    {
        m_ctm = AffineTransform::scale(scale, scale);
    }

    void setBlendMode(BlendMode mode) { m_mode = mode; }
    const std::vector<std::uint32_t>& pixels() const { return m_pixels; }

    void save() override { m_stack.push_back(m_ctm); }
    void restore() override
    {
        if (m_stack.empty())
            return;
        m_ctm = m_stack.back();
        m_stack.pop_back();
    }
    void concatTransform(const AffineTransform& t) override { m_ctm = t.concat(m_ctm); }
    void clipToRect(Rect) override { }
    void beginTransparencyLayer(double) override { }
    void endTransparencyLayer() override { }

    void fillRect(Rect rect, const Color& color) override
    {
        const std::uint32_t src = premultiplied(color);
        forEachPixel(rect, [&](int, int, double, double) { return src; });
    }
    void fillRoundedRect(Rect rect, double, const Color& color) override { fillRect(rect, color); }
    void strokeRoundedRect(Rect, double, const Color&, double) override { }
    void fillPath(const Path&, const Color&) override { }
    void strokePath(const Path&, const Color&, double) override { }
    void drawText(const std::string&, Rect, const Font&, const Color&, TextAlignment) override { }

    void drawImage(const Image& image, Rect rect, const OptionalColor& tint) override
    {
        if (image.pixelWidth() <= 0 || image.pixelHeight() <= 0 || rect.isEmpty())
            return;
        const auto& source = image.pixels();
        forEachPixel(rect, [&](int, int, double u, double v) {
            int sx = std::clamp(static_cast<int>(u * image.pixelWidth()), 0, image.pixelWidth() - 1);
            int sy = std::clamp(static_cast<int>(v * image.pixelHeight()), 0, image.pixelHeight() - 1);
            std::uint32_t pixel = source[static_cast<size_t>(sy) * image.pixelWidth() + sx];
            return tint ? premultiplied(*tint, (pixel >> 24) / 255.0) : pixel;
        });
    }

private:
    // Runs over the device pixels whose centres lie in the rectangle; `source` gets the pixel
    // and its place in the rectangle (0 to 1 across and down) and gives the colour to blend.
    template<typename Source> void forEachPixel(Rect rect, Source source)
    {
        Point a = m_ctm.apply(rect.origin), b = m_ctm.apply({ rect.maxX(), rect.maxY() });
        double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x), y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
        if (x1 <= x0 || y1 <= y0)
            return;
        int px0 = std::max(0, static_cast<int>(std::ceil(x0 - 0.5))), px1 = std::min(m_width, static_cast<int>(std::ceil(x1 - 0.5)));
        int py0 = std::max(0, static_cast<int>(std::ceil(y0 - 0.5))), py1 = std::min(m_height, static_cast<int>(std::ceil(y1 - 0.5)));
        for (int y = py0; y < py1; ++y) {
            for (int x = px0; x < px1; ++x) {
                double u = (x + 0.5 - a.x) / (b.x - a.x), v = (y + 0.5 - a.y) / (b.y - a.y);
                auto& dst = m_pixels[static_cast<size_t>(y) * m_width + x];
                std::uint32_t src = source(x, y, u, v);
                dst = m_mode == BlendMode::SourceIn ? sourceIn(src, dst) : over(src, dst);
            }
        }
    }

    int m_width;
    int m_height;
    std::vector<std::uint32_t> m_pixels;
    AffineTransform m_ctm;
    std::vector<AffineTransform> m_stack;
    BlendMode m_mode { BlendMode::Normal };
};

class RasterImageContext final : public ImageContext {
public:
    RasterImageContext(Size size, bool opaque, double scale)
        : m_scale(scale)
        , m_raster(pixelsFor(size.width, scale), pixelsFor(size.height, scale), scale, opaque)
        , m_width(pixelsFor(size.width, scale))
        , m_height(pixelsFor(size.height, scale))
    {
    }

    static int pixelsFor(double points, double scale) { return static_cast<int>(std::ceil(points * scale - 1e-9)); }

    GraphicsContext& context() override { return m_raster; }
    void setBlendMode(BlendMode mode) override { m_raster.setBlendMode(mode); }
    std::shared_ptr<Image> makeImage() override { return std::make_shared<Image>(m_width, m_height, m_scale, m_raster.pixels()); }

private:
    double m_scale;
    RasterContext m_raster;
    int m_width;
    int m_height;
};

ImageContext::Factory& installedFactory()
{
    static ImageContext::Factory factory;
    return factory;
}

} // namespace

std::unique_ptr<ImageContext> ImageContext::begin(Size size, bool opaque, double scale)
{
    if (!(size.width > 0) || !(size.height > 0) || !(scale > 0))
        return nullptr;
    if (auto& factory = installedFactory())
        return factory(size, opaque, scale);
    return std::make_unique<RasterImageContext>(size, opaque, scale);
}

void ImageContext::install(Factory factory)
{
    installedFactory() = std::move(factory);
}

} // namespace ui

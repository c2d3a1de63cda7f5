#pragma once

// An off-screen bitmap to draw into, in points at a scale, and to take an image from: the
// platform's image context. Drawn with Cairo in every backend, so images made here are the same
// in tests and in the application. Text is drawn with a plain face (no shaping): images made
// here carry little text.
#include "ui/GraphicsContext.h"

#include <memory>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace ui {

class View;

enum class FillRule { Winding, EvenOdd };

// How later drawing combines with what is there: over it, or only where it is (the result takes
// the new colour and keeps the old alpha).
enum class BlendMode { Normal, SourceIn };

class ImageContext final : public GraphicsContext {
public:
    // A transparent (or, when opaque, black) canvas of `size` points at `scale` pixels a point
    // (0: 1); pixel sizes are rounded up. Invalid when the size has no area.
    ImageContext(Size size, bool opaque, double scale);
    ~ImageContext() override;
    ImageContext(const ImageContext&) = delete;
    ImageContext& operator=(const ImageContext&) = delete;

    bool isValid() const { return m_cr != nullptr; }
    Size size() const { return m_size; }
    double scale() const { return m_scale; }

    // The picture drawn so far (null for an invalid context).
    std::shared_ptr<Image> image() const;

    void fillPath(const Path&, const Color&, FillRule);
    void setBlendMode(BlendMode);
    // Draws a view and its subtree as the renderer does, its bounds at the context's origin.
    void renderView(const View&);

    // ^GraphicsContext
    void save() override;
    void restore() override;
    void concatTransform(const AffineTransform&) override;
    void clipToRect(Rect) override;
    void beginTransparencyLayer(double alpha) override;
    void endTransparencyLayer() override;
    void fillRect(Rect, const Color&) override;
    void fillRoundedRect(Rect, double radius, const Color&) override;
    void strokeRoundedRect(Rect, double radius, const Color&, double lineWidth) override;
    void fillPath(const Path& path, const Color& color) override { fillPath(path, color, FillRule::Winding); }
    void strokePath(const Path&, const Color&, double lineWidth) override;
    void drawText(const std::string&, Rect, const Font&, const Color&, TextAlignment) override;
    void drawImage(const Image&, Rect, const OptionalColor& tint = std::nullopt) override;

private:
    void setColor(const Color&);
    void addPath(const Path&);
    void addRoundedRect(Rect, double radius);

    Size m_size;
    double m_scale { 1 };
    int m_pixelWidth { 0 };
    int m_pixelHeight { 0 };
    cairo_surface_t* m_surface { nullptr };
    cairo_t* m_cr { nullptr };
    std::vector<double> m_layerAlphas;
};

// Box-convolves 8-bit four-channel pixels (any channel order: each channel alone) with a square
// box of side `kernelSide`, pixels beyond the edges taken from the nearest edge. Source and
// destination hold `height` rows of `rowBytes` bytes. Returns 0, or a negative code when the
// side is not a positive odd number or the sizes do not fit (the destination is then untouched).
long boxConvolveARGB8888(const std::uint8_t* source, std::uint8_t* destination, int width, int height, std::size_t rowBytes, int kernelSide);

// The codes boxConvolveARGB8888 returns on a bad argument.
constexpr long kBoxConvolveInvalidKernelSize = -21773;
constexpr long kBoxConvolveInvalidSize = -21766;

} // namespace ui

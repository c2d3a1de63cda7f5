#pragma once

// An off-screen bitmap to draw into, in points at a scale, and to take an image from: the
// platform's image context. Drawn by the Cairo painter the window draws with too, so images made
// here are the same in tests and in the application. Text is drawn with a plain face (no
// shaping): images made here carry little text.
#include "ui/CairoHandle.h"
#include "ui/CairoPainter.h"

#include <memory>
#include <vector>

namespace ui {

class View;

class ImageContext final : public CairoPainter {
public:
    // A transparent (or, when opaque, black) canvas of `size` points at `scale` pixels a point
    // (0: 1); pixel sizes are rounded up. Invalid when the size has no area.
    ImageContext(Size size, bool opaque, double scale);
    ~ImageContext() override;
    ImageContext(const ImageContext&) = delete;
    ImageContext& operator=(const ImageContext&) = delete;

    bool isValid() const { return cairo() != nullptr; }
    Size size() const { return m_size; }
    double scale() const { return m_scale; }

    // The picture drawn so far (null for an invalid context).
    std::shared_ptr<Image> image() const;

    // Draws a view and its subtree as the renderer does, its bounds at the context's origin.
    void renderView(const View&);

private:
    Size m_size;
    double m_scale { 1 };
    int m_pixelWidth { 0 };
    int m_pixelHeight { 0 };
    CairoPtr<cairo_surface_t> m_surface;
    CairoPtr<cairo_t> m_context;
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

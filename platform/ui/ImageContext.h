#pragma once

// An off-screen bitmap to draw into, the platform's image context: a size in points at a scale,
// opaque or not, drawn through a graphics context (points, origin at the top left), then read
// back as an image of size x scale pixels. The desktop backend draws with Cairo; without a
// backend a small built-in rasteriser draws rectangles and images (text and paths need the
// backend).
#include "ui/GraphicsContext.h"

#include <functional>
#include <memory>

namespace ui {

class Image;

// How later drawing combines with what is there: over it, or keeping only where it is (the
// result takes the new colour and the old alpha).
enum class BlendMode { Normal, SourceIn };

class ImageContext {
public:
    virtual ~ImageContext() = default;

    virtual GraphicsContext& context() = 0;
    virtual void setBlendMode(BlendMode) = 0;
    // The bitmap as it is now, at the context's scale.
    virtual std::shared_ptr<Image> makeImage() = 0;

    // Nothing for an empty size or a scale that is not positive.
    static std::unique_ptr<ImageContext> begin(Size, bool opaque, double scale);

    using Factory = std::function<std::unique_ptr<ImageContext>(Size, bool opaque, double scale)>;
    // The backend's contexts; an empty factory restores the built-in one.
    static void install(Factory);
};

} // namespace ui

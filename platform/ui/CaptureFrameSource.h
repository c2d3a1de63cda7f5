#pragma once

// What a live preview shows: a source of camera frames that hands each new frame to its one
// handler on the main queue. The camera service's capture sessions are such sources; a preview
// tells them where in it codes are read by a rect of interest.
#include "ui/Geometry.h"

#include <functional>
#include <memory>

namespace ui {

class Image;

// Where codes are read: a rectangle of a preview of the given size that shows the frames
// aspect-filled (scaled to cover it, centred, the overflow cut).
struct RectOfInterest {
    Rect rect;
    Size previewSize;
};

class CaptureFrameSource {
public:
    using FrameHandler = std::function<void(std::shared_ptr<const Image>)>;

    virtual ~CaptureFrameSource() = default;
    virtual void setFrameHandler(FrameHandler) = 0;
};

} // namespace ui

#pragma once

// The image grown or cropped by per-side insets (points; negative grows, positive crops), the
// added margin filled with a colour (none: left transparent). Null when the result would have
// no area.
#include "ui/Color.h"
#include "ui/Geometry.h"

#include <memory>

namespace ui {
class Image;
}

std::shared_ptr<ui::Image> imageByInsetEdge(const ui::Image&, ui::EdgeInsets insets, const ui::OptionalColor& color);

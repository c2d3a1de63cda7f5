#pragma once

// Recolours a button's image or background image for one control state: the copy keeps the
// image's shape (its alpha) and takes the colour everywhere else.
#include "ui/Button.h"
#include "ui/Color.h"

#include <memory>
#include <vector>

struct UIButtonTintImage {
    // setImageTintColor:forState:. Only a state with an image of its own changes; a button
    // that shows no image logs that it has none.
    static void setImageTintColor(ui::Button&, const ui::Color&, unsigned state);
    // setBackgroundTintColor:forState:. A state without a background image logs that.
    static void setBackgroundTintColor(ui::Button&, const ui::Color&, unsigned state);
    // tintButtonImages:withColor:forState: and tintButtonBackgrounds:withColor:forState:, for
    // every button in order.
    static void tintButtonImages(const std::vector<std::shared_ptr<ui::Button>>&, const ui::Color&, unsigned state);
    static void tintButtonBackgrounds(const std::vector<std::shared_ptr<ui::Button>>&, const ui::Color&, unsigned state);
    // tintedImageWithColor:image:. The copy has the image's size in points at the main screen's
    // scale; nothing for no image or an empty one.
    static std::shared_ptr<ui::Image> tintedImageWithColor(const ui::Color&, const std::shared_ptr<ui::Image>&);
};

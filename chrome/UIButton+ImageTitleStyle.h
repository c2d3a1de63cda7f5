#pragma once

// Arranges a button's image and title in one of eleven layouts by setting their edge insets.
#include "ui/Button.h"

// The layouts, by number: 0 image left of the title, p apart; 1 the platform's own; 2 title
// left of the image; 3 image above the title, both centred across; 4 title above the image,
// the pair centred; 5 title p below the top edge; 6 title p above the bottom edge; 7 title p
// above the image; 8 title p below the image; 9 title p in from the left edge and image p in
// from the right; 10 image p in from the left and title p in from the right. In 5 to 8 the
// image is centred across.
struct UIButtonImageTitleStyle {
    // setButtonImageTitleStyle:padding:. A button without an image or without a title text,
    // and a style outside 0 to 10, get zero insets.
    static void setButtonImageTitleStyle(ui::Button&, long style, double padding);
};

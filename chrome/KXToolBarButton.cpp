/*
 * Builds the fixed demonstration button and lays out its image and title as one centred column.
 * The layout is recomputed from the current title and image on every layout pass.
 */
#include "chrome/KXToolBarButton.h"

#include "ui/GraphicsContext.h"
#include "ui/Image.h"

#include <algorithm>

std::shared_ptr<KXToolBarButton> KXToolBarButton::make(ui::Rect frame)
{
    auto button = std::make_shared<KXToolBarButton>();
    button->setFrame(frame);
    button->setFrame({ 0, 0, 128, 128 });
    button->setCenter({ 128, 128 });
    button->setClipsToBounds(false);
    button->setBackgroundImage(ui::Image::imageNamed("jquery-mobile-icon.png"), ui::ControlStateNormal);
    button->setTitle("Button", ui::ControlStateNormal);
    button->setTitleFont(ui::Font::systemFont(24));
    button->setTitleColor(ui::Color::black(), ui::ControlStateNormal);
    button->setTitleColor(ui::Color { 1, 0, 0, 1 }, ui::ControlStateHighlighted);
    // The button answers to no "buttonTouchedUpInside:": the runtime finds no such action, so
    // a touch sends nothing.
    button->addTarget(button->weakFromThis(), "buttonTouchedUpInside:", ui::ControlEventTouchUpInside);
    return button;
}

void KXToolBarButton::layoutSubviews()
{
    Button::layoutSubviews();
    const ui::Rect bounds = this->bounds();
    const std::string title = currentTitle();
    // The title is measured with the button's width as the wrapping limit, so a long title grows
    // taller instead of wider.
    const ui::Size titleSize = ui::TextMeasurer::measureText(title, titleFont(), bounds.width());
    const ui::Size imageSize = imageRect().size;
    // Worked example: a 40-point image and a 20-point title make a 62-point column; in 128-point
    // bounds, the top is 64 − 31 = 33 and the title starts at 33 + 40 + 2 = 75.
    const double columnHeight = imageSize.height + imageTitleGap + titleSize.height;
    const double top = bounds.midY() - columnHeight / 2;
    setImageRect({ bounds.midX() - imageSize.width / 2, top, imageSize.width, imageSize.height });
    // The title's x uses half the width, where the image uses midX; the two agree only when the
    // bounds origin x is 0.
    setTitleRect({ bounds.width() / 2 - titleSize.width / 2, top + imageSize.height + imageTitleGap, titleSize.width, titleSize.height });
}

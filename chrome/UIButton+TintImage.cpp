/*
 * Recolours button images by drawing each one into a fresh bitmap and filling over it with
 * source-in blending, so the colour takes the image's alpha. The per-button setters swap in that
 * copy for one state, and the list versions call them for each non-null button.
 */
#include "chrome/UIButton+TintImage.h"

#include "base/Log.h"
#include "ui/Device.h"
#include "ui/Image.h"
#include "ui/ImageContext.h"

void UIButtonTintImage::setImageTintColor(ui::Button& button, const ui::Color& color, unsigned state)
{
    // This checks the image the button currently shows. The state's own image is fetched next, and
    // a state without one changes nothing and logs nothing.
    if (!button.currentImage()) {
        base::log(button.description() + " UIButton does not have any image to tint.");
        return;
    }
    if (auto image = button.ownImageForState(state))
        button.setImage(tintedImageWithColor(color, image), state);
}

void UIButtonTintImage::setBackgroundTintColor(ui::Button& button, const ui::Color& color, unsigned state)
{
    auto background = button.backgroundImageForState(state);
    if (!background) {
        base::log(button.description() + " UIButton does not have any background image to tint.");
        return;
    }
    // The tinted copy replaces the background only for this state.
    button.setBackgroundImage(tintedImageWithColor(color, background), state);
}

void UIButtonTintImage::tintButtonImages(const std::vector<std::shared_ptr<ui::Button>>& buttons, const ui::Color& color, unsigned state)
{
    for (const auto& button : buttons) {
        if (button)
            setImageTintColor(*button, color, state);
    }
}

void UIButtonTintImage::tintButtonBackgrounds(const std::vector<std::shared_ptr<ui::Button>>& buttons, const ui::Color& color, unsigned state)
{
    for (const auto& button : buttons) {
        if (button)
            setBackgroundTintColor(*button, color, state);
    }
}

std::shared_ptr<ui::Image> UIButtonTintImage::tintedImageWithColor(const ui::Color& color, const std::shared_ptr<ui::Image>& image)
{
    if (!image)
        return nullptr;
    const ui::Size size = image->size();
    // The bitmap is sized in points at the current device's scale, not at the source image's
    // scale.
    ui::ImageContext bitmap(size, false, ui::Device::current().scale);
    // A bitmap that cannot be made, such as one of empty size, gives null.
    if (!bitmap.isValid())
        return nullptr;
    const ui::Rect area { 0, 0, size.width, size.height };
    // The context's origin is at the top left and images draw upright in it, so no flip is
    // needed before drawing the bitmap.
    bitmap.drawImage(*image, area);
    // Source-in: every pixel keeps the image's alpha and takes the colour.
    bitmap.setBlendMode(ui::BlendMode::SourceIn);
    // After the source-in mode is set, this fill colours only where the drawn image has alpha.
    bitmap.fillRect(area, color);
    return bitmap.image();
}

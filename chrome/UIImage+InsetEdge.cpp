#include "chrome/UIImage+InsetEdge.h"

#include "ui/Image.h"
#include "ui/ImageContext.h"

std::shared_ptr<ui::Image> imageByInsetEdge(const ui::Image& image, ui::EdgeInsets insets, const ui::OptionalColor& color)
{
    const ui::Size original = image.size();
    // The new size; nothing when the insets leave none.
    const double width = original.width - (insets.left + insets.right);
    const double height = original.height - (insets.top + insets.bottom);
    if (!(width > 0) || !(height > 0))
        return nullptr;
    // Canvas at the image's scale.
    ui::ImageContext context({ width, height }, false, image.scale());
    if (!context.isValid())
        return nullptr;
    const ui::Rect place { -insets.left, -insets.top, original.width, original.height };
    // Margin colour: the canvas and the image's place, filled even-odd: exactly the margin the image leaves.
    if (color) {
        ui::Path band = ui::Path::rect({ 0, 0, width, height });
        for (const auto& element : ui::Path::rect(place).elements)
            band.elements.push_back(element);
        context.fillPath(band, *color, ui::FillRule::EvenOdd);
    }
    // The image at its place.
    context.drawImage(image, place);
    return context.image();
}

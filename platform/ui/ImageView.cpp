#include "ui/ImageView.h"

#include "ui/GraphicsContext.h"

#include <algorithm>

namespace ui {

std::shared_ptr<ImageView> ImageView::make(std::shared_ptr<Image> image)
{
    Rect frame;
    if (image)
        frame.size = image->size();
    auto view = std::make_shared<ImageView>(frame);
    view->m_image = std::move(image);
    return view;
}

void ImageView::setImage(std::shared_ptr<Image> image)
{
    m_image = std::move(image);
    setNeedsDisplay();
}

void ImageView::setContentMode(ContentMode mode)
{
    m_contentMode = mode;
    setNeedsDisplay();
}

Rect ImageView::imageRect() const
{
    Rect b = bounds();
    if (!m_image)
        return {};
    Size s = m_image->size();
    if (s.width <= 0 || s.height <= 0)
        return {};
    switch (m_contentMode) {
    case ContentMode::ScaleToFill:
        return b;
    case ContentMode::Center:
        return { b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height };
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        double sx = b.width() / s.width, sy = b.height() / s.height;
        double scale = m_contentMode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        Size d { s.width * scale, s.height * scale };
        return { b.midX() - d.width / 2, b.midY() - d.height / 2, d.width, d.height };
    }
    }
    return b;
}

void ImageView::draw(GraphicsContext& context) const
{
    if (!m_image)
        return;
    Rect r = imageRect();
    if (r.isEmpty())
        return;
    // A template image is only a shape, drawn in the tint colour.
    OptionalColor tint;
    if (m_image->renderingMode() == Image::RenderingMode::AlwaysTemplate)
        tint = tintColor().value_or(Color { 0, 122.0 / 255, 1, 1 });
    // Aspect fill spills over the bounds; it is cut at the edges.
    if (m_contentMode == ContentMode::ScaleAspectFill) {
        context.save();
        context.clipToRect(bounds());
        context.drawImage(*m_image, r, tint);
        context.restore();
        return;
    }
    context.drawImage(*m_image, r, tint);
}

} // namespace ui

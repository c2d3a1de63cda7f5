#include "ui/Button.h"

#include "ui/Image.h"

#include <algorithm>

namespace ui {

// Control.

void Control::addTarget(std::weak_ptr<Object> target, std::string action, unsigned events)
{
    m_targets.push_back({ { std::move(target), std::move(action) }, {}, events });
}

void Control::removeTarget(const Object* target, std::string_view action, unsigned events)
{
    std::erase_if(m_targets, [&](const Entry& entry) {
        bool sameTarget = !target || entry.action.target.lock().get() == target;
        bool sameAction = action.empty() || entry.action.selector == action;
        return sameTarget && sameAction && (entry.events & events);
    });
}

void Control::addHandler(std::function<void(Control&)> handler, unsigned events)
{
    m_targets.push_back({ {}, std::move(handler), events });
}

void Control::sendActionsForControlEvents(unsigned events)
{
    auto keep = weak_from_this().lock();
    auto entries = m_targets;
    for (auto& entry : entries) {
        if (!(entry.events & events))
            continue;
        if (entry.handler)
            entry.handler(*this);
        else
            entry.action.send(this);
    }
}

void Control::setEnabled(bool enabled)
{
    m_enabled = enabled;
    setNeedsDisplay();
}

void Control::setSelected(bool selected)
{
    m_selected = selected;
    setNeedsDisplay();
}

void Control::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    setNeedsDisplay();
}

unsigned Control::state() const
{
    unsigned s = ControlStateNormal;
    if (m_highlighted)
        s |= ControlStateHighlighted;
    if (!m_enabled)
        s |= ControlStateDisabled;
    if (m_selected)
        s |= ControlStateSelected;
    return s;
}

void Control::touchesBegan(Point)
{
    if (!m_enabled)
        return;
    m_tracking = true;
    setHighlighted(true);
    sendActionsForControlEvents(ControlEventTouchDown);
}

void Control::touchesMoved(Point p)
{
    if (m_tracking)
        setHighlighted(pointInside(p));
}

void Control::touchesEnded(Point p)
{
    if (!m_tracking)
        return;
    m_tracking = false;
    setHighlighted(false);
    sendActionsForControlEvents(pointInside(p) ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
}

void Control::touchesCancelled()
{
    if (!m_tracking)
        return;
    m_tracking = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchCancel);
}

// Button.

void Button::setTitle(std::string title, unsigned state)
{
    m_titles[state] = std::move(title);
    setNeedsDisplay();
}

std::string Button::titleForState(unsigned state) const { return lookup(m_titles, state); }

void Button::setTitleColor(Color color, unsigned state)
{
    m_titleColors[state] = color;
    setNeedsDisplay();
}

OptionalColor Button::titleColorForState(unsigned state) const { return lookup(m_titleColors, state); }

void Button::setImage(std::shared_ptr<Image> image, unsigned state)
{
    m_images[state] = std::move(image);
    setNeedsDisplay();
}

std::shared_ptr<Image> Button::imageForState(unsigned state) const { return lookup(m_images, state); }

void Button::setBackgroundImage(std::shared_ptr<Image> image, unsigned state)
{
    m_backgroundImages[state] = std::move(image);
    setNeedsDisplay();
}

std::shared_ptr<Image> Button::backgroundImageForState(unsigned state) const { return lookup(m_backgroundImages, state); }

void Button::setTitleFont(Font font)
{
    m_font = font;
    setNeedsDisplay();
}

void Button::setImagePosition(ImagePosition position, double spacing)
{
    m_imagePosition = position;
    m_spacing = spacing;
    setNeedsDisplay();
}

void Button::layoutContent(Rect& imageRect, Rect& titleRect) const
{
    Rect b = bounds();
    auto image = currentImage();
    std::string title = currentTitle();
    Size text = title.empty() ? Size {} : TextMeasurer::measureText(title, m_font);
    text.width = std::min(text.width, b.width());
    Size picture = image ? image->size() : Size {};
    bool both = image && !title.empty();
    double gap = both ? m_spacing : 0;
    bool vertical = m_imagePosition == ImagePosition::Top || m_imagePosition == ImagePosition::Bottom;
    // An image larger than the room the title leaves shrinks, keeping its aspect ratio.
    double roomW = vertical ? b.width() : std::max(0.0, b.width() - text.width - gap);
    double roomH = vertical ? std::max(0.0, b.height() - text.height - gap) : b.height();
    if (image && (picture.width > roomW || picture.height > roomH) && picture.width > 0 && picture.height > 0) {
        double scale = std::min(roomW / picture.width, roomH / picture.height);
        picture = { picture.width * scale, picture.height * scale };
    }
    if (vertical) {
        double total = picture.height + gap + text.height;
        double y = (b.height() - total) / 2;
        Rect first { b.midX() - picture.width / 2, y, picture.width, picture.height };
        Rect second { b.midX() - text.width / 2, y + picture.height + gap, text.width, text.height };
        if (m_imagePosition == ImagePosition::Top) {
            imageRect = first;
            titleRect = second;
        } else {
            titleRect = { b.midX() - text.width / 2, y, text.width, text.height };
            imageRect = { b.midX() - picture.width / 2, y + text.height + gap, picture.width, picture.height };
        }
    } else {
        double total = picture.width + gap + text.width;
        double x = (b.width() - total) / 2;
        if (m_imagePosition == ImagePosition::Left) {
            imageRect = { x, b.midY() - picture.height / 2, picture.width, picture.height };
            titleRect = { x + picture.width + gap, b.midY() - text.height / 2, text.width, text.height };
        } else {
            titleRect = { x, b.midY() - text.height / 2, text.width, text.height };
            imageRect = { x + text.width + gap, b.midY() - picture.height / 2, picture.width, picture.height };
        }
    }
}

Rect Button::imageRect() const
{
    Rect image, title;
    layoutContent(image, title);
    return image;
}

Rect Button::titleRect() const
{
    Rect image, title;
    layoutContent(image, title);
    return title;
}

void Button::draw(GraphicsContext& context) const
{
    if (auto background = backgroundImageForState(state()))
        context.drawImage(*background, bounds());
    Rect imageArea, titleArea;
    layoutContent(imageArea, titleArea);
    double fade = isHighlighted() ? 0.5 : (isEnabled() ? 1 : 0.4);
    if (auto image = currentImage(); image && !imageArea.isEmpty()) {
        if (fade < 1)
            context.beginTransparencyLayer(fade);
        context.drawImage(*image, imageArea);
        if (fade < 1)
            context.endTransparencyLayer();
    }
    std::string title = currentTitle();
    if (!title.empty()) {
        OptionalColor tint;
        for (const View* v = this; !tint && v; v = v->superview().get())
            tint = v->tintColor();
        Color color = titleColorForState(state()).value_or(tint.value_or(Color { 0, 122 / 255.0, 1, 1 }));
        color.alpha *= fade;
        // The title may be wider than measured by the backend; give it the whole width.
        Rect area { 0, titleArea.y(), bounds().width(), titleArea.height() };
        context.drawText(title, area, m_font, color, TextAlignment::Center);
    }
}

std::shared_ptr<Button> ButtonFactory::makeButton(const Spec& spec)
{
    auto button = Button::make(spec.frame);
    button->setTitle(spec.title, ControlStateNormal);
    button->setTitle(spec.title, ControlStateSelected);
    if (spec.titleColor)
        button->setTitleColor(*spec.titleColor, ControlStateNormal);
    button->setTitleFont(spec.titleFont);
    button->setImage(spec.image, ControlStateNormal);
    button->setImage(spec.selectedImage, ControlStateSelected);
    button->setImagePosition(spec.imagePosition, spec.spacing);
    if (spec.cornerType != 0)
        button->setCornerRadius(spec.cornerRadius);
    if (!spec.action.empty())
        button->addTarget(spec.target, spec.action, ControlEventTouchUpInside);
    return button;
}

} // namespace ui

/*
 * Controls keep a list of entries, each a target-action or a handler, with a mask of the events it
 * answers. Touch callbacks turn into highlight changes and event sends. Button stores titles,
 * title colours, images and backgrounds in maps keyed by state mask. It lays out an image frame
 * and a title frame, stamped with a content version, the state and the bounds size. imageRect and
 * titleRect lay out again whenever that stamp is stale, so draw and callers always read current
 * frames. ButtonFactory applies a Spec to a new or given button.
 */
#include "ui/Button.h"

#include "ui/Image.h"

#include <algorithm>
#include <cstdio>

namespace ui {

// Control.

void Control::addTarget(std::weak_ptr<Object> target, std::string action, unsigned events)
{
    // A target-action entry has an empty handler, which is how sendActionsForControlEvents tells
    // the two kinds apart.
    m_targets.push_back({ { std::move(target), std::move(action) }, {}, events });
}

void Control::removeTarget(const Object* target, std::string_view action, unsigned events)
{
    // A null target or empty action matches anything. An entry goes only when its mask shares a
    // bit with `events`. An entry whose target has expired locks to null and so matches only a
    // null target.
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
    // `keep` holds the control alive if an action releases it. The entries are copied, so
    // callbacks may add or remove targets mid-send; entries removed that way still get this round.
    auto keep = weak_from_this().lock();
    auto entries = m_targets;
    for (auto& entry : entries) {
        if (!(entry.events & events))
            continue;
        // An entry with a handler runs only the handler.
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
    // A disabled control never starts tracking, so the later touch callbacks do nothing for that
    // touch.
    if (!m_enabled)
        return;
    m_tracking = true;
    setHighlighted(true);
    sendActionsForControlEvents(ControlEventTouchDown);
}

void Control::touchesMoved(Point p)
{
    // The highlight follows whether the finger is still inside, which is what touchesEnded's
    // inside test later decides.
    if (m_tracking)
        setHighlighted(pointInside(p));
}

void Control::touchesEnded(Point p)
{
    if (!m_tracking)
        return;
    // Tracking and highlight are cleared before the event goes out, so an action sees the control
    // at rest.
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
    // Stored under the exact state mask given.
    m_titles[state] = std::move(title);
    contentChanged();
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
    contentChanged();
    setNeedsDisplay();
}

std::shared_ptr<Image> Button::imageForState(unsigned state) const { return lookup(m_images, state); }

// Unlike imageForState, only the exact state's entry counts, with no lookup through other states.
std::shared_ptr<Image> Button::ownImageForState(unsigned state) const
{
    auto it = m_images.find(state);
    return it == m_images.end() ? nullptr : it->second;
}

void Button::setBackgroundImage(std::shared_ptr<Image> image, unsigned state)
{
    m_backgroundImages[state] = std::move(image);
    setNeedsDisplay();
}

std::shared_ptr<Image> Button::backgroundImageForState(unsigned state) const { return lookup(m_backgroundImages, state); }

std::shared_ptr<Image> Button::ownBackgroundImageForState(unsigned state) const
{
    auto it = m_backgroundImages.find(state);
    return it == m_backgroundImages.end() ? nullptr : it->second;
}

void Button::setTitleEdgeInsets(EdgeInsets insets)
{
    m_titleInsets = insets;
    contentChanged();
    setNeedsDisplay();
}

void Button::setImageEdgeInsets(EdgeInsets insets)
{
    m_imageInsets = insets;
    contentChanged();
    setNeedsDisplay();
}

void Button::contentChanged()
{
    // Bumping the version makes the layout stamp differ, so the next imageRect or titleRect lays
    // out again. Colour and background setters skip this because they move no frames.
    ++m_contentVersion;
}

void Button::setTitleFont(Font font)
{
    m_font = font;
    contentChanged();
    setNeedsDisplay();
}

void Button::setImagePosition(ImagePosition position, double spacing)
{
    m_imagePosition = position;
    m_spacing = spacing;
    contentChanged();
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
    // Above or below: an image larger than the room the title leaves shrinks, keeping its
    // aspect ratio. Side by side the image comes first (shrinking only to the bounds) and the
    // title is cut to the width left.
    double roomW = b.width();
    // Above or below, the image gets the height the title and gap leave. For example, bounds of
    // 60×60, a title 20 high and a gap of 6 leave 34, so a 40×40 image scales by min(60/40, 34/40)
    // = 0.85 to 34×34. The total is then 60 and y is 0.
    double roomH = vertical ? std::max(0.0, b.height() - text.height - gap) : b.height();
    if (image && (picture.width > roomW || picture.height > roomH) && picture.width > 0 && picture.height > 0) {
        double scale = std::min(roomW / picture.width, roomH / picture.height);
        picture = { picture.width * scale, picture.height * scale };
    }
    if (!vertical)
        text.width = std::min(text.width, std::max(0.0, b.width() - picture.width - gap));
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

void Button::layoutSubviews()
{
    Control::layoutSubviews();
    layoutContent(m_imageFrame, m_titleFrame);
    auto shift = [](Rect& frame, const EdgeInsets& insets) {
        // Insets move a frame rather than shrink it: by half the difference of the two sides, so
        // left 10 and right 0 move it 5 points right.
        frame.origin.x += (insets.left - insets.right) / 2;
        frame.origin.y += (insets.top - insets.bottom) / 2;
    };
    shift(m_imageFrame, m_imageInsets);
    shift(m_titleFrame, m_titleInsets);
    // Recording the stamp here keeps layoutIfStale from repeating this work until content, state
    // or size changes. State includes the highlight, so pressing lays out again.
    m_laidOutFor = { m_contentVersion, state(), bounds().size };
}

void Button::layoutIfStale() const
{
    if (m_laidOutFor == LayoutStamp { m_contentVersion, state(), bounds().size })
        return;
    // Buttons are only ever made shared and mutable; reading a frame lays out first, as
    // asking a view for its laid-out geometry does on the platform.
    const_cast<Button*>(this)->layoutSubviews();
}

Rect Button::imageRect() const
{
    layoutIfStale();
    return m_imageFrame;
}

Rect Button::titleRect() const
{
    layoutIfStale();
    return m_titleFrame;
}

std::string Button::description() const
{
    char address[32];
    // The result has the form <className: address; frame = (x y; width height)>, with numbers
    // printed by %g.
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    Rect f = frame();
    auto number = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return std::string(text);
    };
    return std::string("<") + className() + ": " + address + "; frame = (" + number(f.x()) + " " + number(f.y()) + "; "
        + number(f.width()) + " " + number(f.height()) + ")>";
}

void Button::draw(GraphicsContext& context) const
{
    // The background is drawn first, across the whole bounds, under the image and title.
    if (auto background = backgroundImageForState(state()))
        context.drawImage(*background, bounds());
    Rect imageArea = imageRect(), titleArea = titleRect();
    // A highlighted button fades to 0.5 even when disabled; otherwise a disabled one fades to 0.4.
    double fade = isHighlighted() ? 0.5 : (isEnabled() ? 1 : 0.4);
    if (auto image = currentImage(); image && !imageArea.isEmpty()) {
        // A transparency layer fades the image as a whole.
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
        // The state's title colour wins, then the nearest tint up the chain, then the default
        // blue. The fade scales whichever is chosen.
        Color color = titleColorForState(state()).value_or(tint.value_or(Color { 0, 122 / 255.0, 1, 1 }));
        color.alpha *= fade;
        // The title may be wider than measured by the backend: each line gets the button's
        // whole width, centred where the title's frame is.
        const double lineHeight = TextMeasurer::measureText(title, m_font).height;
        std::vector<std::string> lines { title };
        if (lineHeight > 0 && titleArea.height() >= 2 * lineHeight - 0.5)
            lines = TextMeasurer::wrapText(title, m_font, titleArea.width());
        // A single line fills the frame's height. Wrapped lines each take one line height, and any
        // past the frame are still drawn below it.
        const double height = lines.size() > 1 ? lineHeight : titleArea.height();
        for (size_t i = 0; i < lines.size(); ++i) {
            Rect area { titleArea.midX() - bounds().width() / 2, titleArea.y() + i * height, bounds().width(), height };
            context.drawText(lines[i], area, m_font, color, TextAlignment::Center);
        }
    }
}

std::shared_ptr<Button> ButtonFactory::makeButton(const Spec& spec)
{
    // Makes the button with the spec's frame, then applies the rest through the other overload.
    return makeButton(spec, Button::make(spec.frame));
}

std::shared_ptr<Button> ButtonFactory::makeButton(const Spec& spec, std::shared_ptr<Button> button)
{
    button->setFrame(spec.frame);
    // The same title goes to the normal and selected states, and the images go to the same two
    // states.
    button->setTitle(spec.title, ControlStateNormal);
    button->setTitle(spec.title, ControlStateSelected);
    if (spec.titleColor)
        button->setTitleColor(*spec.titleColor, ControlStateNormal);
    button->setTitleFont(spec.titleFont);
    button->setImage(spec.image, ControlStateNormal);
    button->setImage(spec.selectedImage, ControlStateSelected);
    button->setImagePosition(spec.imagePosition, spec.spacing);
    // The corner radius is applied only when cornerType is non-zero.
    if (spec.cornerType != 0)
        button->setCornerRadius(spec.cornerRadius);
    // A target is added only for a non-empty action, and only for touch-up-inside.
    if (!spec.action.empty())
        button->addTarget(spec.target, spec.action, ControlEventTouchUpInside);
    return button;
}

} // namespace ui

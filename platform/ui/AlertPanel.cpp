/*
 * Lays out and draws the panel behind alerts, action sheets and the share sheet, along with its
 * buttons. The owner passes button specs and one tap callback; each button calls that callback
 * with its own index when a touch that began on it ends inside it. `place` drives every layout: it
 * adds the fields and buttons on first use, wraps the texts, lays out a centred alert or a bottom
 * sheet, then `updateScrolling` decides whether the content scrolls. The scroll offset is applied
 * in `draw` by a translation and changed by a pan, the wheel or a touchpad. Escape and Return map
 * to buttons through `escapeButtonIndex` and `preferredButtonIndex`.
 */
#include "ui/AlertPanel.h"

#include "ui/Application.h"
#include "ui/GestureRecognizer.h"
#include "ui/GraphicsContext.h"
#include "ui/TextView.h"
#include "ui/Window.h"

#include <algorithm>

namespace ui {

static const Color systemBlue { 0, 122 / 255.0, 1, 1 };
static const Color systemRed { 1, 59 / 255.0, 48 / 255.0, 1 };

void AlertButtonView::draw(GraphicsContext& context) const
{
    // The highlight shows only while a touch that can fire is held down.
    if (m_highlighted)
        context.fillRect(bounds(), Color::gray(0.85));
    Color color = m_spec.style == AlertAction::Style::Destructive ? systemRed : systemBlue;
    if (!m_spec.enabled)
        color = Color::gray(0.6);
    Font font = m_spec.style == AlertAction::Style::Cancel ? Font::boldSystemFont(17) : Font::systemFont(17);
    // Text is inset 8 points on each side; the width is clamped at zero for very narrow buttons.
    context.drawText(m_spec.title, { 8, 0, std::max(0.0, bounds().width() - 16), bounds().height() }, font, color, TextAlignment::Center);
}

void AlertButtonView::touchesBegan(Point)
{
    // A disabled button never highlights, and `touchesEnded` fires only from a highlight, so it
    // never fires.
    m_highlighted = m_spec.enabled;
    setNeedsDisplay();
}

void AlertButtonView::touchesEnded(Point p)
{
    // A release outside the button, after dragging off it, clears the highlight without firing.
    bool fire = m_highlighted && pointInside(p);
    m_highlighted = false;
    setNeedsDisplay();
    if (fire && m_tap)
        m_tap();
}

void AlertButtonView::touchesCancelled()
{
    // A cancelled touch, such as one taken over by the scrolling pan, clears the highlight without
    // firing.
    m_highlighted = false;
    setNeedsDisplay();
}

AlertPanelView::AlertPanelView(bool sheet, std::optional<std::string> title, std::optional<std::string> message, std::vector<AlertButtonSpec> buttons,
    std::vector<std::shared_ptr<TextField>> fields, std::function<void(size_t)> tap)
    : m_sheet(sheet)
    , m_title(std::move(title))
    , m_message(std::move(message))
    , m_fields(std::move(fields))
{
    // One shared copy of the callback serves all buttons; each button captures only its index.
    auto shared = std::make_shared<std::function<void(size_t)>>(std::move(tap));
    for (size_t i = 0; i < buttons.size(); ++i)
        m_buttons.push_back(std::make_shared<AlertButtonView>(buttons[i], [shared, i] { (*shared)(i); }));
}

static bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

static Font titleFont(bool sheet) { return sheet ? Font::boldSystemFont(13) : Font::boldSystemFont(17); }
static Font messageFont() { return Font::systemFont(13); }

void AlertPanelView::place(Size container, double bottomInset)
{
    // Children are added on first placement.
    if (subviews().empty()) {
        for (auto& field : m_fields)
            addSubview(field);
        for (auto& button : m_buttons)
            addSubview(button);
    }
    // Separators are rebuilt on every placement because their positions depend on the size.
    m_separators.clear();
    // A sheet is 16 points narrower than its container but at most 400 wide: a 320-wide container
    // gives 304.
    const double width = m_sheet ? std::min(container.width - 16, 400.0) : AlertPanelView::alertWidth;
    // Text gets 16 points of margin on each side, with a floor of 1 so wrapping always has a
    // positive width.
    layOutTexts(std::max(1.0, width - 32));
    // Each field takes 28 points plus 8 points overall: two fields give 64.
    const double fieldsHeight = m_fields.empty() ? 0 : static_cast<double>(m_fields.size()) * 28 + 8;
    m_headerHeight = m_textHeight + fieldsHeight;
    m_textViewportHeight = 0;
    if (m_sheet)
        placeSheet(container, bottomInset, width);
    else
        placeAlert(container, width, fieldsHeight);
    updateScrolling();
}

void AlertPanelView::layOutTexts(double textWidth)
{
    // The texts are laid out once per size, and never more of them than a frame can afford.
    if (!m_laidOut || m_laidOutWidth != textWidth) {
        m_titleLines = hasText(m_title) ? wrapText(textForLayout(*m_title, "AlertPanelView"), titleFont(m_sheet), textWidth) : std::vector<std::string> {};
        m_messageLines = hasText(m_message) ? wrapText(textForLayout(*m_message, "AlertPanelView"), messageFont(), textWidth) : std::vector<std::string> {};
        m_laidOut = true;
        m_laidOutWidth = textWidth;
    }
    const double titleLineHeight = m_sheet ? textLineHeight : alertTitleLineHeight;
    double height = 0;
    // For example, an alert with one title line and two message lines has height 20 +
    // alertTitleLineHeight + 4 + 2 × textLineHeight + 20.
    if (!m_titleLines.empty() || !m_messageLines.empty()) {
        height = m_sheet ? 14 : 20;
        height += static_cast<double>(m_titleLines.size()) * titleLineHeight;
        if (!m_titleLines.empty() && !m_messageLines.empty())
            height += 4;
        height += static_cast<double>(m_messageLines.size()) * textLineHeight;
        height += m_sheet ? 14 : 20;
    } else if (!m_sheet) {
        height = 20;
    }
    m_textHeight = height;
}

void AlertPanelView::placeAlert(Size container, double width, double fieldsHeight)
{
    double header = m_headerHeight;
    // Exactly two buttons sit side by side; any other count stacks in a column.
    m_sideBySide = m_buttons.size() == 2;
    double buttonsHeight = m_sideBySide ? alertButtonHeight : static_cast<double>(m_buttons.size()) * alertButtonHeight;
    m_contentHeight = header + buttonsHeight;
    // The room is never less than one button height, even in a tiny container.
    const double room = std::max(alertButtonHeight, container.height - 2 * edgeMargin);
    // A text too long for the room scrolls on its own above the fields and buttons, which
    // stay where they can be reached; only when even they do not fit does all of it scroll.
    const double controlsHeight = fieldsHeight + buttonsHeight;
    // For example, with a 500-point room and 150 points of controls, an overlong text gets a
    // 350-point viewport, provided 350 is at least the minimum; otherwise the whole panel scrolls.
    if (m_contentHeight > room && room - controlsHeight >= minimumTextViewportHeight)
        m_textViewportHeight = room - controlsHeight;
    if (m_textViewportHeight > 0)
        header = m_textViewportHeight + fieldsHeight;
    // Fields stack at the bottom of the header, each 24 tall on a 28-point pitch.
    double fieldsTop = header - fieldsHeight;
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->setFrame({ 16, fieldsTop + static_cast<double>(i) * 28, width - 32, 24 });
    if (m_sideBySide) {
        // The cancel button takes the left side.
        size_t left = m_buttons[1]->spec().style == AlertAction::Style::Cancel ? 1 : 0;
        m_buttons[left]->setFrame({ 0, header, width / 2, alertButtonHeight });
        m_buttons[1 - left]->setFrame({ width / 2, header, width / 2, alertButtonHeight });
        // One hairline runs across the top of the pair and one between the two buttons.
        m_separators.push_back({ 0, header, width, 0.5 });
        m_separators.push_back({ width / 2, header, 0.5, alertButtonHeight });
    } else {
        // A cancel button goes to the bottom of the column.
        std::vector<size_t> order;
        // Non-cancel buttons keep their order, and any cancel buttons follow them in their own
        // order.
        for (size_t i = 0; i < m_buttons.size(); ++i) {
            if (m_buttons[i]->spec().style != AlertAction::Style::Cancel)
                order.push_back(i);
        }
        for (size_t i = 0; i < m_buttons.size(); ++i) {
            if (m_buttons[i]->spec().style == AlertAction::Style::Cancel)
                order.push_back(i);
        }
        double y = header;
        for (size_t index : order) {
            m_buttons[index]->setFrame({ 0, y, width, alertButtonHeight });
            m_separators.push_back({ 0, y, width, 0.5 });
            y += alertButtonHeight;
        }
    }
    // The panel's height is capped at the room and the panel is centred both ways.
    const double height = std::min(m_contentHeight, room);
    setFrame({ (container.width - width) / 2, (container.height - height) / 2, width, height });
}

void AlertPanelView::placeSheet(Size container, double bottomInset, double width)
{
    // Buttons are split by style, each group keeping its order.
    std::vector<size_t> main, cancel;
    for (size_t i = 0; i < m_buttons.size(); ++i)
        (m_buttons[i]->spec().style == AlertAction::Style::Cancel ? cancel : main).push_back(i);
    double y = m_headerHeight;
    for (size_t index : main) {
        // No separator is drawn at the very top when the sheet has no header.
        if (y > 0)
            m_separators.push_back({ 0, y, width, 0.5 });
        m_buttons[index]->setFrame({ 0, y, width, sheetButtonHeight });
        y += sheetButtonHeight;
    }
    // `draw` uses this height to paint the main group's rounded background.
    m_mainGroupHeight = y;
    if (!cancel.empty()) {
        // An 8-point gap separates the cancel group from the rest.
        y += 8;
        for (size_t index : cancel) {
            m_buttons[index]->setFrame({ 0, y, width, sheetButtonHeight });
            y += sheetButtonHeight;
        }
    }
    m_contentHeight = y;
    // The sheet never rises above the status bar plus the edge margin.
    const double top = Application::shared().statusBarFrameHeight() + edgeMargin;
    const double room = std::max(sheetButtonHeight, container.height - bottomInset - 8 - top);
    const double height = std::min(m_contentHeight, room);
    // The sheet is anchored 8 points above the bottom inset and grows upward.
    setFrame({ (container.width - width) / 2, container.height - bottomInset - 8 - height, width, height });
}

void AlertPanelView::updateScrolling()
{
    // Taller than its room: the content scrolls inside the panel.
    const bool scrolls = isScrollable();
    // Content is clipped to the panel only while it scrolls.
    setClipsToBounds(scrolls);
    if (scrolls && !m_pan) {
        m_pan = std::make_shared<PanGestureRecognizer>();
        // The handler holds the panel weakly, so the recognizer does not keep the panel alive.
        m_pan->addHandler([weak = weak_from_this()](GestureRecognizer&) {
            if (auto self = std::static_pointer_cast<AlertPanelView>(weak.lock()))
                self->panned();
        });
        // A drag that began on a button scrolls; the button does not fire.
        m_pan->setCancelsTouchesInView(true);
        addGestureRecognizer(m_pan);
    } else if (!scrolls && m_pan) {
        removeGestureRecognizer(*m_pan);
        m_pan.reset();
    }
    // Reclamps the current offset to the new range; for example, an offset of 120 becomes 80 when
    // the range shrinks to 80.
    setScrollOffset(m_scrollOffset);
}

bool AlertPanelView::isScrollable() const
{
    // The half-point tolerance keeps rounding from making a fitting panel scroll.
    return m_textViewportHeight > 0 || m_contentHeight > bounds().height() + 0.5;
}

void AlertPanelView::setScrollOffset(double offset)
{
    // For example, with a 600-point text in a 350-point viewport, the offset runs from 0 to 250.
    const double range = m_textViewportHeight > 0 ? m_textHeight - m_textViewportHeight : m_contentHeight - bounds().height();
    const double clamped = std::clamp(offset, 0.0, std::max(0.0, range));
    if (clamped == m_scrollOffset)
        return;
    m_scrollOffset = clamped;
    setNeedsDisplay();
}

void AlertPanelView::panned()
{
    switch (m_pan->state()) {
    case GestureRecognizer::State::Began:
        // Each change applies the whole translation from the start of the drag: starting at offset
        // 10 and dragging up 40 gives 50.
        m_offsetAtPanStart = m_scrollOffset;
        [[fallthrough]];
    case GestureRecognizer::State::Changed:
        setScrollOffset(m_offsetAtPanStart - m_pan->translationInView(this).y);
        break;
    default:
        break;
    }
}

std::optional<size_t> AlertPanelView::escapeButtonIndex() const
{
    // A lone button answers both Escape and Return.
    if (m_buttons.size() == 1)
        return 0;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i]->spec().style == AlertAction::Style::Cancel)
            return i;
    }
    return std::nullopt;
}

std::optional<size_t> AlertPanelView::preferredButtonIndex() const
{
    if (m_buttons.size() == 1)
        return 0;
    // A sheet with more than one button has no Return default.
    if (m_sheet)
        return std::nullopt;
    std::optional<size_t> found;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const auto& spec = m_buttons[i]->spec();
        if (spec.style == AlertAction::Style::Cancel || !spec.enabled)
            continue;
        // Two candidates mean no default: with OK, Delete and Cancel, Return does nothing.
        if (found)
            return std::nullopt;
        found = i;
    }
    return found;
}

bool AlertPanelView::keyDown(Key key)
{
    // An escape handler takes precedence over any cancel button.
    if (key == Key::Escape && m_escape) {
        // The handler is copied so it stays valid while it runs, even if the panel changes.
        auto escape = m_escape;
        escape();
        return true;
    }
    std::optional<size_t> index;
    if (key == Key::Escape)
        index = escapeButtonIndex();
    else if (key == Key::Return)
        index = preferredButtonIndex();
    if (!index)
        return false;
    // The button may end the panel: keep it while its tap runs.
    auto button = m_buttons[*index];
    button->press();
    return true;
}

bool AlertPanelView::scrollWheel(const ScrollWheelEvent& event)
{
    if (!isScrollable())
        return false;
    // A notch is one step; a touchpad's deltas come in points.
    setScrollOffset(m_scrollOffset + (event.precise ? event.deltaY : event.deltaY * wheelStep));
    return true;
}

void AlertPanelView::draw(GraphicsContext& context) const
{
    Rect b = bounds();
    Color panel = Color::gray(0.97);
    // An alert paints one rounded background that does not scroll; a sheet paints its groups
    // inside the scrolled area.
    if (!m_sheet)
        context.fillRoundedRect(b, 13, panel);
    context.save();
    // The panel's own drawing scrolls with its content and stays inside the panel; a text that
    // scrolls on its own stays inside its part of the panel.
    context.clipToRect(m_textViewportHeight > 0 ? Rect { 0, 0, b.width(), m_textViewportHeight } : b);
    context.concatTransform(AffineTransform::translation(0, -m_scrollOffset));
    if (m_sheet) {
        if (m_mainGroupHeight > 0)
            context.fillRoundedRect({ 0, 0, b.width(), m_mainGroupHeight }, 13, panel);
        // The cancel group gets its own white rounded background below the gap.
        if (m_contentHeight > m_mainGroupHeight + 8)
            context.fillRoundedRect({ 0, m_mainGroupHeight + 8, b.width(), m_contentHeight - m_mainGroupHeight - 8 }, 13, Color::white());
    }
    double y = m_sheet ? 14 : 20;
    const double titleLineHeight = m_sheet ? textLineHeight : alertTitleLineHeight;
    const Color textColor = m_sheet ? Color::gray(0.56) : Color::black();
    for (const auto& line : m_titleLines) {
        context.drawText(line, { 16, y, b.width() - 32, titleLineHeight }, titleFont(m_sheet), m_sheet ? Color::gray(0.56) : Color::black(), TextAlignment::Center);
        y += titleLineHeight;
    }
    if (!m_titleLines.empty())
        y += 4;
    for (const auto& line : m_messageLines) {
        context.drawText(line, { 16, y, b.width() - 32, textLineHeight }, messageFont(), textColor, TextAlignment::Center);
        y += textLineHeight;
    }
    if (m_textViewportHeight > 0) {
        // Restoring drops the text clip and the translation, so separators draw unscrolled across
        // the whole panel.
        context.restore();
        context.save();
    }
    for (auto& separator : m_separators)
        context.fillRect(separator, Color::gray(0, 0.2));
    context.restore();
}

void placeAlertPanelInBackdrop(View& backdrop)
{
    // A backdrop with no subviews is left alone.
    if (backdrop.subviews().empty())
        return;
    double bottom = 0;
    if (auto* window = backdrop.window())
        bottom = window->safeAreaInsets().bottom;
    // Only a first subview that is an alert panel is placed; anything else leaves the layout
    // unchanged.
    if (auto* panel = dynamic_cast<AlertPanelView*>(backdrop.subviews().front().get()))
        panel->place(backdrop.bounds().size, bottom);
}

} // namespace ui

#include "ui/AlertPanel.h"

#include "ui/GraphicsContext.h"
#include "ui/Window.h"

#include <algorithm>

namespace ui {

static const Color systemBlue { 0, 122 / 255.0, 1, 1 };
static const Color systemRed { 1, 59 / 255.0, 48 / 255.0, 1 };

void AlertButtonView::draw(GraphicsContext& context) const
{
    if (m_highlighted)
        context.fillRect(bounds(), Color::gray(0.85));
    Color color = m_spec.style == AlertAction::Style::Destructive ? systemRed : systemBlue;
    if (!m_spec.enabled)
        color = Color::gray(0.6);
    Font font = m_spec.style == AlertAction::Style::Cancel ? Font::boldSystemFont(17) : Font::systemFont(17);
    context.drawText(m_spec.title, { 8, 0, std::max(0.0, bounds().width() - 16), bounds().height() }, font, color, TextAlignment::Center);
}

void AlertButtonView::touchesBegan(Point)
{
    m_highlighted = m_spec.enabled;
    setNeedsDisplay();
}

void AlertButtonView::touchesEnded(Point p)
{
    bool fire = m_highlighted && pointInside(p);
    m_highlighted = false;
    setNeedsDisplay();
    if (fire && m_tap)
        m_tap();
}

void AlertButtonView::touchesCancelled()
{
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
    auto shared = std::make_shared<std::function<void(size_t)>>(std::move(tap));
    for (size_t i = 0; i < buttons.size(); ++i)
        m_buttons.push_back(std::make_shared<AlertButtonView>(buttons[i], [shared, i] { (*shared)(i); }));
}

static bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

void AlertPanelView::place(Size container, double bottomInset)
{
    // Children are added on first placement.
    if (subviews().empty()) {
        for (auto& field : m_fields)
            addSubview(field);
        for (auto& button : m_buttons)
            addSubview(button);
    }
    m_separators.clear();
    double header = 0;
    if (hasText(m_title) || hasText(m_message)) {
        header = m_sheet ? 14 : 20;
        if (hasText(m_title))
            header += m_sheet ? 18 : 22;
        if (hasText(m_title) && hasText(m_message))
            header += 4;
        if (hasText(m_message))
            header += 18;
        header += m_sheet ? 14 : 20;
    } else if (!m_sheet) {
        header = 20;
    }
    double fieldsTop = header;
    if (!m_fields.empty())
        header += static_cast<double>(m_fields.size()) * 28 + 8;
    m_headerHeight = header;

    if (!m_sheet) {
        double width = AlertPanelView::alertWidth;
        m_sideBySide = m_buttons.size() == 2;
        double buttonsHeight = m_sideBySide ? alertButtonHeight : static_cast<double>(m_buttons.size()) * alertButtonHeight;
        double height = header + buttonsHeight;
        setFrame({ (container.width - width) / 2, (container.height - height) / 2, width, height });
        for (size_t i = 0; i < m_fields.size(); ++i)
            m_fields[i]->setFrame({ 16, fieldsTop + static_cast<double>(i) * 28, width - 32, 24 });
        if (m_sideBySide) {
            // The cancel button takes the left side.
            size_t left = m_buttons[1]->spec().style == AlertAction::Style::Cancel ? 1 : 0;
            m_buttons[left]->setFrame({ 0, header, width / 2, alertButtonHeight });
            m_buttons[1 - left]->setFrame({ width / 2, header, width / 2, alertButtonHeight });
            m_separators.push_back({ 0, header, width, 0.5 });
            m_separators.push_back({ width / 2, header, 0.5, alertButtonHeight });
        } else {
            // A cancel button goes to the bottom of the column.
            std::vector<size_t> order;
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
        return;
    }

    double width = std::min(container.width - 16, 400.0);
    std::vector<size_t> main, cancel;
    for (size_t i = 0; i < m_buttons.size(); ++i)
        (m_buttons[i]->spec().style == AlertAction::Style::Cancel ? cancel : main).push_back(i);
    double y = header;
    for (size_t index : main) {
        if (y > 0)
            m_separators.push_back({ 0, y, width, 0.5 });
        m_buttons[index]->setFrame({ 0, y, width, sheetButtonHeight });
        y += sheetButtonHeight;
    }
    m_mainGroupHeight = y;
    if (!cancel.empty()) {
        y += 8;
        for (size_t index : cancel) {
            m_buttons[index]->setFrame({ 0, y, width, sheetButtonHeight });
            y += sheetButtonHeight;
        }
    }
    double height = y;
    setFrame({ (container.width - width) / 2, container.height - bottomInset - 8 - height, width, height });
}

void AlertPanelView::draw(GraphicsContext& context) const
{
    Rect b = bounds();
    Color panel = Color::gray(0.97);
    if (!m_sheet) {
        context.fillRoundedRect(b, 13, panel);
    } else {
        if (m_mainGroupHeight > 0)
            context.fillRoundedRect({ 0, 0, b.width(), m_mainGroupHeight }, 13, panel);
        if (b.height() > m_mainGroupHeight + 8)
            context.fillRoundedRect({ 0, m_mainGroupHeight + 8, b.width(), b.height() - m_mainGroupHeight - 8 }, 13, Color::white());
    }
    double y = m_sheet ? 14 : 20;
    if (hasText(m_title)) {
        double h = m_sheet ? 18 : 22;
        context.drawText(*m_title, { 16, y, b.width() - 32, h }, m_sheet ? Font::boldSystemFont(13) : Font::boldSystemFont(17),
            m_sheet ? Color::gray(0.56) : Color::black(), TextAlignment::Center);
        y += h + 4;
    }
    if (hasText(m_message))
        context.drawText(*m_message, { 16, y, b.width() - 32, 18 }, Font::systemFont(13), m_sheet ? Color::gray(0.56) : Color::black(), TextAlignment::Center);
    for (auto& separator : m_separators)
        context.fillRect(separator, Color::gray(0, 0.2));
}

void placeAlertPanelInBackdrop(View& backdrop)
{
    if (backdrop.subviews().empty())
        return;
    double bottom = 0;
    if (auto* window = backdrop.window())
        bottom = window->safeAreaInsets().bottom;
    if (auto* panel = dynamic_cast<AlertPanelView*>(backdrop.subviews().front().get()))
        panel->place(backdrop.bounds().size, bottom);
}

} // namespace ui

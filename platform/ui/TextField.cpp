#include "ui/TextField.h"

namespace ui {

static std::weak_ptr<Object>& focused()
{
    static std::weak_ptr<Object> field;
    return field;
}

static TextField* focusedUnshared = nullptr;

void TextField::setText(std::string text)
{
    m_text = std::move(text);
    setNeedsDisplay();
}

void TextField::setPlaceholder(std::string text)
{
    m_placeholder = std::move(text);
    setNeedsDisplay();
}

TextField* TextField::firstResponder()
{
    if (auto field = focused().lock())
        return static_cast<TextField*>(field.get());
    return focusedUnshared;
}

bool TextField::isFirstResponder() const
{
    return firstResponder() == this;
}

bool TextField::becomeFirstResponder()
{
    auto previous = firstResponder();
    focused() = weak_from_this();
    focusedUnshared = focused().expired() ? this : nullptr;
    if (previous && previous != this)
        previous->setNeedsDisplay();
    setNeedsDisplay();
    return true;
}

void TextField::resignFirstResponder()
{
    if (!isFirstResponder())
        return;
    focused().reset();
    focusedUnshared = nullptr;
    setNeedsDisplay();
}

void TextField::insertText(const std::string& text)
{
    m_text += text;
    setNeedsDisplay();
}

void TextField::deleteBackward()
{
    if (m_text.empty())
        return;
    size_t end = m_text.size() - 1;
    // Step back over UTF-8 continuation bytes to the start of the last character.
    while (end > 0 && (static_cast<unsigned char>(m_text[end]) & 0xC0) == 0x80)
        --end;
    m_text.erase(end);
    setNeedsDisplay();
}

void TextField::draw(GraphicsContext& context) const
{
    Rect b = bounds();
    context.fillRoundedRect(b, 4, Color::white());
    context.strokeRoundedRect(b, 4, isFirstResponder() ? Color { 0, 122 / 255.0, 1, 1 } : Color::gray(0.7), 0.5);
    Rect textArea { 6, 0, std::max(0.0, b.width() - 12), b.height() };
    if (m_text.empty()) {
        if (!m_placeholder.empty())
            context.drawText(m_placeholder, textArea, m_font, Color::gray(0.7), TextAlignment::Left);
        return;
    }
    std::string shown = m_secure ? std::string(m_text.size(), '*') : m_text;
    context.drawText(shown, textArea, m_font, m_textColor.value_or(Color::black()), TextAlignment::Left);
}

} // namespace ui

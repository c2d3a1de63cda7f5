/*
 * Each setter stores its value and asks for a redraw; sizeToFit keeps the frame's origin and sets
 * its size to the measured text.
 */
#include "ui/Label.h"

namespace ui {

void Label::setText(std::string text)
{
    m_text = std::move(text);
    setNeedsDisplay();
}

void Label::setFont(Font font)
{
    m_font = font;
    setNeedsDisplay();
}

void Label::setTextColor(Color color)
{
    m_textColor = color;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment)
{
    m_alignment = alignment;
    setNeedsDisplay();
}

void Label::sizeToFit()
{
    Rect f = frame();
    f.size = intrinsicContentSize();
    setFrame(f);
}

} // namespace ui

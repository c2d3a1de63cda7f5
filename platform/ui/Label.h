#pragma once

// A view that shows one line of text: font, colour and alignment; it takes no touches.
#include "ui/GraphicsContext.h"
#include "ui/View.h"

#include <string>

namespace ui {

class Label : public View {
public:
    static std::shared_ptr<Label> make(Rect frame = {}) { return std::make_shared<Label>(frame); }
    explicit Label(Rect frame = {})
        : View(frame)
    {
        setUserInteractionEnabled(false);
    }
    const char* className() const override { return "UILabel"; }

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    const Font& font() const { return m_font; }
    void setFont(Font font);
    Color textColor() const { return m_textColor; }
    void setTextColor(Color color);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment);

    // The size the text needs (the backend's measure when there is one).
    Size intrinsicContentSize() const { return TextMeasurer::measureText(m_text, m_font); }
    void sizeToFit();

    void draw(GraphicsContext& context) const override
    {
        if (!m_text.empty())
            context.drawText(m_text, bounds(), m_font, m_textColor, m_alignment);
    }

private:
    std::string m_text;
    Font m_font { Font::systemFont(17) };
    Color m_textColor { Color::black() };
    TextAlignment m_alignment { TextAlignment::Left };
};

} // namespace ui

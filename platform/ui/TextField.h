#pragma once

// A one-line text field: text, placeholder, font and colour. Keys typed while it is the first
// responder edit the text.
#include "ui/GraphicsContext.h"
#include "ui/View.h"

#include <functional>
#include <string>

namespace ui {

class TextField : public View {
public:
    static std::shared_ptr<TextField> make(Rect frame = {}) { return std::make_shared<TextField>(frame); }
    explicit TextField(Rect frame = {})
        : View(frame)
    {
    }
    const char* className() const override { return "UITextField"; }

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string text);
    const Font& font() const { return m_font; }
    void setFont(Font font)
    {
        m_font = font;
        setNeedsDisplay();
    }
    OptionalColor textColor() const { return m_textColor; }
    void setTextColor(OptionalColor color)
    {
        m_textColor = color;
        setNeedsDisplay();
    }
    bool isSecureTextEntry() const { return m_secure; }
    void setSecureTextEntry(bool value)
    {
        m_secure = value;
        setNeedsDisplay();
    }

    // Editing: the window's key input goes to the first responder.
    bool isFirstResponder() const;
    bool becomeFirstResponder();
    void resignFirstResponder();
    static TextField* firstResponder();
    // Appends typed text (UTF-8) and removes the last character (a whole UTF-8 sequence).
    void insertText(const std::string&);
    void deleteBackward();

    bool handlesTouches() const override { return true; }
    void touchesEnded(Point) override { becomeFirstResponder(); }
    void draw(GraphicsContext&) const override;

private:
    std::string m_text;
    std::string m_placeholder;
    Font m_font { Font::systemFont(13) };
    OptionalColor m_textColor;
    bool m_secure { false };
};

} // namespace ui

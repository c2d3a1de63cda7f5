#pragma once

// A one-line text field: text, placeholder, font and colour. Keys typed while it is the first
// responder edit the text.
#include "ui/GraphicsContext.h"
#include "ui/View.h"

#include <algorithm>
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
    // Typed text (UTF-8) replaces the selection, or goes in at the insertion point. Line breaks
    // become spaces: the field holds one line.
    void insertText(const std::string&);
    // Remove the selection, or else the character before (backward) or after (forward) the
    // insertion point: a whole UTF-8 sequence.
    void deleteBackward();
    void deleteForward();
    void selectAll();
    // Inserts the general pasteboard's text; nothing when it holds none.
    void paste();

    // The insertion point and the selection, as byte offsets into the text on character
    // boundaries; the selection runs from its anchor to the insertion point (empty when they
    // meet). Setting the text puts the insertion point at its end.
    size_t insertionPoint() const { return m_cursor; }
    size_t selectionStart() const { return std::min(m_anchor, m_cursor); }
    size_t selectionEnd() const { return std::max(m_anchor, m_cursor); }
    bool hasSelection() const { return m_anchor != m_cursor; }

    // The first responder takes the editing keys: Left and Right move by a character (or to
    // the edge of the selection), Home and End to the ends, Backspace and Delete, select-all
    // and paste. Others (Return, Escape) go on to the panel the field lies in.
    bool keyDown(Key) override;

    bool handlesTouches() const override { return true; }
    void touchesEnded(Point) override { becomeFirstResponder(); }
    void draw(GraphicsContext&) const override;

private:
    std::string m_text;
    std::string m_placeholder;
    Font m_font { Font::systemFont(13) };
    OptionalColor m_textColor;
    bool m_secure { false };
    size_t m_cursor { 0 };
    size_t m_anchor { 0 };
};

} // namespace ui

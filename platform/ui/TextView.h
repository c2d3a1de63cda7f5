#pragma once

// A scrollable view of wrapped text: text, font, colour, alignment, editable or not. Lines
// break at the view's width (at a space when the line has one) and at line feeds; the content
// height follows the text, and a drag scrolls it.
#include "ui/GraphicsContext.h"
#include "ui/ScrollView.h"

#include <string>
#include <vector>

namespace ui {

class TextView : public ScrollView {
public:
    // The view places its rows or lines at the offset itself.
    Point contentOrigin() const override { return {}; }
    static std::shared_ptr<TextView> make(Rect frame = {}) { return std::make_shared<TextView>(frame); }
    explicit TextView(Rect frame = {});
    const char* className() const override { return "UITextView"; }

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    const Font& font() const { return m_font; }
    void setFont(Font font);
    OptionalColor textColor() const { return m_textColor; }
    void setTextColor(OptionalColor color);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment);
    bool isEditable() const { return m_editable; }
    void setEditable(bool value) { m_editable = value; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    // Also what the wheel asks of the scroll view.
    void setScrollEnabled(bool value)
    {
        m_scrollEnabled = value;
        ScrollView::setScrollEnabled(value);
    }
    EdgeInsets textContainerInset() const { return m_inset; }
    void setTextContainerInset(EdgeInsets inset);

    // The text broken into the lines drawn at the current width; worked out again only when
    // the text, the font, the inset or the width change. A text above maximumLaidOutTextBytes
    // is laid out up to there and ends in an ellipsis.
    const std::vector<std::string>& lines() const;
    double lineHeight() const { return m_font.size * 1.2; }

    void layoutSubviews() override;
    void draw(GraphicsContext&) const override;
    bool handlesTouches() const override { return true; }
    void touchesBegan(Point) override;
    void touchesMoved(Point) override;
    void touchesEnded(Point) override { setDragging(false); }
    void touchesCancelled() override { setDragging(false); }

private:
    void textChanged();
    void keepOffsetWithinContent();

    mutable std::vector<std::string> m_lines;
    mutable double m_linesWidth { -1 };

    std::string m_text;
    Font m_font { Font::systemFont(12) };
    OptionalColor m_textColor;
    TextAlignment m_alignment { TextAlignment::Left };
    bool m_editable { true };
    bool m_scrollEnabled { true };
    EdgeInsets m_inset { 8, 5, 8, 5 };
    Point m_touchStart;
    Point m_offsetAtStart;
};

// Breaks text into lines no wider than `width` as the measurer sees them.
std::vector<std::string> wrapText(const std::string& text, const Font& font, double width);

// Laying text out measures it piece by piece: a page's megabyte of text would hold the app for
// many seconds. Views lay out at most this much of a text; the rest is left off behind an
// ellipsis, and the full length goes to the log under `who`.
constexpr size_t maximumLaidOutTextBytes = 8192;
std::string textForLayout(const std::string& text, const char* who);

} // namespace ui

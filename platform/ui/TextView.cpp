/*
 * Lays out multi-line text for a vertically scrolling view. The text is capped at a byte limit,
 * each paragraph is wrapped greedily into lines, and each line is drawn lineHeight apart, starting
 * at the top inset less the scroll offset. The wrapped lines are cached together with the width
 * they were wrapped at. textChanged clears that width, resets the content size and pulls the
 * offset back inside it. Layout passes rewrap only when the width changes. A touch drag scrolls
 * once it has moved 10 points.
 */
#include "ui/TextView.h"

#include "base/Log.h"

#include <algorithm>
#include <cmath>

namespace ui {

// Moves past the following continuation bytes to the next character's start, or to the text's
// size.
static size_t nextCharacter(const std::string& text, size_t i)
{
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

std::vector<std::string> wrapText(const std::string& text, const Font& font, double width)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= means empty text, or text ending in a newline, still yields a final empty paragraph.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Greedy: take characters while the line fits; break at the last space when there is one.
        size_t pos = 0;
        while (pos < paragraph.size()) {
            size_t cut = pos, lastSpace = std::string::npos;
            // The cut > pos test always takes the first character, even one wider than the line,
            // so each line advances.
            for (size_t next = nextCharacter(paragraph, pos);; next = nextCharacter(paragraph, next)) {
                if (TextMeasurer::measureText(paragraph.substr(pos, next - pos), font).width > width && cut > pos)
                    break;
                cut = next;
                // lastSpace marks the position just after a space, so the space ends the line it
                // breaks.
                if (paragraph[next - 1] == ' ')
                    lastSpace = next;
                if (next >= paragraph.size())
                    break;
            }
            // The break moves back to the last space only when the paragraph goes on past this
            // line. For "ab cdef" where only "ab cd" fits, cut 5 becomes 3, giving "ab " and then
            // "cdef".
            if (cut < paragraph.size() && lastSpace != std::string::npos && lastSpace > pos)
                cut = lastSpace;
            lines.push_back(paragraph.substr(pos, cut - pos));
            pos = cut;
        }
        // A blank paragraph still gives one empty line, so blank lines keep their height.
        if (paragraph.empty())
            lines.emplace_back();
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::string textForLayout(const std::string& text, const char* who)
{
    if (text.size() <= maximumLaidOutTextBytes)
        return text;
    // Cut at the start of a character, never inside one.
    size_t cut = maximumLaidOutTextBytes;
    // Backs up to a lead byte so the cut never splits a character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    base::log(std::string(who) + ": a text of " + std::to_string(text.size()) + " bytes is shown up to its first " + std::to_string(cut) + " bytes");
    // The ellipsis adds its own UTF-8 bytes, so the result runs slightly past the limit.
    return text.substr(0, cut) + "…";
}

TextView::TextView(Rect frame)
    : ScrollView(frame)
{
    setClipsToBounds(true);
    // Draw places lines using the offset itself, so every scroll needs a redraw.
    addContentOffsetObserver([this](Point, Point) { setNeedsDisplay(); });
}

void TextView::setText(std::string text)
{
    m_text = std::move(text);
    textChanged();
}

void TextView::setFont(Font font)
{
    m_font = font;
    textChanged();
}

void TextView::setTextColor(OptionalColor color)
{
    m_textColor = color;
    setNeedsDisplay();
}

void TextView::setTextAlignment(TextAlignment alignment)
{
    m_alignment = alignment;
    setNeedsDisplay();
}

void TextView::setTextContainerInset(EdgeInsets inset)
{
    m_inset = inset;
    textChanged();
}

void TextView::textChanged()
{
    // -1 never matches a real width (at least 1), so the next lines() call rewraps.
    m_linesWidth = -1;
    // For example, insets of 8 top and bottom, lineHeight 17 and 3 lines give 16 + 51 = 67.
    double height = m_inset.top + m_inset.bottom + lineHeight() * static_cast<double>(lines().size());
    setContentSize({ bounds().width(), height });
    keepOffsetWithinContent();
    setNeedsDisplay();
}

void TextView::keepOffsetWithinContent()
{
    // A shorter text under an offset made for a longer one would show nothing, and when the new
    // text fits, nothing would scroll it back into view.
    const double maxOffset = std::max(0.0, contentSize().height - bounds().height());
    if (contentOffset().y > maxOffset)
        setContentOffset({ contentOffset().x, maxOffset });
}

const std::vector<std::string>& TextView::lines() const
{
    // The floor of 1 keeps very narrow views wrapping, one character per line.
    const double width = std::max(1.0, bounds().width() - m_inset.left - m_inset.right);
    if (m_linesWidth != width) {
        m_lines = m_text.empty() ? std::vector<std::string> {} : wrapText(textForLayout(m_text, "TextView"), m_font, width);
        m_linesWidth = width;
    }
    return m_lines;
}

void TextView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    // The lines follow a new width by themselves; a layout pass with the same width lays
    // nothing out again.
    setContentSize({ bounds().width(), m_inset.top + m_inset.bottom + lineHeight() * static_cast<double>(lines().size()) });
    keepOffsetWithinContent();
}

void TextView::draw(GraphicsContext& context) const
{
    Color color = m_textColor.value_or(Color::black());
    double width = bounds().width() - m_inset.left - m_inset.right;
    double y = m_inset.top - contentOffset().y;
    for (auto& line : lines()) {
        // Only lines that overlap the bounds are drawn.
        if (y + lineHeight() > 0 && y < bounds().height())
            context.drawText(line, { m_inset.left, y, width, lineHeight() }, m_font, color, m_alignment);
        y += lineHeight();
    }
}

void TextView::touchesBegan(Point p)
{
    m_touchStart = p;
    m_offsetAtStart = contentOffset();
}

void TextView::touchesMoved(Point p)
{
    if (!m_scrollEnabled)
        return;
    double dy = p.y - m_touchStart.y;
    // Before a drag starts, moves under 10 points do nothing; once dragging, every move scrolls.
    if (!isDragging() && std::abs(dy) < 10)
        return;
    setDragging(true);
    double maxOffset = std::max(0.0, contentSize().height - bounds().height());
    // The offset is taken from the touch start, so a drag of 30 points down from offset 100 gives
    // 70, clamped to between 0 and the content's overhang.
    setContentOffset({ m_offsetAtStart.x, std::clamp(m_offsetAtStart.y - dy, 0.0, maxOffset) });
}

} // namespace ui

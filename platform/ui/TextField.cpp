/*
 * Tracks which text field has focus and edits a field's UTF-8 text through two byte offsets, the
 * insertion point and the selection anchor. Focus is one slot shared by all fields: a weak pointer
 * to the focused object, or a raw pointer when that field has no shared owner. Editing keys and
 * drawing both check it. Typing, deleting and pasting all end in insertText, which replaces the
 * range between anchor and cursor; the delete calls first widen that range by one character.
 * Drawing measures the shown text to place the selection, the caret and the sideways slide.
 */
#include "ui/TextField.h"

#include "ui/Pasteboard.h"

#include <algorithm>
#include <string_view>

namespace ui {

static std::weak_ptr<Object>& focused()
{
    // A function-local static, so the slot exists on first use; it is shared by every field.
    static std::weak_ptr<Object> field;
    return field;
}

static TextField* focusedUnshared = nullptr;

void TextField::setText(std::string text)
{
    m_text = std::move(text);
    m_cursor = m_anchor = m_text.size();
    setNeedsDisplay();
}

void TextField::setPlaceholder(std::string text)
{
    m_placeholder = std::move(text);
    setNeedsDisplay();
}

TextField* TextField::firstResponder()
{
    // A live shared owner wins. The cast holds because only becomeFirstResponder fills this slot,
    // and only with a TextField.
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
    // A field with no shared owner gets an empty weak pointer from weak_from_this, so it is kept
    // as a raw pointer instead. Otherwise the raw pointer is cleared, so the two never both name a
    // field.
    focusedUnshared = focused().expired() ? this : nullptr;
    // The field losing focus redraws to drop its caret and blue border.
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

namespace {

    // UTF-8 continuation bytes have the bit pattern 10xxxxxx.
    bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

    // The start of the character before the offset, and the end of the one at it.
    size_t previousBoundary(const std::string& text, size_t offset)
    {
        if (offset == 0)
            return 0;
        --offset;
        // Steps back to the lead byte. For "aé" (bytes 61 C3 A9), previousBoundary(3) skips A9 and
        // returns 1.
        while (offset > 0 && isContinuationByte(text[offset]))
            --offset;
        return offset;
    }

    size_t nextBoundary(const std::string& text, size_t offset)
    {
        if (offset >= text.size())
            return text.size();
        ++offset;
        // For the same text, nextBoundary(1) skips A9 and returns 3, the size.
        while (offset < text.size() && isContinuationByte(text[offset]))
            ++offset;
        return offset;
    }

    size_t characterCount(std::string_view text)
    {
        // Counts only lead bytes, so each multi-byte character counts once; a secure field shows
        // one bullet for each.
        return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !isContinuationByte(c); }));
    }

} // namespace

void TextField::insertText(const std::string& typed)
{
    std::string text = typed;
    // A pasted CR LF becomes two spaces.
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    const size_t start = selectionStart();
    m_text.replace(start, selectionEnd() - start, text);
    // The cursor lands after the inserted bytes with nothing selected. Inserting an empty string
    // just removes the selection.
    m_cursor = m_anchor = start + text.size();
    setNeedsDisplay();
}

void TextField::deleteBackward()
{
    // Moving the anchor one character back makes the empty insert remove exactly that character.
    // At offset 0 the anchor stays on the cursor, so nothing is removed.
    if (!hasSelection())
        m_anchor = previousBoundary(m_text, m_cursor);
    insertText({});
}

void TextField::deleteForward()
{
    if (!hasSelection())
        m_anchor = nextBoundary(m_text, m_cursor);
    insertText({});
}

void TextField::selectAll()
{
    m_anchor = 0;
    m_cursor = m_text.size();
    setNeedsDisplay();
}

void TextField::paste()
{
    // An empty or missing pasteboard string leaves the text and selection untouched.
    if (auto text = Pasteboard::general().string(); text && !text->empty())
        insertText(*text);
}

bool TextField::keyDown(Key key)
{
    // Returning false lets the key go on to the enclosing panel.
    if (!isFirstResponder())
        return false;
    auto moveTo = [this](size_t offset) {
        m_cursor = m_anchor = offset;
        setNeedsDisplay();
    };
    switch (key) {
    case Key::Left:
        // With a selection, Left and Right collapse it to its nearer edge rather than moving a
        // character.
        moveTo(hasSelection() ? selectionStart() : previousBoundary(m_text, m_cursor));
        return true;
    case Key::Right:
        moveTo(hasSelection() ? selectionEnd() : nextBoundary(m_text, m_cursor));
        return true;
    case Key::Home:
        moveTo(0);
        return true;
    case Key::End:
        moveTo(m_text.size());
        return true;
    case Key::Backspace:
        deleteBackward();
        return true;
    case Key::Delete:
        deleteForward();
        return true;
    case Key::SelectAll:
        selectAll();
        return true;
    case Key::Paste:
        paste();
        return true;
    default:
        return false;
    }
}

void TextField::draw(GraphicsContext& context) const
{
    Rect b = bounds();
    context.fillRoundedRect(b, 4, Color::white());
    const bool editing = isFirstResponder();
    context.strokeRoundedRect(b, 4, editing ? Color { 0, 122 / 255.0, 1, 1 } : Color::gray(0.7), 0.5);
    // The text area is inset 6 points on each side, and its width never goes below zero.
    Rect textArea { 6, 0, std::max(0.0, b.width() - 12), b.height() };
    if (m_text.empty()) {
        if (!m_placeholder.empty())
            context.drawText(m_placeholder, textArea, m_font, Color::gray(0.7), TextAlignment::Left);
        if (editing)
            context.fillRect({ textArea.x(), 4, 1, std::max(0.0, b.height() - 8) }, Color { 0, 122 / 255.0, 1, 1 });
        return;
    }
    // What is shown of the text up to an offset: a secure field shows a bullet a character.
    auto shown = [this](size_t end) {
        if (!m_secure)
            return m_text.substr(0, end);
        std::string bullets;
        // The bullets count the characters of the prefix, not its bytes.
        for (size_t i = characterCount(std::string_view(m_text).substr(0, end)); i > 0; --i)
            bullets += "\u2022";
        return bullets;
    };
    const std::string all = shown(m_text.size());
    const Color textColor = m_textColor.value_or(Color::black());
    // Without focus there is no sliding: the text starts at the left and the text area clips it.
    if (!editing) {
        context.drawText(all, textArea, m_font, textColor, TextAlignment::Left);
        return;
    }
    // While editing, a text wider than the field slides left to keep the insertion point in
    // view, and the selection and the insertion point are drawn over it.
    const double fullWidth = TextMeasurer::measureText(all, m_font).width;
    const double cursorX = TextMeasurer::measureText(shown(m_cursor), m_font).width;
    // The slide keeps the caret inside the area, and is zero when the text fits. For example, area
    // width 100, cursorX 150 and fullWidth 200 give clamp(51, 0, 101) = 51. The caret then sits at
    // 6 - 51 + 150 = 105, which is maxX - 1.
    const double scroll = std::clamp(cursorX - textArea.width() + 1, 0.0, std::max(0.0, fullWidth - textArea.width() + 1));
    // Reuses the cursor width already measured instead of measuring it again.
    auto xAt = [&](size_t offset) { return textArea.x() - scroll + (offset == m_cursor ? cursorX : TextMeasurer::measureText(shown(offset), m_font).width); };
    context.save();
    context.clipToRect(textArea);
    if (hasSelection()) {
        const double from = xAt(selectionStart()), to = xAt(selectionEnd());
        context.fillRect({ from, 4, to - from, std::max(0.0, b.height() - 8) }, Color { 0, 122 / 255.0, 1, 0.25 });
    }
    // The rectangle is as wide as the whole text, so the text draws on one line; the clip trims it
    // to the area.
    context.drawText(all, { textArea.x() - scroll, 0, fullWidth + 2, b.height() }, m_font, textColor, TextAlignment::Left);
    if (!hasSelection())
        context.fillRect({ std::min(xAt(m_cursor), textArea.maxX() - 1), 4, 1, std::max(0.0, b.height() - 8) }, Color { 0, 122 / 255.0, 1, 1 });
    context.restore();
}

} // namespace ui

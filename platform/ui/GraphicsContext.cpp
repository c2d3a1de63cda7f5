/*
 * Measures text for layout. A process-wide measurer installed by the backend is used when present;
 * otherwise an estimate based on character count. Greedy word wrapping and multi-line sizing are
 * built on top of single-line measurement.
 */
#include "ui/GraphicsContext.h"

#include <algorithm>

namespace ui {

static std::shared_ptr<TextMeasurer>& installedMeasurer()
{
    static std::shared_ptr<TextMeasurer> measurer;
    return measurer;
}

static size_t characterCount(const std::string& text)
{
    size_t count = 0;
    // Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so "é", which is two
    // bytes, counts as one character.
    for (unsigned char byte : text) {
        if ((byte & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

Size TextMeasurer::measureText(const std::string& text, const Font& font)
{
    if (auto& measurer = installedMeasurer())
        return measurer->measure(text, font);
    // Without a backend: 0.6 of the font size per character, one line of 1.2 times the size.
    return { static_cast<double>(characterCount(text)) * font.size * 0.6, font.size * 1.2 };
}

std::vector<std::string> TextMeasurer::wrapText(const std::string& text, const Font& font, double width)
{
    std::vector<std::string> lines;
    std::string line;
    size_t start = 0;
    // The loop includes start == size, so every space ends a word: a trailing space adds an empty
    // last word, and empty text yields one empty line. A line breaks only when it already holds
    // text, so an overlong word keeps a line of its own.
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(start, end - start);
        std::string candidate = line.empty() ? word : line + " " + word;
        if (!line.empty() && measureText(candidate, font).width > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
        start = end + 1;
    }
    lines.push_back(line);
    return lines;
}

Size TextMeasurer::measureText(const std::string& text, const Font& font, double wrapWidth)
{
    Size size;
    if (text.empty())
        return size;
    for (const auto& line : wrapText(text, font, wrapWidth)) {
        Size measured = measureText(line, font);
        // Each line's width is capped at wrapWidth, so an overlong word reports at most the width;
        // line heights add up.
        size.width = std::max(size.width, std::min(measured.width, wrapWidth));
        size.height += measured.height;
    }
    return size;
}

void TextMeasurer::install(std::shared_ptr<TextMeasurer> measurer)
{
    installedMeasurer() = std::move(measurer);
}

} // namespace ui

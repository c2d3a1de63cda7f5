#include "ui/GraphicsContext.h"

namespace ui {

static std::shared_ptr<TextMeasurer>& installedMeasurer()
{
    static std::shared_ptr<TextMeasurer> measurer;
    return measurer;
}

static size_t characterCount(const std::string& text)
{
    size_t count = 0;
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

void TextMeasurer::install(std::shared_ptr<TextMeasurer> measurer)
{
    installedMeasurer() = std::move(measurer);
}

} // namespace ui

/*
 * Measures text by laying it out in one Pango layout that the measurer keeps and reuses: measure()
 * runs prepareLayout() on it, which takes a cached font description per size and weight, then
 * reads the logical extents back in Pango units and divides them down to pixels. Each call
 * replaces the text the layout held before.
 */
#include "gtk/PangoTextMeasurer.h"

#include <pango/pangocairo.h>

#include <map>
#include <utility>

namespace gtkbackend {

const PangoFontDescription* PangoTextMeasurer::fontDescription(const ui::Font& font)
{
    // Views ask for a handful of sizes; keep one description per size and weight for the
    // process's lifetime.
    static std::map<std::pair<double, bool>, PangoFontDescription*> cache;
    auto key = std::make_pair(font.size, font.bold);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, "Sans");
    pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // The absolute size is in Pango units, so a 12-point font is set as 12 * PANGO_SCALE, that is
    // 12288.
    pango_font_description_set_absolute_size(description, font.size * PANGO_SCALE);
    cache.emplace(key, description);
    return description;
}

void PangoTextMeasurer::prepareLayout(PangoLayout* layout, const std::string& text, const ui::Font& font)
{
    pango_layout_set_font_description(layout, fontDescription(font));
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    // A width of -1 turns wrapping off, so the whole text stays on one line however long it is.
    pango_layout_set_width(layout, -1);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
    pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
}

PangoTextMeasurer::PangoTextMeasurer()
    : m_context(adoptGRef(pango_font_map_create_context(pango_cairo_font_map_get_default())))
    , m_layout(adoptGRef(pango_layout_new(m_context)))
{
}

ui::Size PangoTextMeasurer::measure(const std::string& text, const ui::Font& font)
{
    prepareLayout(m_layout, text, font);
    PangoRectangle logical;
    // The logical rectangle, not the ink one, gives the advance and line height the text takes up
    // in layout.
    pango_layout_get_extents(m_layout, nullptr, &logical);
    return { static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE };
}

} // namespace gtkbackend

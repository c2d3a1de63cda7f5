#pragma once

// Measures text with Pango exactly as CairoGraphicsContext lays it out: one line, the system
// font at the size in points (one point is one device-independent pixel).
#include "ui/GraphicsContext.h"

#include <pango/pango.h>

namespace gtkbackend {

class PangoTextMeasurer final : public ui::TextMeasurer {
public:
    PangoTextMeasurer();
    ~PangoTextMeasurer() override;

    ui::Size measure(const std::string&, const ui::Font&) override;

    // The font description used for a font (cached; owned by the cache).
    static const PangoFontDescription* fontDescription(const ui::Font&);
    // Sets up `layout` for one line of `text` in `font`.
    static void prepareLayout(PangoLayout*, const std::string& text, const ui::Font&);

private:
    PangoContext* m_context { nullptr };
    PangoLayout* m_layout { nullptr };
};

} // namespace gtkbackend

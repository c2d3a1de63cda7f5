#pragma once

// Measures text with Pango exactly as CairoGraphicsContext lays it out: one line, the system
// font at the size in points (one point is one device-independent pixel).
#include "gtk/GObjectHandles.h"
#include "ui/GraphicsContext.h"

#include <pango/pango.h>

namespace gtkbackend {

class PangoTextMeasurer final : public ui::TextMeasurer {
public:
    PangoTextMeasurer();

    ui::Size measure(const std::string&, const ui::Font&) override;

    // The font description used for a font (cached; owned by the cache).
    static const PangoFontDescription* fontDescription(const ui::Font&);
    // Sets up `layout` for one line of `text` in `font`.
    static void prepareLayout(PangoLayout*, const std::string& text, const ui::Font&);

private:
    GRefPtr<PangoContext> m_context;
    GRefPtr<PangoLayout> m_layout;
};

} // namespace gtkbackend

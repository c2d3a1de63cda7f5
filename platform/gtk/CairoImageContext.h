/*
 * Offscreen image context over a Cairo image surface: one object owns the surface, the cairo_t
 * drawing into it and a CairoGraphicsContext on that cairo_t, and makes a ui::Image from their
 * pixels on request.
 */
#pragma once

// The image context on a Cairo image surface (premultiplied ARGB32, like ui::Image).
#include "gtk/CairoGraphicsContext.h"
#include "ui/ImageContext.h"

namespace gtkbackend {

class CairoImageContext final : public ui::ImageContext {
public:
    CairoImageContext(ui::Size, bool opaque, double scale);
    ~CairoImageContext() override;
    // Copying is deleted because the object owns raw Cairo handles that its destructor frees.
    CairoImageContext(const CairoImageContext&) = delete;
    CairoImageContext& operator=(const CairoImageContext&) = delete;

    ui::GraphicsContext& context() override { return *m_context; }
    void setBlendMode(ui::BlendMode) override;
    std::shared_ptr<ui::Image> makeImage() override;

    // Returns a new CairoImageContext through the ui::ImageContext interface.
    static std::unique_ptr<ui::ImageContext> make(ui::Size, bool opaque, double scale);

private:
    double m_scale;
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
    std::unique_ptr<CairoGraphicsContext> m_context;
};

} // namespace gtkbackend

/*
 * Each overload hands one owned Cairo object to Cairo's destroy function for its kind, releasing
 * that reference.
 */
#include "ui/CairoHandle.h"

#include <cairo.h>

namespace ui {

void CairoDeleter::operator()(cairo_t* cr) const
{
    cairo_destroy(cr);
}

void CairoDeleter::operator()(cairo_surface_t* surface) const
{
    cairo_surface_destroy(surface);
}

void CairoDeleter::operator()(cairo_pattern_t* pattern) const
{
    cairo_pattern_destroy(pattern);
}

} // namespace ui

#pragma once

// Cairo's objects owned by one pointer and destroyed by Cairo's own function for their kind, so
// none is leaked on an early return or destroyed twice:
//
//     CairoPtr<cairo_surface_t> surface(cairo_image_surface_create(...));
//     CairoPtr<cairo_t> cr(cairo_create(surface.get()));
//
// Only the deleter's definitions see Cairo's header; a header that holds a handle needs only
// these declarations.
#include <memory>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_pattern cairo_pattern_t;

namespace ui {

struct CairoDeleter {
    void operator()(cairo_t*) const;
    void operator()(cairo_surface_t*) const;
    void operator()(cairo_pattern_t*) const;
};

template <typename T>
using CairoPtr = std::unique_ptr<T, CairoDeleter>;

} // namespace ui

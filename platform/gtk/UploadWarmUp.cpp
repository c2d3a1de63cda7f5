#include "gtk/UploadWarmUp.h"

#include <cstring>

namespace gtkbackend {

namespace {

    // Large enough for Cairo to place it in the shared segment (it sends smaller images in the
    // request itself).
    constexpr int keeperSide = 64;

} // namespace

UploadWarmUp::UploadWarmUp(GtkWidget* toplevel)
    : m_toplevel(toplevel)
{
}

void UploadWarmUp::pageDrawn()
{
    if (m_asked)
        return;
    m_asked = true;
    m_idle.schedule();
}

void UploadWarmUp::warmUp()
{
    GdkWindow* window = gtk_widget_get_window(m_toplevel);
    if (!window || !gtk_widget_get_mapped(m_toplevel))
        return;
    // An image "like the window's" is, under X11 with the shared-memory extension, a block of
    // the segment Cairo sends images through; elsewhere a plain image, and filling it is cheap.
    // The size of the whole window: the largest drawing of a page that fills it. Three blocks,
    // held together so that they are three: a drawing still on its way to a busy server keeps
    // its block, and the next frame's drawing takes another (two or three in a scroll).
    const int width = gdk_window_get_width(window);
    const int height = gdk_window_get_height(window);
    ui::CairoPtr<cairo_surface_t> images[3];
    for (auto& image : images) {
        image.reset(gdk_window_create_similar_image_surface(window, CAIRO_FORMAT_RGB24, width, height, 0));
        if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS || cairo_surface_get_type(image.get()) != CAIRO_SURFACE_TYPE_IMAGE)
            return;
        cairo_surface_flush(image.get());
        if (unsigned char* data = cairo_image_surface_get_data(image.get()))
            std::memset(data, 0xff, static_cast<size_t>(cairo_image_surface_get_stride(image.get())) * static_cast<size_t>(height));
        cairo_surface_mark_dirty(image.get());
    }
    // The server, too, maps a block's pages as it first reads them: it reads each block once
    // here, into a pixmap let go at once. (Filled but not read, the blocks left the frames
    // after a turn later than with none filled.)
    {
        ui::CairoPtr<cairo_surface_t> target(gdk_window_create_similar_surface(window, CAIRO_CONTENT_COLOR, width, height));
        ui::CairoPtr<cairo_t> cr(cairo_create(target.get()));
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        for (auto& image : images) {
            cairo_set_source_surface(cr.get(), image.get(), 0, 0);
            cairo_paint(cr.get());
        }
        cairo_surface_flush(target.get());
    }
    // Cairo gives a segment back once nothing in it is in use, and a new one has no pages: a
    // small block stays taken, in the same segment, as long as the window.
    m_keeper.reset(gdk_window_create_similar_image_surface(window, CAIRO_FORMAT_RGB24, keeperSide, keeperSide, 0));
    ++m_warmUps;
}

} // namespace gtkbackend

#include "gtk/DrawAhead.h"

#include "gtk/CairoGraphicsContext.h"
#include "gtk/ViewTreePainter.h"
#include "ui/CairoHandle.h"
#include "ui/View.h"

#include <algorithm>
#include <cmath>

namespace gtkbackend {

namespace {

    // A view larger than this is drawn in part: its first rows and columns are what shows first.
    constexpr int largestSide = 4096;

} // namespace

DrawAhead::DrawAhead(GtkWidget* toplevel)
    : m_toplevel(toplevel)
{
}

void DrawAhead::add(ui::View& view)
{
    // A view asked for again before the idle time is drawn once.
    const bool waiting = std::any_of(m_waiting.begin(), m_waiting.end(), [&view](const auto& weak) { return weak.lock().get() == &view; });
    if (!waiting)
        m_waiting.push_back(view.weak_from_this());
    m_idle.schedule();
}

void DrawAhead::drawWaiting()
{
    auto waiting = std::exchange(m_waiting, {});
    GdkWindow* window = gtk_widget_get_window(m_toplevel);
    // Before the window is on the screen there is no surface like its own to draw on; nothing
    // shows before then either.
    if (!window || !gtk_widget_get_mapped(m_toplevel))
        return;
    for (auto& weak : waiting) {
        auto view = std::dynamic_pointer_cast<ui::View>(weak.lock());
        if (!view || !view->window())
            continue;
        const ui::Rect covered = ViewTreePainter::subtreeRectInWindow(*view);
        const int width = std::min(largestSide, static_cast<int>(std::ceil(covered.width())));
        const int height = std::min(largestSide, static_cast<int>(std::ceil(covered.height())));
        if (width <= 0 || height <= 0)
            continue;
        // The window paints through a surface of this kind (an X pixmap under X11), so the glyphs
        // and images drawn here are the ones its frames will use.
        ui::CairoPtr<cairo_surface_t> surface(gdk_window_create_similar_surface(window, CAIRO_CONTENT_COLOR, width, height));
        ui::CairoPtr<cairo_t> cr(cairo_create(surface.get()));
        {
            CairoGraphicsContext context(cr.get());
            ViewTreePainter::paintSubtree(context, *view);
        }
        cairo_surface_flush(surface.get());
    }
}

} // namespace gtkbackend

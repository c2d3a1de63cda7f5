#include "WindowGrab.h"

#include <cairo-xlib.h>
#include <chrono>
#include <cstdio>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <string>
#include <thread>

namespace testsupport {

bool grabWindowOfProcess(int pid, const std::string& pngPath)
{
    if (!gdk_display_get_default() && !gtk_init_check(nullptr, nullptr))
        return false;
    std::string command = "xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null";
    std::FILE* out = ::popen(command.c_str(), "r");
    if (!out)
        return false;
    unsigned long xid = 0;
    int found = std::fscanf(out, "%lu", &xid);
    ::pclose(out);
    if (found != 1)
        return false;
    GdkDisplay* display = gdk_display_get_default();
    GdkWindow* window = gdk_x11_window_foreign_new_for_display(display, xid);
    if (!window)
        return false;
    // The window's size now, asked of the server: GDK keeps the wrapper of a window it has met
    // before with the size it had then, and draws no more of it than that. The window may go
    // between the search and the grab: its errors are caught, not fatal.
    gdk_x11_display_error_trap_push(display);
    int width = 0, height = 0;
    gdk_window_get_geometry(window, nullptr, nullptr, &width, &height);
    GdkPixbuf* picture = nullptr;
    if (width > 0 && height > 0) {
        cairo_surface_t* surface = cairo_xlib_surface_create(GDK_DISPLAY_XDISPLAY(display), xid, gdk_x11_visual_get_xvisual(gdk_window_get_visual(window)), width, height);
        picture = gdk_pixbuf_get_from_surface(surface, 0, 0, width, height);
        cairo_surface_destroy(surface);
    }
    if (gdk_x11_display_error_trap_pop(display) && picture) {
        g_object_unref(picture);
        picture = nullptr;
    }
    g_object_unref(window);
    if (!picture)
        return false;
    bool written = gdk_pixbuf_save(picture, pngPath.c_str(), "png", nullptr, nullptr);
    g_object_unref(picture);
    return written;
}

bool waitForPictureOfProcess(int pid, const std::string& pngPath, const std::function<bool(const Screenshot&)>& seen, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (grabWindowOfProcess(pid, pngPath)) {
            Screenshot picture(pngPath);
            if (picture.valid() && seen(picture))
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

} // namespace testsupport

#include "gtk/GtkWindowHost.h"

#include "base/Log.h"
#include "base/RunLoop.h"
#include "gtk/WebKitEngine.h"
#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/NavigationController.h"
#include "wk/WebView.h"

#include <functional>

namespace gtkbackend {

GtkWindowHost::GtkWindowHost()
{
    auto size = ui::Screen::mainBounds().size;
    m_toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(m_toplevel), "siteshell");
    gtk_window_set_default_size(GTK_WINDOW(m_toplevel), static_cast<int>(size.width), static_cast<int>(size.height));
    gtk_window_set_resizable(GTK_WINDOW(m_toplevel), TRUE);
    m_fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(m_toplevel), m_fixed);
    m_canvas = gtk_drawing_area_new();
    gtk_widget_set_size_request(m_canvas, static_cast<int>(size.width), static_cast<int>(size.height));
    gtk_fixed_put(GTK_FIXED(m_fixed), m_canvas, 0, 0);
    g_signal_connect(m_canvas, "draw", G_CALLBACK(&GtkWindowHost::draw), this);
    g_signal_connect(m_toplevel, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
        base::RunLoop::main().quit(0);
        return TRUE;
    }), nullptr);
    ui::Application::shared().setStatusBarObserver([this] { gtk_widget_queue_draw(m_canvas); });
}

GtkWindowHost::~GtkWindowHost()
{
    if (m_syncSource)
        g_source_remove(m_syncSource);
    ui::Application::shared().setStatusBarObserver({});
    gtk_widget_destroy(m_toplevel);
}

void GtkWindowHost::windowDidBecomeVisible(ui::Window& window)
{
    m_window = &window;
    if (auto root = window.rootViewController()) {
        if (auto* navigation = dynamic_cast<ui::NavigationController*>(root.get()))
            navigation->layout();
    }
    syncWebViews();
    gtk_widget_show_all(m_toplevel);
}

void GtkWindowHost::viewNeedsDisplay(ui::Window&, ui::View&)
{
    scheduleSync();
}

void GtkWindowHost::scheduleSync()
{
    if (m_syncSource)
        return;
    m_syncSource = g_idle_add([](gpointer data) -> gboolean {
        auto* self = static_cast<GtkWindowHost*>(data);
        self->m_syncSource = 0;
        self->syncWebViews();
        gtk_widget_queue_draw(self->m_canvas);
        return G_SOURCE_REMOVE;
    }, this);
}

void GtkWindowHost::syncWebViews()
{
    if (!m_window)
        return;
    std::function<void(ui::View&, bool)> visit = [&](ui::View& view, bool visible) {
        visible = visible && !view.isHidden() && view.alpha() > 0;
        if (auto* webView = dynamic_cast<wk::WebView*>(&view)) {
            if (auto* engine = WebKitEngine::forView(*webView)) {
                GtkWidget* widget = engine->widget();
                auto frame = webView->frameInWindow();
                if (gtk_widget_get_parent(widget) != m_fixed)
                    gtk_fixed_put(GTK_FIXED(m_fixed), widget, 0, 0);
                gtk_fixed_move(GTK_FIXED(m_fixed), widget, static_cast<int>(frame.x()), static_cast<int>(frame.y()));
                gtk_widget_set_size_request(widget, std::max(1, static_cast<int>(frame.width())), std::max(1, static_cast<int>(frame.height())));
                gtk_widget_set_visible(widget, visible && !frame.isEmpty());
            }
        }
        for (auto& child : view.subviews())
            visit(*child, visible);
    };
    visit(*m_window, true);
}

static void setColor(cairo_t* cr, const ui::Color& color, double alpha)
{
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha * alpha);
}

gboolean GtkWindowHost::draw(GtkWidget*, cairo_t* cr, gpointer data)
{
    auto* self = static_cast<GtkWindowHost*>(data);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    if (!self->m_window)
        return TRUE;
    std::function<void(ui::View&, double)> paint = [&](ui::View& view, double alpha) {
        if (view.isHidden() || view.alpha() <= 0)
            return;
        alpha *= view.alpha();
        auto frame = view.frameInWindow();
        if (auto color = view.backgroundColor()) {
            setColor(cr, *color, alpha);
            cairo_rectangle(cr, frame.x(), frame.y(), frame.width(), frame.height());
            cairo_fill(cr);
        }
        if (auto* bar = dynamic_cast<ui::NavigationBar*>(&view)) {
            setColor(cr, bar->barTintColor().value_or(ui::Color::gray(0.97)), alpha);
            cairo_rectangle(cr, frame.x(), frame.y(), frame.width(), frame.height());
            cairo_fill(cr);
            setColor(cr, bar->titleColor().value_or(ui::Color::black()), alpha);
            cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
            cairo_set_font_size(cr, 17);
            cairo_text_extents_t extents;
            cairo_text_extents(cr, bar->title().c_str(), &extents);
            cairo_move_to(cr, frame.midX() - extents.width / 2 - extents.x_bearing, frame.midY() - extents.height / 2 - extents.y_bearing);
            cairo_show_text(cr, bar->title().c_str());
        }
        for (auto& child : view.subviews())
            paint(*child, alpha);
    };
    paint(*self->m_window, 1.0);
    // The status-bar strip.
    auto& application = ui::Application::shared();
    if (!application.isStatusBarHidden()) {
        double height = application.statusBarFrameHeight();
        setColor(cr, application.statusBarBackgroundColor().value_or(ui::Color::white()), 1.0);
        cairo_rectangle(cr, 0, 0, self->m_window->bounds().width(), height);
        cairo_fill(cr);
    }
    return TRUE;
}

bool GtkWindowHost::writeScreenshot(const std::string& path)
{
    GdkWindow* window = gtk_widget_get_window(m_toplevel);
    if (!window)
        return false;
    int width = gdk_window_get_width(window);
    int height = gdk_window_get_height(window);
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(window, 0, 0, width, height);
    if (!pixbuf)
        return false;
    GError* error = nullptr;
    bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
    if (error) {
        base::log(std::string("screenshot: ") + error->message);
        g_error_free(error);
    }
    g_object_unref(pixbuf);
    return saved;
}

} // namespace gtkbackend

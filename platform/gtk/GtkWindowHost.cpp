#include "gtk/GtkWindowHost.h"

#include "base/Log.h"
#include "base/RunLoop.h"
#include "gtk/CairoGraphicsContext.h"
#include "gtk/MainLoopTrace.h"
#include "gtk/ViewTreePainter.h"
#include "gtk/WebKitEngine.h"
#include "ui/Application.h"
#include "ui/ApplicationMain.h"
#include "ui/CairoHandle.h"
#include "ui/Device.h"
#include "ui/NavigationController.h"
#include "ui/UserAction.h"
#include "wk/WebView.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace gtkbackend {

GtkWindowHost::GtkWindowHost()
{
    auto size = ui::Screen::mainBounds().size;
    m_toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(m_toplevel.get()), "siteshell");
    gtk_window_set_default_size(GTK_WINDOW(m_toplevel.get()), static_cast<int>(size.width), static_cast<int>(size.height));
    gtk_window_set_resizable(GTK_WINDOW(m_toplevel.get()), TRUE);
    gtk_widget_set_app_paintable(m_toplevel, TRUE);
    MainLoopTrace::watchWindow(m_toplevel.get());
    m_drawAhead = std::make_unique<DrawAhead>(m_toplevel.get());
    m_uploadWarmUp = std::make_unique<UploadWarmUp>(m_toplevel.get());
    m_frameSync = std::make_unique<FrameSyncWatch>(m_toplevel.get());

    m_keyboard = std::make_unique<GtkKeyboardInput>(m_toplevel.get());

    m_overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(m_toplevel.get()), m_overlay);
    m_childPositionConnection = connectSignal(m_overlay, "get-child-position", G_CALLBACK(&GtkWindowHost::childPosition), this);
    m_overlayAllocationConnection = connectSignal(m_overlay, "size-allocate", G_CALLBACK(&GtkWindowHost::overlayAllocated), this);
    m_layers.push_back(makeLayer());
    gtk_container_add(GTK_CONTAINER(m_overlay), m_layers[0].widget);

    // GTK 3 has no public capture phase: see every event before GTK does and hand on the
    // ones the chrome does not take.
    gdk_event_handler_set(&GtkWindowHost::filterEvent, this, nullptr);
    m_closeConnection = connectSignal(m_toplevel, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
        base::RunLoop::main().quit(0);
        return TRUE;
    }),
        nullptr);
    // The window's focus and iconified state are the application's life cycle.
    m_activeConnection = connectSignal(m_toplevel, "notify::is-active", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
        auto* self = static_cast<GtkWindowHost*>(data);
        if (!gtk_window_is_active(GTK_WINDOW(self->m_toplevel.get())))
            self->m_keyboard->windowLostFocus();
        self->reportWindowState();
    }),
        this);
    m_windowStateConnection = connectSignal(m_toplevel, "window-state-event", G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer data) -> gboolean {
        if (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED)
            static_cast<GtkWindowHost*>(data)->reportWindowState();
        return FALSE;
    }),
        this);
    observeStatusBar();
}

void GtkWindowHost::reportWindowState()
{
    GdkWindow* window = gtk_widget_get_window(m_toplevel);
    bool iconified = window && (gdk_window_get_state(window) & GDK_WINDOW_STATE_ICONIFIED);
    ui::hostWindowStateChanged(gtk_window_is_active(GTK_WINDOW(m_toplevel.get())), iconified);
}

void GtkWindowHost::observeStatusBar()
{
    ui::Application::shared().setStatusBarObserver([this] {
        // The strip lies in the top layer; when it hides or shows, the layout below changes
        // through the window's own views.
        invalidateStatusBar();
    });
}

GtkWindowHost::~GtkWindowHost()
{
    m_sync.cancel();
    m_resize.cancel();
    m_clockSource.reset();
    m_drawAhead.reset();
    m_uploadWarmUp.reset();
    if (m_frameTick)
        gtk_widget_remove_tick_callback(m_toplevel, m_frameTick);
    m_frameSteps.clear();
    releaseContentPress();
    ui::Application::shared().setStatusBarObserver({});
    gdk_event_handler_set(
        +[](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr, nullptr);
    // Nothing of ours may run while the window is taken down.
    m_webWidgets.clear();
    m_childPositionConnection.disconnect();
    m_overlayAllocationConnection.disconnect();
    m_closeConnection.disconnect();
    m_activeConnection.disconnect();
    m_windowStateConnection.disconnect();
    m_layers.clear();
    m_keyboard.reset();
    gtk_widget_destroy(m_toplevel);
}

GtkWindowHost::Layer GtkWindowHost::makeLayer()
{
    GtkWidget* layer = gtk_drawing_area_new();
    // Without a GdkWindow of its own the layer draws into the overlay child's window, which
    // passes input through to what lies below.
    gtk_widget_set_has_window(layer, FALSE);
    gtk_widget_set_hexpand(layer, TRUE);
    gtk_widget_set_vexpand(layer, TRUE);
    auto draw = connectSignal(layer, "draw", G_CALLBACK(&GtkWindowHost::drawLayer), this);
    gtk_widget_show(layer);
    return { layer, std::move(draw) };
}

void GtkWindowHost::windowDidBecomeVisible(ui::Window& window)
{
    m_window = &window;
    m_windowRef = window.weak_from_this();
    m_windowShared = !m_windowRef.expired();
    observeStatusBar();
    if (auto root = window.rootViewController()) {
        if (auto* navigation = dynamic_cast<ui::NavigationController*>(root.get()))
            navigation->layout();
    }
    syncWebViews();
    showApplicationIdentity();
    gtk_widget_show(m_overlay);
    gtk_widget_show(m_toplevel);
    invalidateAll();
}

void GtkWindowHost::showApplicationIdentity()
{
    auto& application = ui::Application::shared();
    GtkWindow* toplevel = GTK_WINDOW(m_toplevel.get());
    gtk_window_set_title(toplevel, application.displayName().c_str());
    // The class is read when the window is first mapped; the desktop groups and finds the
    // app's windows by it.
    if (!gtk_widget_get_realized(m_toplevel)) {
        const std::string windowClass = application.windowClass();
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_window_set_wmclass(toplevel, windowClass.c_str(), windowClass.c_str());
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
    if (auto icon = application.iconPath()) {
        GUniqueOutPtr<GError> error;
        if (!gtk_window_set_icon_from_file(toplevel, icon->c_str(), error.outPtr()))
            base::log(std::string("window icon: ") + (error ? error->message : icon->string()));
    }
}

void GtkWindowHost::viewNeedsDisplay(ui::Window& changed, ui::View& view, std::optional<ui::Rect> part)
{
    if (&changed != window())
        return;
    // Only content inside the view changed: the view has not moved, so no web view moved either.
    if (part) {
        invalidate(ViewTreePainter::rectInWindow(view, *part));
        return;
    }
    MainLoopTrace::noteViewChanged();
    // Both where the view and its subviews are now and where they were last painted.
    ui::Rect damage = ViewTreePainter::subtreeRectInWindow(view);
    if (auto it = m_paintedRects.find(&view); it != m_paintedRects.end())
        damage = damage.united(it->second);
    invalidate(damage);
    scheduleSync();
}

bool GtkWindowHost::callBeforeNextFrame(std::function<void()> step)
{
    // An unmapped window paints no frames.
    if (!gtk_widget_get_mapped(m_toplevel))
        return false;
    m_frameSteps.push_back(std::move(step));
    // A tick callback keeps the frame clock going while it is installed: it goes once a frame
    // passes with no step asked for.
    if (!m_frameTick)
        m_frameTick = gtk_widget_add_tick_callback(m_toplevel, &GtkWindowHost::frameTick, this, nullptr);
    return true;
}

void GtkWindowHost::drawAhead(ui::Window&, ui::View& view)
{
    m_drawAhead->add(view);
}

gboolean GtkWindowHost::frameTick(GtkWidget*, GdkFrameClock*, gpointer data)
{
    auto* self = static_cast<GtkWindowHost*>(data);
    // Steps asked for while these run wait for the next frame.
    auto steps = std::exchange(self->m_frameSteps, {});
    for (auto& step : steps)
        step();
    // This frame draws the views where the steps left them; the web views they moved are placed
    // now, before its layout, and not by the idle that would run after it, a frame behind.
    self->m_sync.runNow();
    if (!self->m_frameSteps.empty())
        return G_SOURCE_CONTINUE;
    self->m_frameTick = 0;
    return G_SOURCE_REMOVE;
}

void GtkWindowHost::invalidate(ui::Rect rect)
{
    // Damage outside the window draws nothing, so it must not count as waiting for a frame.
    if (!window() || !rect.intersects(window()->bounds()))
        return;
    ++m_damageSerial;
    int x0 = static_cast<int>(std::floor(rect.minX())) - 1, y0 = static_cast<int>(std::floor(rect.minY())) - 1;
    int x1 = static_cast<int>(std::ceil(rect.maxX())) + 1, y1 = static_cast<int>(std::ceil(rect.maxY())) + 1;
    for (auto& layer : m_layers)
        gtk_widget_queue_draw_area(layer.widget, x0, y0, x1 - x0, y1 - y0);
}

void GtkWindowHost::invalidateStatusBar()
{
    // Exactly the strip, without the pixel of margin other damage gets for edges drawn between
    // pixels: everything in the strip lies on whole pixels, and that margin would reach the row
    // below it. A web view there that has let its drawing go (the engine does, in a window not
    // in use) then draws its whole page again, waiting on the main thread, for a row that did
    // not change: once a minute, as the clock turns.
    if (!window())
        return;
    ++m_damageSerial;
    const int width = static_cast<int>(std::ceil(window()->bounds().width()));
    const int height = static_cast<int>(std::ceil(ui::Device::current().statusBarHeight()));
    for (auto& layer : m_layers)
        gtk_widget_queue_draw_area(layer.widget, 0, 0, width, height);
}

void GtkWindowHost::invalidateAll()
{
    ++m_damageSerial;
    for (auto& layer : m_layers)
        gtk_widget_queue_draw(layer.widget);
}

bool GtkWindowHost::isSettled() const
{
    return window() && gtk_widget_get_mapped(m_toplevel) && !m_sync.pending() && !m_resize.pending() && m_drawnSerial == m_damageSerial;
}

void GtkWindowHost::scheduleSync()
{
    m_sync.schedule();
}

void GtkWindowHost::syncWebViews()
{
    if (!window())
        return;
    auto placements = ViewTreePainter::webViews(*window());
    std::vector<GtkWidget*> widgets;
    for (auto& placement : placements) {
        // A web view shown in the window has its engine (and its widget) even before it loads.
        placement.view->engine();
        auto* engine = WebKitEngine::forView(*placement.view);
        GtkWidget* widget = engine ? engine->widget() : nullptr;
        if (!widget)
            continue;
        widgets.push_back(widget);
        GdkRectangle frame {
            static_cast<int>(std::lround(placement.frame.x())),
            static_cast<int>(std::lround(placement.frame.y())),
            std::max(1, static_cast<int>(std::lround(placement.frame.width()))),
            std::max(1, static_cast<int>(std::lround(placement.frame.height()))),
        };
        auto old = m_webFrames.find(widget);
        bool moved = old == m_webFrames.end() || old->second.x != frame.x || old->second.y != frame.y || old->second.width != frame.width || old->second.height != frame.height;
        // A page whose script waits for a panel's answer cannot draw at a new size: it keeps
        // the size it has and shows what it last drew, and the rest of its new frame takes the
        // colour of its corner, until the script goes on.
        if (moved && old != m_webFrames.end() && engine->isWaitingForScriptDialog()) {
            auto [held, added] = m_heldPages.try_emplace(widget, HeldPage { {}, cornerColour(widget, old->second) });
            held->second.frame = placement.frame;
            moved = false;
            frame = old->second;
        } else if (m_heldPages.erase(widget)) {
            invalidateAll();
        }
        m_webFrames[widget] = frame;
        gtk_widget_set_opacity(widget, placement.alpha);
        gtk_widget_set_visible(widget, placement.visible);
        if (moved)
            gtk_widget_queue_resize(widget);
    }
    // Engines without a widget leave no layer boundary; the painter counts every web view, so
    // keep the layers in step with the tree rather than with the widgets found.
    size_t layerCount = placements.size() + 1;
    if (std::equal(widgets.begin(), widgets.end(), m_webWidgets.begin(), m_webWidgets.end()) && m_layers.size() == layerCount)
        return;

    // Drop widgets that left the tree, add new ones, then restack everything in painting order.
    for (auto& widget : m_webWidgets) {
        if (std::find(widgets.begin(), widgets.end(), widget.get()) != widgets.end())
            continue;
        if (gtk_widget_get_parent(widget) == m_overlay)
            gtk_container_remove(GTK_CONTAINER(m_overlay), widget);
        m_webFrames.erase(widget);
        m_heldPages.erase(widget);
    }
    while (m_layers.size() > layerCount) {
        GtkWidget* layer = m_layers.back().widget;
        m_layers.pop_back();
        gtk_container_remove(GTK_CONTAINER(m_overlay), layer);
    }
    while (m_layers.size() < layerCount) {
        auto layer = makeLayer();
        gtk_overlay_add_overlay(GTK_OVERLAY(m_overlay), layer.widget);
        gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(m_overlay), layer.widget, TRUE);
        m_layers.push_back(std::move(layer));
    }
    for (auto* widget : widgets) {
        if (gtk_widget_get_parent(widget) == m_overlay)
            continue;
        if (GtkWidget* parent = gtk_widget_get_parent(widget)) {
            GRefPtr<GtkWidget> keep = widget;
            gtk_container_remove(GTK_CONTAINER(parent), widget);
            gtk_overlay_add_overlay(GTK_OVERLAY(m_overlay), widget);
        } else {
            gtk_overlay_add_overlay(GTK_OVERLAY(m_overlay), widget);
        }
    }
    // Stacking: web view k, then layer k + 1; layers past the found widgets go on top.
    int position = 0;
    for (size_t k = 0; k + 1 < m_layers.size(); ++k) {
        if (k < widgets.size())
            gtk_overlay_reorder_overlay(GTK_OVERLAY(m_overlay), widgets[k], position++);
        gtk_overlay_reorder_overlay(GTK_OVERLAY(m_overlay), m_layers[k + 1].widget, position++);
    }
    m_webWidgets.assign(widgets.begin(), widgets.end());
    invalidateAll();
}

ui::Color GtkWindowHost::cornerColour(GtkWidget* widget, const GdkRectangle& frame)
{
    // The widget draws what the page last showed; its bottom-right pixel stands for the page.
    ui::CairoPtr<cairo_surface_t> surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
    {
        ui::CairoPtr<cairo_t> cr(cairo_create(surface.get()));
        cairo_set_source_rgb(cr.get(), 1, 1, 1);
        cairo_paint(cr.get());
        cairo_translate(cr.get(), -(frame.width - 2), -(frame.height - 2));
        gtk_widget_draw(widget, cr.get());
    }
    cairo_surface_flush(surface.get());
    const uint32_t pixel = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface.get()));
    return { ((pixel >> 16) & 0xff) / 255.0, ((pixel >> 8) & 0xff) / 255.0, (pixel & 0xff) / 255.0, 1 };
}

gboolean GtkWindowHost::childPosition(GtkOverlay* overlay, GtkWidget* widget, GdkRectangle* allocation, gpointer data)
{
    auto* self = static_cast<GtkWindowHost*>(data);
    if (auto it = self->m_webFrames.find(widget); it != self->m_webFrames.end()) {
        *allocation = it->second;
        return TRUE;
    }
    // Drawing layers cover the whole window.
    GtkAllocation whole;
    gtk_widget_get_allocation(GTK_WIDGET(overlay), &whole);
    *allocation = { 0, 0, whole.width, whole.height };
    return TRUE;
}

void GtkWindowHost::overlayAllocated(GtkWidget*, GdkRectangle* allocation, gpointer data)
{
    auto* self = static_cast<GtkWindowHost*>(data);
    if (!self->window())
        return;
    ui::Size size { static_cast<double>(allocation->width), static_cast<double>(allocation->height) };
    if (size == self->window()->bounds().size || size.width <= 1 || size.height <= 1)
        return;
    self->m_pendingSize = size;
    self->m_resize.schedule();
}

void GtkWindowHost::applyPendingSize()
{
    if (window() && m_pendingSize != window()->bounds().size) {
        window()->transitionToSize(m_pendingSize);
        syncWebViews();
        invalidateAll();
    }
}

gboolean GtkWindowHost::drawLayer(GtkWidget* widget, cairo_t* cr, gpointer data)
{
    static_cast<GtkWindowHost*>(data)->paintLayer(widget, cr);
    return TRUE;
}

void GtkWindowHost::paintLayer(GtkWidget* widget, cairo_t* cr)
{
    auto it = std::find_if(m_layers.begin(), m_layers.end(), [widget](const Layer& layer) { return layer.widget == widget; });
    if (it == m_layers.end())
        return;
    int layer = static_cast<int>(it - m_layers.begin());
    bool top = layer + 1 == static_cast<int>(m_layers.size());
    m_drawnSerial = m_damageSerial;
    if (layer == 0) {
        // Where no view paints, the window is white.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
    if (!window())
        return;
    GdkRectangle clip;
    std::optional<ui::Rect> dirty;
    if (gdk_cairo_get_clip_rectangle(cr, &clip))
        dirty = ui::Rect(clip.x, clip.y, clip.width, clip.height);
    {
        CairoGraphicsContext context(cr);
        // The top layer's walk visits every shown view (lower layers stop early), so its record
        // of painted rectangles replaces the last one and forgets views that are gone.
        if (top)
            m_paintedRects.clear();
        ViewTreePainter::paint(context, *window(), layer, dirty, top ? &m_paintedRects : nullptr);
        // A held page's new frame, beneath the widget that keeps its old size.
        if (layer < static_cast<int>(m_webWidgets.size())) {
            if (auto held = m_heldPages.find(m_webWidgets[static_cast<size_t>(layer)].get()); held != m_heldPages.end())
                context.fillRect(held->second.frame, held->second.colour);
        }
        // The strip only where the damage reaches it: each frame of a scrolling page redraws
        // the layers over the page, and laying the clock's text out again for each cost more
        // than the rest of the layers' drawing.
        if (top && (!dirty || dirty->intersects(statusBarRect())))
            paintStatusBar(context);
    }
    // The top layer is drawn last: a web view below it that has its first frame has just sent
    // its page to the X server.
    if (top && !m_uploadWarmUp->isAsked()) {
        for (auto& placement : ViewTreePainter::webViews(*window())) {
            auto* engine = WebKitEngine::forView(*placement.view);
            if (placement.visible && engine && engine->hasFirstFrame()) {
                m_uploadWarmUp->pageDrawn();
                break;
            }
        }
    }
}

ui::Rect GtkWindowHost::statusBarRect() const
{
    return { 0, 0, window()->bounds().width(), ui::Application::shared().statusBarFrameHeight() };
}

void GtkWindowHost::paintStatusBar(ui::GraphicsContext& context)
{
    // The strip lies over everything, the web content included. Without a background colour
    // the page below shows through; the clock's colour follows the status-bar style.
    auto& application = ui::Application::shared();
    if (application.isStatusBarHidden())
        return;
    ++m_statusBarPaints;
    const ui::Rect strip = statusBarRect();
    if (auto color = application.statusBarBackgroundColor())
        context.fillRect(strip, *color);
    auto now = adoptGRef(g_date_time_new_now_local());
    GUniquePtr<gchar> clock(g_date_time_format(now, "%H:%M"));
    auto textColor = application.statusBarStyle() == ui::StatusBarStyle::LightContent ? ui::Color::white() : ui::Color::black();
    context.drawText(clock ? clock.get() : "", strip, ui::Font::boldSystemFont(12), textColor, ui::TextAlignment::Center);
    // Redraw the strip when the minute turns.
    if (!m_clockSource) {
        int seconds = 60 - g_date_time_get_second(now);
        m_clockSource = GSourceHandle(g_timeout_add_seconds(
            std::max(1, seconds), [](gpointer data) -> gboolean {
                auto* self = static_cast<GtkWindowHost*>(data);
                self->m_clockSource.forget();
                ++self->m_clockTurns;
                self->invalidateStatusBar();
                return G_SOURCE_REMOVE;
            },
            this));
    }
}

ui::Point GtkWindowHost::pointInWindow(GdkEvent* event) const
{
    GtkAllocation allocation;
    gtk_widget_get_allocation(m_overlay, &allocation);
    GdkWindow* toplevel = gtk_widget_get_window(m_toplevel);
    // From the event's window up to the toplevel's, with the positions GDK keeps: asking the X
    // server where the window lies (gdk_window_get_origin) is a round trip at every motion, and
    // it waits until the server has drawn what the last frame sent.
    double x = 0, y = 0;
    GdkWindow* window = event->any.window;
    if (gdk_event_get_coords(event, &x, &y)) {
        while (window && window != toplevel) {
            gdk_window_coords_to_parent(window, x, y, &x, &y);
            window = gdk_window_get_effective_parent(window);
        }
        if (window && window == toplevel)
            return { x - allocation.x, y - allocation.y };
    }
    double rootX = 0, rootY = 0;
    gdk_event_get_root_coords(event, &rootX, &rootY);
    int originX = 0, originY = 0;
    if (toplevel)
        gdk_window_get_origin(toplevel, &originX, &originY);
    return { rootX - originX - allocation.x, rootY - originY - allocation.y };
}

void GtkWindowHost::filterEvent(GdkEvent* event, gpointer data)
{
    auto* self = static_cast<GtkWindowHost*>(data);
    GdkWindow* toplevel = gtk_widget_get_window(self->m_toplevel);
    bool ours = toplevel && event->any.window && gdk_window_get_effective_toplevel(event->any.window) == toplevel;
    // What the user did lets a page hand one address to another app (ui/UserAction.h).
    if (ours && (event->type == GDK_BUTTON_PRESS || event->type == GDK_KEY_PRESS))
        ui::noteUserAction();
    if (ours && self->handlePointerEvent(event))
        return;
    gtk_main_do_event(event);
}

// The mouse's side buttons: back and forward, as the desktop's commands.
static constexpr guint historyBackButton = 8;
static constexpr guint historyForwardButton = 9;

static bool isHistoryButton(guint button)
{
    return button == historyBackButton || button == historyForwardButton;
}

bool GtkWindowHost::handlePointerEvent(GdkEvent* event)
{
    if (!window())
        return false;
    // Whether the window keeps events of the sequence in progress from GTK.
    auto kept = [this] { return m_pointerOwner == PointerOwner::Chrome || m_pointerOwner == PointerOwner::Taken; };
    switch (event->type) {
    case GDK_BUTTON_PRESS: {
        if (isHistoryButton(event->button.button))
            return window()->handleKey(event->button.button == historyBackButton ? ui::View::Key::Back : ui::View::Key::Forward) || kept();
        if (event->button.button != GDK_BUTTON_PRIMARY)
            return kept();
        // A sequence whose release never came (a grab elsewhere took it) gives way.
        if (m_pointerOwner != PointerOwner::None)
            window()->handlePointer(ui::TouchPhase::Cancelled, {});
        releaseContentPress();
        m_contentPress.reset(gdk_event_copy(event));
        // The owner is set before the window sees the press: a recogniser may take the
        // sequence from inside it.
        m_pointerOwner = PointerOwner::Web;
        bool chrome = window()->handlePointer(ui::TouchPhase::Began, pointInWindow(event));
        if (chrome && m_pointerOwner == PointerOwner::Web)
            m_pointerOwner = window()->isPointerSequenceWithContent() ? PointerOwner::Web : PointerOwner::Chrome;
        if (m_pointerOwner != PointerOwner::Web)
            releaseContentPress();
        return kept();
    }
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
        return kept();
    case GDK_MOTION_NOTIFY:
        if (m_pointerOwner == PointerOwner::None)
            return false;
        window()->handlePointer(ui::TouchPhase::Moved, pointInWindow(event));
        // While a swipe or a pan may still recognise, the content sees no motion: it would
        // start dragging an image or a link a few points in and grab the pointer from the
        // recognisers. Once they fail, the next motion brings the content up to date.
        return kept() || (m_pointerOwner == PointerOwner::Web && window()->mayRecognizeMovement());
    case GDK_BUTTON_RELEASE: {
        if (event->button.button != GDK_BUTTON_PRIMARY || m_pointerOwner == PointerOwner::None)
            return kept();
        bool keep = kept();
        window()->handlePointer(ui::TouchPhase::Ended, pointInWindow(event));
        keep = keep || kept();
        m_pointerOwner = PointerOwner::None;
        releaseContentPress();
        return keep;
    }
    case GDK_SCROLL:
        return handleScrollEvent(event);
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
        return handleKeyEvent(event);
    case GDK_GRAB_BROKEN:
        if (m_pointerOwner != PointerOwner::None)
            window()->handlePointer(ui::TouchPhase::Cancelled, {});
        m_pointerOwner = PointerOwner::None;
        releaseContentPress();
        return false;
    default:
        return false;
    }
}

void GtkWindowHost::pointerSequenceTakenFromContent(ui::Window& taker)
{
    if (&taker != window() || m_pointerOwner != PointerOwner::Web)
        return;
    m_pointerOwner = PointerOwner::Taken;
    if (!m_contentPress)
        return;
    // The engine has seen the press (and maybe motion), and a primary release anywhere would
    // click the common ancestor of the two (the document itself for a release far outside).
    // A release of the secondary button ends its sequence with no click (that button's clicks
    // are the context menu's, which comes on its press), no link followed and the selection
    // left as it was; far outside every element, it hovers nothing either.
    GUniquePtr<GdkEvent> release(gdk_event_copy(m_contentPress.get()));
    release->type = GDK_BUTTON_RELEASE;
    release->button.button = GDK_BUTTON_SECONDARY;
    release->button.x = release->button.y = -100000;
    release->button.x_root = release->button.y_root = -100000;
    release->button.state |= GDK_BUTTON1_MASK;
    release->button.time = gtk_get_current_event_time() ? gtk_get_current_event_time() : release->button.time;
    gtk_main_do_event(release.get());
    releaseContentPress();
}

void GtkWindowHost::releaseContentPress()
{
    m_contentPress.reset();
}

bool GtkWindowHost::handleScrollEvent(GdkEvent* event)
{
    // A wheel notch is one step; a touchpad gives fractions of a step. Chrome under the
    // pointer takes both (paging scroll views use them, in points: 10 a step); over the page
    // they scroll the page, unless they pull it down past its top.
    ui::View::ScrollWheelEvent wheel;
    GdkScrollDirection direction;
    double dx = 0, dy = 0;
    if (gdk_event_get_scroll_direction(event, &direction)) {
        dx = direction == GDK_SCROLL_LEFT ? -1 : direction == GDK_SCROLL_RIGHT ? 1
                                                                               : 0;
        dy = direction == GDK_SCROLL_UP ? -1 : direction == GDK_SCROLL_DOWN ? 1
                                                                            : 0;
    } else if (gdk_event_get_scroll_deltas(event, &dx, &dy)) {
        GdkDevice* device = gdk_event_get_source_device(event);
        wheel.precise = device && gdk_device_get_source(device) == GDK_SOURCE_TOUCHPAD;
        wheel.isStop = gdk_event_is_scroll_stop_event(event);
    }
    const ui::Point point = pointInWindow(event);
    if (isOverChrome(point)) {
        wheel.deltaX = wheel.precise ? dx * 10 : dx;
        wheel.deltaY = wheel.precise ? dy * 10 : dy;
        window()->handleScroll(point, wheel);
        return true;
    }
    for (ui::View* view = window()->hitTest(window()->convertFromWindow(point)); view; view = view->superview().get()) {
        if (auto* webView = dynamic_cast<wk::WebView*>(view))
            return webView->scrollWheelOverContent(dy, wheel.isStop);
    }
    return false;
}

bool GtkWindowHost::handleKeyEvent(GdkEvent* event)
{
    return m_keyboard->handle(*window(), event->key);
}

bool GtkWindowHost::isOverChrome(ui::Point point) const
{
    ui::View* hit = window()->hitTest(window()->convertFromWindow(point));
    for (ui::View* view = hit; view; view = view->superview().get()) {
        if (view->passesPointerToContent())
            return false;
        if (view->handlesTouches())
            return true;
    }
    return false;
}

bool GtkWindowHost::writeScreenshot(const std::string& path)
{
    GdkWindow* window = gtk_widget_get_window(m_toplevel);
    if (!window)
        return false;
    int width = gdk_window_get_width(window);
    int height = gdk_window_get_height(window);
    auto pixbuf = adoptGRef(gdk_pixbuf_get_from_window(window, 0, 0, width, height));
    if (!pixbuf)
        return false;
    GUniqueOutPtr<GError> error;
    bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", error.outPtr(), nullptr);
    if (error)
        base::log(std::string("screenshot: ") + error->message);
    return saved;
}

} // namespace gtkbackend

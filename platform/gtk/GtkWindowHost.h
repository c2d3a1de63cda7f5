#pragma once

// Shows the application's window in a GTK window of the device profile's screen size.
//
// Layering: a GtkOverlay stacks, from the bottom, drawing layer 0 (the chrome painted before
// the first web view), then for each web view of the tree its engine's widget at its frame
// followed by a transparent drawing layer with the chrome painted after it. The last layer also
// paints the status-bar strip. Drawing layers take no input (overlay pass-through, no window of
// their own), so GTK delivers pointer events to the web view under the point.
//
// Input: the host sees every pointer event before GTK dispatches it and shows every phase of
// a primary-button sequence to the window (ui::Window::handlePointer). A sequence the chrome
// takes at its press stops there. One over web content reaches the web view as usual while the
// window's recognisers observe it; when a recogniser takes it, the web view gets a release far
// outside itself (so the engine ends its click, selection or drag with nothing under it) and
// the rest of the sequence stays with the window. While a swipe or pan recogniser may still
// recognise, the motion is kept from the web view, so the engine does not start a drag of an
// image or a link that would grab the pointer from the recognisers. Wheel events over
// interactive chrome go to the window (ui::Window::handleScroll) and stop there; over a web
// view they scroll the page unless the web view takes them as a pull beyond the page's top
// (wk::WebView::scrollWheelOverContent). Keys go to the window first (GtkKeyboardInput): all of
// them while a panel, a sheet or a text field holds the keyboard, otherwise the arrows, Escape
// and Alt+Left, of which the ones it does not use reach the page. A web view whose content is
// pulled down shows its engine's widget shifted down by the pull.
//
// Life cycle: the window's input focus and iconified state are reported to the application
// (ui::hostWindowStateChanged): focused is active, shown without focus inactive, iconified in
// the background.
#include "gtk/DrawAhead.h"
#include "gtk/FrameSyncWatch.h"
#include "gtk/GObjectHandles.h"
#include "gtk/GtkKeyboardInput.h"
#include "gtk/UploadWarmUp.h"
#include "ui/GraphicsContext.h"
#include "ui/Window.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace gtkbackend {

class GtkWindowHost final : public ui::WindowHost {
public:
    GtkWindowHost();
    ~GtkWindowHost() override;
    GtkWindowHost(const GtkWindowHost&) = delete;
    GtkWindowHost& operator=(const GtkWindowHost&) = delete;

    void windowDidBecomeVisible(ui::Window&) override;
    // The window shows the app's name, class and icon (ui::Application).
    void viewNeedsDisplay(ui::Window&, ui::View&, std::optional<ui::Rect> part) override;
    void pointerSequenceTakenFromContent(ui::Window&) override;
    // The steps run in the frame clock's update phase, before the frame's layout and drawing.
    bool callBeforeNextFrame(std::function<void()> step) override;
    // Drawn off the screen at the main loop's idle priority (DrawAhead).
    void drawAhead(ui::Window&, ui::View&) override;

    GtkWidget* toplevel() const { return m_toplevel.get(); }
    // Writes a PNG of the whole window; false on failure.
    bool writeScreenshot(const std::string& path);
    // True when the window is shown and everything marked for display has been drawn.
    bool isSettled() const;
    // The drawing layers in stacking order (tests).
    size_t layerCount() const { return m_layers.size(); }
    // How often the status-bar strip has been painted (tests).
    unsigned statusBarPaints() const { return m_statusBarPaints; }
    // How often the clock asked for the strip again as a minute turned (tests).
    unsigned clockTurns() const { return m_clockTurns; }
    // How often the memory the window's drawings reach the X server through was made ready (tests).
    unsigned uploadWarmUps() const { return m_uploadWarmUp->warmUps(); }

private:
    void showApplicationIdentity();
    // Web: the sequence reaches the web content; Taken: it began there and a recogniser took it.
    enum class PointerOwner { None,
        Chrome,
        Web,
        Taken };

    static gboolean drawLayer(GtkWidget*, cairo_t*, gpointer);
    static void filterEvent(GdkEvent*, gpointer);
    static gboolean childPosition(GtkOverlay*, GtkWidget*, GdkRectangle*, gpointer);
    static void overlayAllocated(GtkWidget*, GdkRectangle*, gpointer);
    static gboolean frameTick(GtkWidget*, GdkFrameClock*, gpointer);

    struct Layer {
        GtkWidget* widget;
        SignalConnection draw;
    };
    Layer makeLayer();
    void observeStatusBar();
    // Hands the window's focus and iconified state to the application's life cycle.
    void reportWindowState();
    void scheduleSync();
    void syncWebViews();
    void applyPendingSize();
    void invalidate(ui::Rect);
    void invalidateStatusBar();
    void invalidateAll();
    bool handlePointerEvent(GdkEvent*);
    ui::Point pointInWindow(GdkEvent*) const;
    bool isOverChrome(ui::Point) const;
    bool handleScrollEvent(GdkEvent*);
    bool handleKeyEvent(GdkEvent*);
    void paintLayer(GtkWidget*, cairo_t*);
    void paintStatusBar(ui::GraphicsContext&);
    ui::Rect statusBarRect() const;

    GRefPtr<GtkWidget> m_toplevel;
    std::unique_ptr<GtkKeyboardInput> m_keyboard;
    GtkWidget* m_overlay { nullptr };
    SignalConnection m_closeConnection;
    SignalConnection m_activeConnection;
    SignalConnection m_windowStateConnection;
    SignalConnection m_childPositionConnection;
    SignalConnection m_overlayAllocationConnection;
    // m_layers[0] is the overlay's main child; m_layers[k] sits above m_webWidgets[k - 1].
    std::vector<Layer> m_layers;
    // Our own references keep a widget valid after its engine let it go, until it leaves here.
    std::vector<GRefPtr<GtkWidget>> m_webWidgets;
    std::unordered_map<GtkWidget*, GdkRectangle> m_webFrames;
    // Web views whose page waits for a script panel's answer while their frame changed: the
    // frame they have now (in window points) and the colour that fills it around the old one.
    struct HeldPage {
        ui::Rect frame;
        ui::Color colour;
    };
    std::unordered_map<GtkWidget*, HeldPage> m_heldPages;
    static ui::Color cornerColour(GtkWidget*, const GdkRectangle& frame);
    std::unordered_map<const ui::View*, ui::Rect> m_paintedRects;
    // The window shown; nothing once it is gone.
    ui::Window* window() const { return m_windowShared && m_windowRef.expired() ? nullptr : m_window; }
    ui::Window* m_window { nullptr };
    std::weak_ptr<const ui::Object> m_windowRef;
    bool m_windowShared { false };
    IdleCall m_sync { G_PRIORITY_HIGH_IDLE, [this] { syncWebViews(); } };
    // The window's views move and web views get new frames after GTK's allocation pass, not in it.
    IdleCall m_resize { G_PRIORITY_HIGH_IDLE, [this] { applyPendingSize(); } };
    GSourceHandle m_clockSource;
    // Steps waiting for the next frame, and the tick callback that runs them (0 when none).
    std::vector<std::function<void()>> m_frameSteps;
    guint m_frameTick { 0 };
    std::unique_ptr<DrawAhead> m_drawAhead;
    std::unique_ptr<UploadWarmUp> m_uploadWarmUp;
    std::unique_ptr<FrameSyncWatch> m_frameSync;
    ui::Size m_pendingSize;
    PointerOwner m_pointerOwner { PointerOwner::None };
    // The press of the sequence the web content receives (to end it there when it is taken).
    GUniquePtr<GdkEvent> m_contentPress;
    void releaseContentPress();
    unsigned m_damageSerial { 1 };
    unsigned m_drawnSerial { 0 };
    unsigned m_statusBarPaints { 0 };
    unsigned m_clockTurns { 0 };
};

} // namespace gtkbackend

#pragma once

// The one progress overlay of the app: a spinner with or without a status text, or an info,
// success or error icon with a text that goes away after the overlay's own display time; it
// can be dismissed at once or after a delay, with a completion. Each window shows it through
// a ProgressOverlayView kept above everything else.
#include "ui/View.h"

#include <functional>
#include <string>
#include <vector>

namespace ui {

class ProgressOverlay {
public:
    enum class Style { Light,
        Dark };
    enum class Kind { None,
        Spinner,
        Info,
        Success,
        Error };

    static void setDefaultStyle(Style);
    static Style defaultStyle();

    static void show();
    static void showWithStatus(const std::string& status);
    static void showInfoWithStatus(const std::string& status);
    static void showSuccessWithStatus(const std::string& status);
    static void showErrorWithStatus(const std::string& status);
    static void dismiss();
    static void dismissWithDelay(double seconds, std::function<void()> completion = {});

    // What shows now (read by the renderer and by tests).
    static bool isVisible();
    static Kind kind();
    static const std::string& status();
    // The display time of an icon with a text: longer texts stay longer.
    static double displayDurationForString(const std::string&);

    // Called on every change, so the host can redraw the overlay. setObserver keeps one slot;
    // addObserver adds more and returns a token for removeObserver.
    static void setObserver(std::function<void()>);
    static size_t addObserver(std::function<void()>);
    static void removeObserver(size_t token);
    static void reset();
};

// Draws the overlay: a rounded box in the middle of the window (dark: black box, white
// content; light: white box, dark content) with the spinner (12 spokes turning once a second
// on the main run loop's clock) or the icon, and the status text under it. It lets touches
// through to what is under it.
class ProgressOverlayView : public View {
public:
    explicit ProgressOverlayView(Rect frame = {});
    ~ProgressOverlayView() override;
    const char* className() const override { return "ProgressOverlayView"; }

    void draw(GraphicsContext&) const override;
    View* hitTest(Point) override { return nullptr; }

    // The box's frame in the view, for the current content.
    Rect boxRect() const;
    // Which spoke is brightest now (0...11).
    int spinnerPhase() const { return m_phase; }
    // Follows the overlay's state: shown or hidden, spinner timer on or off.
    void update();

private:
    struct StatusLines {
        std::string status;
        Rect bounds;
        std::vector<std::string> lines;
        Size size;
    };
    const StatusLines& statusLines() const;

    size_t m_token { 0 };
    int m_phase { 0 };
    std::shared_ptr<void> m_timer;
    mutable StatusLines m_lines;
};

} // namespace ui

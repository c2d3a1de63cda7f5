#pragma once

// The application's window: the root of the view tree, holding the root view controller's
// view. A backend's host (the GTK window, or nothing in tests) shows it and redraws changes.
#include "ui/View.h"

#include <functional>

namespace ui {

class ViewController;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// What a backend does with a window: show it, redraw what changed.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    virtual void windowDidBecomeVisible(Window&) { }
    virtual void viewNeedsDisplay(Window&, View&) { }

    static WindowHost* current();
    static void install(std::shared_ptr<WindowHost>);
};

class Window : public View {
public:
    explicit Window(Rect frame) : View(frame) { }
    const char* className() const override { return "UIWindow"; }

    std::shared_ptr<ViewController> rootViewController() const { return m_rootViewController; }
    void setRootViewController(std::shared_ptr<ViewController>);

    void makeKeyAndVisible();
    bool isKeyWindow() const { return m_key; }
    EdgeInsets safeAreaInsets() const;

    void viewNeedsDisplay(View&);

    // A pointer event from the host, in window points. True when the window's chrome took it;
    // false when it falls through to the web content under the point.
    bool handlePointer(TouchPhase, Point);

    // The host's window was resized: the screen takes the new size and the root controller
    // gets a size transition (a quarter turn when the orientation flips), then a layout pass.
    void transitionToSize(Size);

private:
    std::shared_ptr<ViewController> m_rootViewController;
    bool m_key { false };
};

} // namespace ui

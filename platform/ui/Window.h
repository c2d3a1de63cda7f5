#pragma once

// The application's window: the root of the view tree, holding the root view controller's
// view, presented controllers' views above it and the progress overlay's view on top of all.
// A backend's host (the GTK window, or nothing in tests) shows it, redraws changes and feeds
// it pointer events and size changes.
#include "ui/View.h"

#include <functional>
#include <optional>
#include <vector>

namespace ui {

class GestureRecognizer;
class ProgressOverlayView;
class TextField;
class ViewController;

enum class TouchPhase { Began,
    Moved,
    Ended,
    Cancelled };

// What a backend does with a window: show it, redraw what changed, and give up a pointer
// sequence over web content that a gesture recogniser took.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    virtual void windowDidBecomeVisible(Window&) { }
    // The view changed: all of it, or only the part of its bounds given.
    virtual void viewNeedsDisplay(Window&, View&, std::optional<Rect> /* part */) { }
    // A recogniser recognised during a pointer sequence that the web content has been
    // receiving: the host makes the content drop the sequence (so no click, selection or drag
    // comes of it) and keeps the rest of the sequence from it. Called at most once a sequence,
    // possibly between two events (a long press recognises on a timer).
    virtual void pointerSequenceTakenFromContent(Window&) { }
    // Runs `step` once at the window's next frame, before that frame is drawn, so that what it
    // changes shows in that very frame. False when the host has no frames to offer (no window
    // on the screen): the caller then times its step itself.
    virtual bool callBeforeNextFrame(std::function<void()> /* step */) { return false; }
    // Draws the view and its subviews once where nothing shows, when the host has nothing else
    // to do, so that what their first frame on the screen needs (fonts loaded, glyphs rendered,
    // images handed to the display) is ready before they come into sight. For views that lie
    // beyond the window's edges, waiting to slide in.
    virtual void drawAhead(Window&, View&) { }

    static WindowHost* current();
    static void install(std::shared_ptr<WindowHost>);
};

class Window : public View {
public:
    explicit Window(Rect frame)
        : View(frame)
    {
    }
    static std::shared_ptr<Window> make(Rect frame) { return std::make_shared<Window>(frame); }
    ~Window() override;
    const char* className() const override { return "UIWindow"; }

    std::shared_ptr<ViewController> rootViewController() const { return m_rootViewController; }
    void setRootViewController(std::shared_ptr<ViewController>);

    void makeKeyAndVisible();
    bool isKeyWindow() const { return m_key; }
    // The window made key last (nothing before any).
    static std::shared_ptr<Window> keyWindow();
    EdgeInsets safeAreaInsets() const;

    // The view changed, all of it or only the part of its bounds given.
    void viewNeedsDisplay(View&, std::optional<Rect> part = std::nullopt);
    // The view drawn once off the screen ahead of its first showing (WindowHost::drawAhead).
    void drawAhead(View&);

    // The view that draws the progress overlay; the window keeps it above every other subview.
    std::shared_ptr<ProgressOverlayView> progressOverlayView();

    // A pointer event from the host, in window points; the host sends every phase of a
    // sequence (press, each motion, release, or a cancel when its grab breaks). The result
    // says who owns the event:
    // - true: the window took it. A sequence that starts on interactive chrome (bars, buttons,
    //   panels, sheets, overlays) belongs to the chrome from its press to its release.
    // - false: it goes on to the web content under the point (a view that passes pointers to its
    //   content), or it lands on no interactive chrome.
    // Whoever owns it, the gesture recognisers of the touched view and of its ancestors observe
    // the whole sequence, and later phases go to the view the sequence began on. Over web
    // content this is the phone's model: recognisers attached to the web view or to any view
    // it lies in see press, motion and release while the content receives them too. When one
    // of them recognises (a long press held still, a swipe, a pull, an edge pan) and cancels
    // touches in its view, it takes the rest of the sequence: the host is told at once
    // (WindowHost::pointerSequenceTakenFromContent) and every later event of the sequence
    // returns true, so the content gets no click from it. Recognisers that fail leave the
    // sequence to the content: clicks, selection and drags in the page work as in a browser.
    bool handlePointer(TouchPhase, Point);
    // True while a sequence is in progress that began over web content and no recogniser has
    // taken yet.
    bool isPointerSequenceWithContent() const { return m_touchOverContent && !m_touchTaken; }
    // True while a recogniser of the sequence in progress that follows movement (a swipe, a
    // pan) may still recognise: the host keeps the content from grabbing the pointer then.
    bool mayRecognizeMovement() const;
    // Wheel or touchpad scrolling at a point of the window: offered to the view under the point,
    // then to its ancestors, until one uses it. True when one did.
    bool handleScroll(Point, const ScrollWheelEvent&);
    // A pressed key: offered to the shown views from the frontmost back until one uses it (a
    // controller's root view offers it to its controller after its own subviews; the text
    // field being edited takes the editing keys). True when the window took it: a view used it,
    // or a view that holds the keyboard (a panel or a sheet) lies in front of everything that
    // could.
    bool handleKey(Key);
    // Whether the window keeps every key from the web content now: a panel or a sheet is
    // shown, or a text field is being edited. The host then hands it all keys (mapped to
    // `Key` where one fits, typed text through handleTextInput) and passes none to the page.
    bool isKeyboardHeld() const;
    // The first responder when it lies shown in this window; null otherwise.
    TextField* editingField() const;
    // Typed (committed) text from the host, for the field being edited. True when taken (also
    // when no field is edited but a panel holds the keyboard).
    bool handleTextInput(const std::string& text);
    bool handleBackspace();

    // The host's window was resized: the screen takes the new size, the root controller (and
    // through it the top child) gets viewWillTransitionToSize with a coordinator, then the
    // window lays itself out at the new size; the coordinator's animations run over
    // `transitionDuration` and its completions after that. The coordinator's target transform
    // is a rotation by -pi/2 when the window turns from portrait to landscape, by +pi/2 when it
    // turns back, and the identity when the orientation stays.
    void transitionToSize(Size);
    static constexpr double transitionDuration = 0.3;

    void layoutSubviews() override;

protected:
    void didAddSubview(View&) override;

private:
    // A pointer sequence: its start finds the view and the recognisers under it; each later
    // event goes to the recognisers still in play and to the view, unless a recogniser took
    // the sequence; its end or cancel lets them go.
    bool beginPointerSequence(Point);
    void recognizerRecognized(GestureRecognizer&);
    void forwardPointer(TouchPhase, Point, const std::vector<std::weak_ptr<GestureRecognizer>>&);
    void endPointerSequence(const std::vector<std::weak_ptr<GestureRecognizer>>&);

    std::shared_ptr<ViewController> m_rootViewController;
    std::shared_ptr<ProgressOverlayView> m_overlay;
    bool m_key { false };
    size_t m_statusBarToken { 0 };

    // The touch in progress.
    std::weak_ptr<View> m_touchView;
    std::vector<std::weak_ptr<GestureRecognizer>> m_touchRecognizers;
    bool m_touchTaken { false };
    bool m_touchOverContent { false };
    bool m_touchViewCancelled { false };
};

} // namespace ui

#pragma once

// Gesture recognisers attached to a view. The window feeds them the touches that begin on
// their view or a descendant; each sends its actions (target + named action, or a callback)
// on state changes. When one recognises, the others of the same touch stop unless a delegate
// lets them recognise simultaneously; a recogniser that cancels touches in its view sends
// touchesCancelled to the touched view.
//
// Over web content: a recogniser attached to a web view, or to any view a web view lies in,
// gets the whole pointer sequence that starts over the page (touchBegan, every touchMoved,
// touchEnded, or touchCancelled when the pointer's grab breaks), while the page receives the
// same sequence. Recognising (Began, or Ended for a swipe) with cancelsTouchesInView on (the
// default) takes the rest of the sequence from the page: no click, link or selection comes of
// it. Failing leaves it to the page. While a swipe or a pan is still possible the page is not
// shown the motion, so it cannot start dragging an image or a link under the pointer; a
// recogniser that should not take the page's ordinary drags (a pull only at the top, a pan
// only one way) says no in gestureRecognizerShouldBegin and fails early.
#include "ui/Runtime.h"
#include "ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class GestureRecognizer;

// One touch as a recogniser's delegate sees it: the view it began on and where it is.
struct Touch {
    View* view { nullptr };
    Point locationInWindow;
    Point locationInView(const View* other) const { return other ? other->convertFromWindow(locationInWindow) : locationInWindow; }
};

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    // gestureRecognizer:shouldReceiveTouch: (false: the recogniser ignores this touch)
    virtual bool shouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
    // gestureRecognizerShouldBegin:
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    // gestureRecognizer:shouldRecognizeSimultaneouslyWithGestureRecognizer:
    virtual bool shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&, GestureRecognizer& other) { return false; }
};

class GestureRecognizer : public Object {
public:
    enum class State { Possible = 0,
        Began = 1,
        Changed = 2,
        Ended = 3,
        Cancelled = 4,
        Failed = 5,
        Recognized = Ended };

    GestureRecognizer() = default;
    GestureRecognizer(std::weak_ptr<Object> target, std::string action);
    ~GestureRecognizer() override;

    void addTarget(std::weak_ptr<Object> target, std::string action);
    void addHandler(std::function<void(GestureRecognizer&)> handler);

    State state() const { return m_state; }
    View* view() const { return m_view; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool);
    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool value) { m_cancelsTouchesInView = value; }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { m_delegate = std::move(delegate); }

    // The touch's location in the view's bounds (nullptr: the window).
    Point locationInView(const View* view) const;

    // Touches, in window points, as the window delivers them.
    virtual void touchBegan(Point);
    virtual void touchMoved(Point);
    virtual void touchEnded(Point);
    virtual void touchCancelled();
    // Back to Possible, ready for the next touch.
    virtual void reset();
    // True for recognisers that recognise by following a move (swipes, pans).
    virtual bool followsMovement() const { return false; }

    // The window calls these while it sorts out recognisers of one touch.
    bool canRecognizeSimultaneouslyWith(GestureRecognizer& other);
    void setTouchObserver(std::function<void(GestureRecognizer&)> onRecognize) { m_onRecognize = std::move(onRecognize); }
    void forceFail();

    void attach(View* view) { m_view = view; }

protected:
    // Moves to the state and, for Began, Changed, Ended and Cancelled, sends the actions.
    void setState(State);
    Point m_location;
    Point m_startLocation;
    bool m_tracking { false };

private:
    void sendActions();

    View* m_view { nullptr };
    State m_state { State::Possible };
    bool m_enabled { true };
    bool m_cancelsTouchesInView { true };
    std::weak_ptr<GestureRecognizerDelegate> m_delegate;
    std::vector<TargetAction> m_targets;
    std::vector<std::function<void(GestureRecognizer&)>> m_handlers;
    std::function<void(GestureRecognizer&)> m_onRecognize;
};

// Recognises a press held for minimumPressDuration (0.5 s on the main run loop's clock)
// without moving more than allowableMovement (10 pt): Began when the time is reached, Changed
// on moves after that, Ended on release.
class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    static std::shared_ptr<LongPressGestureRecognizer> make(std::weak_ptr<Object> target, std::string action)
    {
        return std::make_shared<LongPressGestureRecognizer>(std::move(target), std::move(action));
    }
    ~LongPressGestureRecognizer() override;

    double minimumPressDuration() const { return m_minimumPressDuration; }
    void setMinimumPressDuration(double seconds) { m_minimumPressDuration = seconds; }
    double allowableMovement() const { return m_allowableMovement; }
    void setAllowableMovement(double points) { m_allowableMovement = points; }

    void touchBegan(Point) override;
    void touchMoved(Point) override;
    void touchEnded(Point) override;
    void touchCancelled() override;
    void reset() override;

private:
    void cancelTimer();

    double m_minimumPressDuration { 0.5 };
    double m_allowableMovement { 10 };
    std::uint64_t m_timer { 0 };
    std::shared_ptr<bool> m_alive { std::make_shared<bool>(true) };
};

// Recognises a quick swipe in its direction: at least 50 pt along it, mostly along it, within
// 0.5 s (Ended at the release that completes it).
class SwipeGestureRecognizer : public GestureRecognizer {
public:
    enum Direction : unsigned { Right = 1 << 0,
        Left = 1 << 1,
        Up = 1 << 2,
        Down = 1 << 3 };
    using GestureRecognizer::GestureRecognizer;
    static std::shared_ptr<SwipeGestureRecognizer> make(std::weak_ptr<Object> target, std::string action)
    {
        return std::make_shared<SwipeGestureRecognizer>(std::move(target), std::move(action));
    }

    unsigned direction() const { return m_direction; }
    void setDirection(unsigned direction) { m_direction = direction; }

    void touchBegan(Point) override;
    void touchMoved(Point) override;
    void touchEnded(Point) override;
    bool followsMovement() const override { return true; }

private:
    bool matches(Point) const;
    unsigned m_direction { Right };
    double m_beganAt { 0 };
};

// Follows a drag: Began after 10 pt of movement, Changed on each move, Ended at release;
// translation is measured from where the touch began.
class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    static std::shared_ptr<PanGestureRecognizer> make(std::weak_ptr<Object> target, std::string action)
    {
        return std::make_shared<PanGestureRecognizer>(std::move(target), std::move(action));
    }

    Point translationInView(const View* view) const;
    void setTranslation(Point translation, const View* view);

    void touchBegan(Point) override;
    void touchMoved(Point) override;
    void touchEnded(Point) override;
    bool followsMovement() const override { return true; }

protected:
    virtual bool mayBegin() const { return true; }

private:
    Point m_origin;
};

// A pan that starts within 20 pt of one of its window edges.
class ScreenEdgePanGestureRecognizer : public PanGestureRecognizer {
public:
    enum RectEdge : unsigned { EdgeNone = 0,
        EdgeTop = 1 << 0,
        EdgeLeft = 1 << 1,
        EdgeBottom = 1 << 2,
        EdgeRight = 1 << 3 };
    using PanGestureRecognizer::PanGestureRecognizer;
    static std::shared_ptr<ScreenEdgePanGestureRecognizer> make(std::weak_ptr<Object> target, std::string action)
    {
        return std::make_shared<ScreenEdgePanGestureRecognizer>(std::move(target), std::move(action));
    }

    unsigned edges() const { return m_edges; }
    void setEdges(unsigned edges) { m_edges = edges; }
    static constexpr double edgeWidth = 20;

protected:
    bool mayBegin() const override;

private:
    unsigned m_edges { EdgeNone };
};

// Recognises a tap: a press released within 10 pt of where it began (Ended at release).
class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    static std::shared_ptr<TapGestureRecognizer> make(std::weak_ptr<Object> target, std::string action)
    {
        return std::make_shared<TapGestureRecognizer>(std::move(target), std::move(action));
    }

    int numberOfTapsRequired() const { return m_taps; }
    void setNumberOfTapsRequired(int taps) { m_taps = taps; }

    void touchMoved(Point) override;
    void touchEnded(Point) override;

private:
    int m_taps { 1 };
};

} // namespace ui

/*
 * Runs the gesture recogniser state machine and its four concrete kinds. The window passes touches
 * in window points to touchBegan, touchMoved, touchEnded and touchCancelled. The base versions
 * record the location and whether a finger is down. Each subclass then decides transitions through
 * setState. At the first recognition, setState asks the delegate, notifies the touch observer, and
 * sends actions to targets and handlers. forceFail and reset end a sequence. Long press arms a
 * timer on the main run loop, and swipe reads that loop's clock.
 */
#include "ui/GestureRecognizer.h"

#include "base/RunLoop.h"
#include "ui/Device.h"
#include "ui/Window.h"

#include <cmath>

namespace ui {

GestureRecognizer::GestureRecognizer(std::weak_ptr<Object> target, std::string action)
{
    addTarget(std::move(target), std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTarget(std::weak_ptr<Object> target, std::string action)
{
    // A recogniser built with an empty action name gets no target.
    if (!action.empty())
        m_targets.push_back({ std::move(target), std::move(action) });
}

void GestureRecognizer::addHandler(std::function<void(GestureRecognizer&)> handler)
{
    // Empty functions are dropped, so sendActions never calls an empty std::function.
    if (handler)
        m_handlers.push_back(std::move(handler));
}

void GestureRecognizer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // Disabling during a gesture first reports Cancelled to the targets so they see it end; reset
    // then puts the state back to Possible.
    if (!enabled && (m_state == State::Began || m_state == State::Changed))
        setState(State::Cancelled);
    if (!enabled)
        reset();
}

Point GestureRecognizer::locationInView(const View* view) const
{
    // With no view, the location stays in window points.
    return view ? view->convertFromWindow(m_location) : m_location;
}

void GestureRecognizer::touchBegan(Point p)
{
    m_tracking = true;
    // The start point stays fixed for the whole touch, and subclasses measure their movement
    // thresholds from it.
    m_location = m_startLocation = p;
}

void GestureRecognizer::touchMoved(Point p)
{
    m_location = p;
}

void GestureRecognizer::touchEnded(Point p)
{
    m_location = p;
    m_tracking = false;
}

void GestureRecognizer::touchCancelled()
{
    m_tracking = false;
    // Only an ongoing gesture (Began or Changed) is cancelled; a recogniser in Possible stays
    // there until reset.
    if (m_state == State::Began || m_state == State::Changed)
        setState(State::Cancelled);
}

void GestureRecognizer::reset()
{
    m_tracking = false;
    m_state = State::Possible;
}

bool GestureRecognizer::canRecognizeSimultaneouslyWith(GestureRecognizer& other)
{
    // Either side's delegate can allow it; each delegate is asked with its own recogniser as the
    // first argument.
    if (auto d = delegate(); d && d->shouldRecognizeSimultaneouslyWithGestureRecognizer(*this, other))
        return true;
    if (auto d = other.delegate(); d && d->shouldRecognizeSimultaneouslyWithGestureRecognizer(other, *this))
        return true;
    return false;
}

void GestureRecognizer::forceFail()
{
    // An ongoing gesture becomes Cancelled and sends actions; Possible becomes Failed without
    // sending anything; Ended, Failed and Cancelled are left as they are.
    if (m_state == State::Began || m_state == State::Changed)
        setState(State::Cancelled);
    else if (m_state == State::Possible)
        m_state = State::Failed;
}

void GestureRecognizer::setState(State state)
{
    // Only the first move out of Possible into Began or Ended counts as recognising, and only then
    // is gestureRecognizerShouldBegin asked. A refusal fails the recogniser without calling the
    // observer or sending any actions.
    bool recognizing = (state == State::Began || state == State::Ended) && m_state == State::Possible;
    if (recognizing) {
        if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(*this)) {
            m_state = State::Failed;
            return;
        }
    }
    m_state = state;
    // The observer runs after m_state is updated, so it sees the new state.
    if (recognizing && m_onRecognize)
        m_onRecognize(*this);
    // Possible and Failed send nothing.
    if (state == State::Began || state == State::Changed || state == State::Ended || state == State::Cancelled)
        sendActions();
}

void GestureRecognizer::sendActions()
{
    // When a shared_ptr owns the recogniser, keep holds it alive in case a target releases it
    // mid-loop. The copies let a callback add targets or handlers without invalidating this
    // iteration.
    auto keep = weak_from_this().lock();
    auto targets = m_targets;
    for (auto& target : targets)
        target.send(this);
    auto handlers = m_handlers;
    for (auto& handler : handlers)
        handler(*this);
}

// Long press.

LongPressGestureRecognizer::~LongPressGestureRecognizer()
{
    // Cancelling here stops the main run loop from firing a timer for a destroyed recogniser.
    cancelTimer();
}

void LongPressGestureRecognizer::cancelTimer()
{
    // m_timer is cleared either way, so zero always means no timer is pending.
    if (m_timer && base::RunLoop::hasMain())
        base::RunLoop::main().cancel(m_timer);
    m_timer = 0;
}

void LongPressGestureRecognizer::touchBegan(Point p)
{
    GestureRecognizer::touchBegan(p);
    // The timer is armed only while enabled, in Possible and with a main run loop; otherwise this
    // touch cannot begin a long press.
    if (!isEnabled() || state() != State::Possible || !base::RunLoop::hasMain())
        return;
    cancelTimer();
    // The callback captures a raw this. The weak copy of m_alive expires once the recogniser and
    // its m_alive are destroyed, so a late callback returns before touching any member.
    std::weak_ptr<bool> alive = m_alive;
    m_timer = base::MainQueue::after(std::chrono::duration<double>(m_minimumPressDuration), [this, alive] {
        if (alive.expired())
            return;
        m_timer = 0;
        // Began fires only if the finger is still down and nothing has failed the press in the
        // meantime.
        if (m_tracking && state() == State::Possible)
            setState(State::Began);
    });
}

void LongPressGestureRecognizer::touchMoved(Point p)
{
    GestureRecognizer::touchMoved(p);
    if (state() == State::Possible) {
        // Example with the default 10 pt: a move from (0, 0) to (6, 8) is exactly 10 pt and stays
        // possible; a move to (6, 9) fails it.
        if (std::hypot(p.x - m_startLocation.x, p.y - m_startLocation.y) > m_allowableMovement) {
            cancelTimer();
            forceFail();
        }
    } else if (state() == State::Began || state() == State::Changed) {
        // Once begun, every move reports Changed.
        setState(State::Changed);
    }
}

void LongPressGestureRecognizer::touchEnded(Point p)
{
    GestureRecognizer::touchEnded(p);
    // A release before the timer fires stops the timer and turns Possible into Failed.
    cancelTimer();
    if (state() == State::Began || state() == State::Changed)
        setState(State::Ended);
    else if (state() == State::Possible)
        forceFail();
}

void LongPressGestureRecognizer::touchCancelled()
{
    // This stops the pending timer before the base clears tracking and cancels an ongoing press.
    cancelTimer();
    GestureRecognizer::touchCancelled();
}

void LongPressGestureRecognizer::reset()
{
    // Cancelling the timer keeps a timer from one touch from beginning a press during the next.
    cancelTimer();
    GestureRecognizer::reset();
}

// Tap.

void TapGestureRecognizer::touchMoved(Point p)
{
    GestureRecognizer::touchMoved(p);
    // The slop is a fixed 10 pt measured from the start point: (6, 9) away fails the tap.
    if (state() == State::Possible && std::hypot(p.x - m_startLocation.x, p.y - m_startLocation.y) > 10)
        forceFail();
}

void TapGestureRecognizer::touchEnded(Point p)
{
    GestureRecognizer::touchEnded(p);
    // The tap is recognised straight from Possible to Ended, so the delegate's shouldBegin still
    // decides.
    if (state() == State::Possible && isEnabled())
        setState(State::Ended);
}

// Swipe.

static double clockNow()
{
    // Without a main run loop the clock reads 0, so every elapsed time is 0 and the 0.5 s limit
    // never fails a swipe.
    return base::RunLoop::hasMain() ? base::RunLoop::main().now() : 0;
}

void SwipeGestureRecognizer::touchBegan(Point p)
{
    GestureRecognizer::touchBegan(p);
    m_beganAt = clockNow();
}

bool SwipeGestureRecognizer::matches(Point p) const
{
    double dx = p.x - m_startLocation.x, dy = p.y - m_startLocation.y;
    double ax = std::abs(dx), ay = std::abs(dy);
    // The swipe needs 50 pt along one axis and more than twice the motion on the other. Example:
    // dx = 60, dy = 25 matches Right, but dx = 60, dy = 31 does not, because 60 < 62.
    if ((m_direction & Right) && dx >= 50 && ax > 2 * ay)
        return true;
    if ((m_direction & Left) && dx <= -50 && ax > 2 * ay)
        return true;
    if ((m_direction & Down) && dy >= 50 && ay > 2 * ax)
        return true;
    if ((m_direction & Up) && dy <= -50 && ay > 2 * ax)
        return true;
    return false;
}

void SwipeGestureRecognizer::touchMoved(Point p)
{
    GestureRecognizer::touchMoved(p);
    if (state() != State::Possible)
        return;
    // After 0.5 s a swipe still in Possible fails. A match before then recognises during the move,
    // without waiting for the release.
    if (clockNow() - m_beganAt > 0.5)
        forceFail();
    else if (matches(p))
        setState(State::Ended);
}

void SwipeGestureRecognizer::touchEnded(Point p)
{
    GestureRecognizer::touchEnded(p);
    if (state() == State::Possible && clockNow() - m_beganAt <= 0.5 && matches(p))
        setState(State::Ended);
}

// Pan.

Point PanGestureRecognizer::translationInView(const View*) const
{
    // The translation is measured from m_origin, which starts at the touch point and is moved by
    // setTranslation.
    return { m_location.x - m_origin.x, m_location.y - m_origin.y };
}

void PanGestureRecognizer::setTranslation(Point translation, const View*)
{
    // This moves the origin so that the current translation reads as the given value. Example: at
    // location (30, 40), setTranslation((0, 0)) puts the origin at (30, 40), and a move to (35,
    // 40) then reads (5, 0).
    m_origin = { m_location.x - translation.x, m_location.y - translation.y };
}

void PanGestureRecognizer::touchBegan(Point p)
{
    GestureRecognizer::touchBegan(p);
    m_origin = p;
    // A subclass that refuses the start point fails the pan at once, before any move.
    if (!mayBegin())
        forceFail();
}

void PanGestureRecognizer::touchMoved(Point p)
{
    GestureRecognizer::touchMoved(p);
    if (state() == State::Possible) {
        // Uses >= here, unlike long press's >, so a move of exactly 10 pt, such as (6, 8), begins
        // the pan.
        if (std::hypot(p.x - m_startLocation.x, p.y - m_startLocation.y) >= 10)
            setState(State::Began);
    } else if (state() == State::Began || state() == State::Changed) {
        setState(State::Changed);
    }
}

void PanGestureRecognizer::touchEnded(Point p)
{
    GestureRecognizer::touchEnded(p);
    // A release before the pan began fails it.
    if (state() == State::Began || state() == State::Changed)
        setState(State::Ended);
    else if (state() == State::Possible)
        forceFail();
}

bool ScreenEdgePanGestureRecognizer::mayBegin() const
{
    // The window's bounds are used when the view is in a window; otherwise the main screen's
    // bounds.
    Size size = Screen::mainBounds().size;
    if (auto* v = view()) {
        if (auto* w = v->window())
            size = w->bounds().size;
    }
    Point p = m_startLocation;
    // Example: in a window 375 wide with EdgeRight set, a touch starting at x ≥ 355 may begin the
    // pan.
    return ((m_edges & EdgeLeft) && p.x <= edgeWidth) || ((m_edges & EdgeRight) && p.x >= size.width - edgeWidth)
        || ((m_edges & EdgeTop) && p.y <= edgeWidth) || ((m_edges & EdgeBottom) && p.y >= size.height - edgeWidth);
}

} // namespace ui

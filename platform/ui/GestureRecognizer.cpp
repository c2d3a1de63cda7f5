#include "ui/GestureRecognizer.h"

#include "base/RunLoop.h"

#include <cmath>

namespace ui {

GestureRecognizer::GestureRecognizer(std::weak_ptr<Object> target, std::string action)
{
    addTarget(std::move(target), std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTarget(std::weak_ptr<Object> target, std::string action)
{
    if (!action.empty())
        m_targets.push_back({ std::move(target), std::move(action) });
}

void GestureRecognizer::addHandler(std::function<void(GestureRecognizer&)> handler)
{
    if (handler)
        m_handlers.push_back(std::move(handler));
}

void GestureRecognizer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled && (m_state == State::Began || m_state == State::Changed))
        setState(State::Cancelled);
    if (!enabled)
        reset();
}

Point GestureRecognizer::locationInView(const View* view) const
{
    return view ? view->convertFromWindow(m_location) : m_location;
}

void GestureRecognizer::touchBegan(Point p)
{
    m_tracking = true;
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
    if (auto d = delegate(); d && d->shouldRecognizeSimultaneouslyWithGestureRecognizer(*this, other))
        return true;
    if (auto d = other.delegate(); d && d->shouldRecognizeSimultaneouslyWithGestureRecognizer(other, *this))
        return true;
    return false;
}

void GestureRecognizer::forceFail()
{
    if (m_state == State::Began || m_state == State::Changed)
        setState(State::Cancelled);
    else if (m_state == State::Possible)
        m_state = State::Failed;
}

void GestureRecognizer::setState(State state)
{
    bool recognizing = (state == State::Began || state == State::Ended) && m_state == State::Possible;
    if (recognizing) {
        if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(*this)) {
            m_state = State::Failed;
            return;
        }
    }
    m_state = state;
    if (recognizing && m_onRecognize)
        m_onRecognize(*this);
    if (state == State::Began || state == State::Changed || state == State::Ended || state == State::Cancelled)
        sendActions();
}

void GestureRecognizer::sendActions()
{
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
    cancelTimer();
}

void LongPressGestureRecognizer::cancelTimer()
{
    if (m_timer && base::RunLoop::hasMain())
        base::RunLoop::main().cancel(m_timer);
    m_timer = 0;
}

void LongPressGestureRecognizer::touchBegan(Point p)
{
    GestureRecognizer::touchBegan(p);
    if (!isEnabled() || state() != State::Possible || !base::RunLoop::hasMain())
        return;
    cancelTimer();
    std::weak_ptr<bool> alive = m_alive;
    m_timer = base::MainQueue::after(std::chrono::duration<double>(m_minimumPressDuration), [this, alive] {
        if (alive.expired())
            return;
        m_timer = 0;
        if (m_tracking && state() == State::Possible)
            setState(State::Began);
    });
}

void LongPressGestureRecognizer::touchMoved(Point p)
{
    GestureRecognizer::touchMoved(p);
    if (state() == State::Possible) {
        if (std::hypot(p.x - m_startLocation.x, p.y - m_startLocation.y) > m_allowableMovement) {
            cancelTimer();
            forceFail();
        }
    } else if (state() == State::Began || state() == State::Changed) {
        setState(State::Changed);
    }
}

void LongPressGestureRecognizer::touchEnded(Point p)
{
    GestureRecognizer::touchEnded(p);
    cancelTimer();
    if (state() == State::Began || state() == State::Changed)
        setState(State::Ended);
    else if (state() == State::Possible)
        forceFail();
}

void LongPressGestureRecognizer::touchCancelled()
{
    cancelTimer();
    GestureRecognizer::touchCancelled();
}

void LongPressGestureRecognizer::reset()
{
    cancelTimer();
    GestureRecognizer::reset();
}

// Tap.

void TapGestureRecognizer::touchMoved(Point p)
{
    GestureRecognizer::touchMoved(p);
    if (state() == State::Possible && std::hypot(p.x - m_startLocation.x, p.y - m_startLocation.y) > 10)
        forceFail();
}

void TapGestureRecognizer::touchEnded(Point p)
{
    GestureRecognizer::touchEnded(p);
    if (state() == State::Possible && isEnabled())
        setState(State::Ended);
}

} // namespace ui

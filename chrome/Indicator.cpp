/*
 * Spins an open ring by time, not by a stored angle: starting records the run loop's clock, a
 * self-reposting task asks for a redraw about sixty times a second, and each drawing derives the
 * angle from the elapsed time. Stopping fades the view out, then clears the timestamp and the task
 * and reports an unfinished stop on the next turn; entering and leaving a window start and stop
 * it.
 */
#include "chrome/Indicator.h"

#include "base/RunLoop.h"
#include "ui/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double turnDuration = 0.4;
constexpr double frameInterval = 1.0 / 60;
constexpr double fadeDuration = 0.3;
// From 260 degrees to -80 degrees the long way round.
constexpr double ringStart = 4.537856055185257;
constexpr double ringEnd = -1.3962634015954636;
const ui::Color lightGrayColor = ui::Color::gray(2.0 / 3);

ui::Rect square(ui::Rect frame)
{
    const double side = std::min(frame.width(), frame.height());
    return { frame.origin, { side, side } };
}

} // namespace

Indicator::Indicator(ui::Rect frame)
    : ui::View(square(frame))
{
    setCornerRadius(bounds().width() / 2);
    setClipsToBounds(true);
    setBackgroundColor(ui::Color::clear());
}

Indicator::~Indicator()
{
    // Cancelled so the pending frame task is not left queued; the check covers a main run loop
    // that no longer exists.
    if (m_frameTask && base::RunLoop::hasMain())
        base::RunLoop::main().cancel(m_frameTask);
}

void Indicator::setBounds(ui::Rect rect)
{
    const double side = std::min(rect.width(), rect.height());
    setCornerRadius(side / 2);
    setClipsToBounds(true);
    ui::View::setBounds({ 0, 0, side, side });
}

void Indicator::startAnimation()
{
    if (m_animating)
        return;
    // A spin started again may be restarted again when interrupted.
    m_resetAnimation = true;
    startRotateAnimation();
    m_animating = true;
}

void Indicator::stopAnimation()
{
    if (!m_animating)
        return;
    stopRotateAnimation();
    m_animating = false;
}

void Indicator::startRotateAnimation()
{
    // A new animation under the same key replaces the old one.
    if (m_spinStart)
        removeAllAnimations();
    m_spinStart = base::RunLoop::main().now();
    scheduleFrame();
    setNeedsDisplay();
}

void Indicator::scheduleFrame()
{
    if (m_frameTask)
        return;
    std::weak_ptr<ui::Object> weak = weak_from_this();
    m_frameTask = base::RunLoop::main().post([weak] {
        auto self = std::static_pointer_cast<Indicator>(weak.lock());
        if (!self)
            return;
        // Cleared before rescheduling, since scheduleFrame posts nothing while an id is held; once
        // the spin timestamp is gone the chain of tasks ends here.
        self->m_frameTask = 0;
        if (!self->m_spinStart)
            return;
        self->setNeedsDisplay();
        self->scheduleFrame();
    },
        frameInterval);
}

void Indicator::stopRotateAnimation()
{
    std::weak_ptr<ui::Object> weak = weak_from_this();
    animateWithDuration(
        fadeDuration, 0, ui::AnimationOptionAllowUserInteraction | ui::AnimationOptionBeginFromCurrentState, [this] { setAlpha(0); }, [weak](bool) {
        auto self = std::static_pointer_cast<Indicator>(weak.lock());
        if (!self)
            return;
        self->removeAllAnimations();
        self->setAlpha(1); });
}

void Indicator::removeAllAnimations()
{
    if (!m_spinStart)
        return;
    m_spinStart.reset();
    if (m_frameTask) {
        base::RunLoop::main().cancel(m_frameTask);
        m_frameTask = 0;
    }
    setNeedsDisplay();
    // The delegate hears of it on the next turn, as the platform tells it.
    std::weak_ptr<ui::Object> weak = weak_from_this();
    base::MainQueue::async([weak] {
        if (auto self = std::static_pointer_cast<Indicator>(weak.lock()))
            self->animationDidStop(false);
    });
}

void Indicator::animationDidStop(bool finished)
{
    // Restarts only an unfinished stop while the indicator still counts as animating and restarts
    // are allowed; leaving the superview or the window turns restarts off.
    if (m_animating && !finished && m_resetAnimation)
        startRotateAnimation();
}

double Indicator::spinAngle() const
{
    if (!m_spinStart)
        return 0;
    // Only the fraction of the current turn counts: 0.5 s after the start is 1.25 turns, so the
    // angle is a quarter turn, pi/2.
    const double turns = (base::RunLoop::main().now() - *m_spinStart) / turnDuration;
    return 2 * std::numbers::pi * (turns - std::floor(turns));
}

void Indicator::willMoveToSuperview(ui::View* newSuperview)
{
    if (newSuperview)
        return;
    m_resetAnimation = false;
    stopRotateAnimation();
}

void Indicator::willMoveToWindow(ui::Window* newWindow)
{
    // The first window move after construction is skipped, so a newly made indicator does not
    // start spinning on it.
    if (m_initializeTime) {
        m_initializeTime = false;
        return;
    }
    if (!newWindow) {
        m_resetAnimation = false;
        stopAnimation();
    } else {
        startAnimation();
    }
}

void Indicator::draw(ui::GraphicsContext& context) const
{
    const double width = m_lineWidth == 0 ? 1.0 : m_lineWidth;
    const ui::Color color = m_lineColor.value_or(lightGrayColor);
    const ui::Rect b = bounds();
    const ui::Point center = b.center();
    context.save();
    // The ring is drawn turned by the spin, about its centre.
    if (const double angle = spinAngle(); angle != 0)
        context.concatTransform(ui::AffineTransform::translation(-center.x, -center.y).concat(ui::AffineTransform::rotation(angle)).concat(ui::AffineTransform::translation(center.x, center.y)));
    ui::Path ring;
    // The radius gives up the full line width, keeping the stroke inside the clipped circle:
    // 40-point bounds with width 2 give radius 18, the stroke reaching 19.
    ring.addArc(center, b.width() / 2 - width, ringStart, ringEnd, false);
    context.strokePath(ring, color, width);
    context.restore();
}

/*
 * Draws a horizontal bar whose filled part follows a progress value. Both setProgress overloads go
 * through replaceable implementations that by default call applyProgress, which stores the clamped
 * value and moves the displayed value towards it, animated or not. The exchange functions let a
 * class-load hook wrap the default: each returns what was installed, or a function doing the
 * default work.
 */
#include "ui/ProgressView.h"

#include "ui/Animator.h"
#include "ui/Device.h"
#include "ui/GraphicsContext.h"

#include <algorithm>

namespace ui {

ProgressView::ProgressView(Style style)
    : View({ 0, 0, Screen::mainBounds().width(), defaultHeight(style) })
    , m_style(style)
{
}

static ProgressView::SetProgressImplementation& setProgressImplementation()
{
    static ProgressView::SetProgressImplementation implementation;
    return implementation;
}

static ProgressView::SetProgressAnimatedImplementation& setProgressAnimatedImplementation()
{
    static ProgressView::SetProgressAnimatedImplementation implementation;
    return implementation;
}

ProgressView::SetProgressImplementation ProgressView::exchangeSetProgress(SetProgressImplementation replacement)
{
    auto& current = setProgressImplementation();
    // The returned function is never empty: with no hook yet, it calls applyProgress itself, so a
    // replacement that forwards to it does not come back through setProgress.
    SetProgressImplementation previous = current ? current : [](ProgressView& view, float progress) { view.applyProgress(progress, false); };
    current = std::move(replacement);
    return previous;
}

ProgressView::SetProgressAnimatedImplementation ProgressView::exchangeSetProgressAnimated(SetProgressAnimatedImplementation replacement)
{
    auto& current = setProgressAnimatedImplementation();
    SetProgressAnimatedImplementation previous = current ? current : [](ProgressView& view, float progress, bool animated) { view.applyProgress(progress, animated); };
    current = std::move(replacement);
    return previous;
}

void ProgressView::setProgress(float progress)
{
    if (auto& implementation = setProgressImplementation())
        implementation(*this, progress);
    else
        applyProgress(progress, false);
}

void ProgressView::setProgress(float progress, bool animated)
{
    if (auto& implementation = setProgressAnimatedImplementation())
        implementation(*this, progress, animated);
    else
        applyProgress(progress, animated);
}

void ProgressView::applyProgress(float progress, bool animated)
{
    progress = std::clamp(progress, 0.0f, 1.0f);
    m_progress = progress;
    // The animation starts from the value drawn now, not from m_progress, so a new call during an
    // animation continues from where the bar is.
    double from = m_displayed, to = progress;
    auto apply = [this, from, to](double fraction) {
        m_displayed = from + (to - from) * fraction;
        setNeedsDisplay();
    };
    // When an animation block is already being captured, the step is registered straight into it
    // and takes that block's timing; otherwise it opens its own 0.25 s ease-in-out block.
    if (animated && !View::isCapturingAnimation()) {
        View::animateWithDuration(0.25, 0, AnimationOptionCurveEaseInOut, [&] { Animator::animateCustom(*this, 0, apply); });
        return;
    }
    Animator::animateCustom(*this, 0, apply);
}

void ProgressView::setProgressTintColor(OptionalColor color)
{
    m_progressTint = color;
    setNeedsDisplay();
}

void ProgressView::setTrackTintColor(OptionalColor color)
{
    m_trackTint = color;
    setNeedsDisplay();
}

void ProgressView::draw(GraphicsContext& context) const
{
    Rect b = bounds();
    context.fillRect(b, m_trackTint.value_or(Color { 0.72, 0.72, 0.72, 0.5 }));
    OptionalColor tint = m_progressTint;
    // Without its own progress tint, the bar takes the first tint found going up from this view
    // through its superviews, falling back to the system blue.
    for (const View* v = this; !tint && v; v = v->superview().get())
        tint = v->tintColor();
    // In bounds 200 wide, a displayed value of 0.4 fills the leftmost 80 points; at 0 nothing is
    // filled over the track.
    double filled = b.width() * std::clamp(m_displayed, 0.0, 1.0);
    if (filled > 0)
        context.fillRect({ 0, 0, filled, b.height() }, tint.value_or(Color { 0, 122 / 255.0, 1, 1 }));
}

} // namespace ui

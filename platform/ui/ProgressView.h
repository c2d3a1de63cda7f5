#pragma once

// A thin progress bar: progress 0...1 (clamped), progress and track tint colours. The default
// style is 2 points high, the bar style 2.5.
#include "ui/View.h"

#include <functional>

namespace ui {

class ProgressView : public View {
public:
    enum class Style { Default = 0,
        Bar = 1 };

    static std::shared_ptr<ProgressView> make(Style style = Style::Default) { return std::make_shared<ProgressView>(style); }
    explicit ProgressView(Style style = Style::Default);
    const char* className() const override { return "UIProgressView"; }

    Style progressViewStyle() const { return m_style; }
    float progress() const { return m_progress; }
    void setProgress(float progress);
    // Animated, the filled part grows to the new value over 0.25 s; progress() reads the new
    // value at once.
    void setProgress(float progress, bool animated);
    OptionalColor progressTintColor() const { return m_progressTint; }
    void setProgressTintColor(OptionalColor color);
    OptionalColor trackTintColor() const { return m_trackTint; }
    void setTrackTintColor(OptionalColor color);

    // Class-load hooks: each replaces the implementation behind one setter and returns the one
    // it had, which the replacement calls to reach the platform's own setter.
    using SetProgressImplementation = std::function<void(ProgressView&, float)>;
    using SetProgressAnimatedImplementation = std::function<void(ProgressView&, float, bool)>;
    static SetProgressImplementation exchangeSetProgress(SetProgressImplementation);
    static SetProgressAnimatedImplementation exchangeSetProgressAnimated(SetProgressAnimatedImplementation);

    // The fraction drawn now (follows an animated change).
    double displayedProgress() const { return m_displayed; }
    static double defaultHeight(Style style) { return style == Style::Bar ? 2.5 : 2; }

    void draw(GraphicsContext&) const override;

private:
    void applyProgress(float progress, bool animated);

    Style m_style;
    float m_progress { 0 };
    double m_displayed { 0 };
    unsigned m_generation { 0 };
    OptionalColor m_progressTint;
    OptionalColor m_trackTint;
};

} // namespace ui

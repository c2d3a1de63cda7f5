#pragma once

// The pull-to-refresh control's spinner: an open ring (340 degrees, its gap straight above the
// centre) that spins while a refresh runs. The spin is a rotation of the drawn ring on the main
// run loop's clock, one turn in 0.4 s, redrawn every frame while it runs; it stops and starts
// by itself as the indicator leaves and enters a window.
#include "ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>

class Indicator : public ui::View {
public:
    // init and initWithFrame: the view is the square of the frame's smaller side.
    static std::shared_ptr<Indicator> make(ui::Rect frame = {}) { return std::make_shared<Indicator>(frame); }
    explicit Indicator(ui::Rect frame = {});
    ~Indicator() override;
    const char* className() const override { return "Indicator"; }

    // setBounds: the square of the smaller side, at the origin, with its round corners.
    void setBounds(ui::Rect);

    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }
    ui::OptionalColor lineColor() const { return m_lineColor; }
    void setLineColor(ui::OptionalColor color) { m_lineColor = color; }
    bool isAnimating() const { return m_animating; }
    bool resetAnimation() const { return m_resetAnimation; }
    bool isInitializeTime() const { return m_initializeTime; }

    void startAnimation();
    void stopAnimation();
    void startRotateAnimation();
    void stopRotateAnimation();
    // The spin animation's delegate callback: an interrupted spin starts again.
    void animationDidStop(bool finished);

    // The spin under its key "RotateAnimation" is on the view (tests).
    bool hasRotateAnimation() const { return m_spinStart.has_value(); }
    // Removes every animation of the view's layer (the spin); its delegate hears it ended
    // unfinished.
    void removeAllAnimations();
    // The ring's turn now, in radians.
    double spinAngle() const;

    void draw(ui::GraphicsContext&) const override;

protected:
    void willMoveToSuperview(ui::View* newSuperview) override;
    void willMoveToWindow(ui::Window* newWindow) override;

private:
    void scheduleFrame();

    double m_lineWidth { 0 };
    ui::OptionalColor m_lineColor;
    bool m_animating { false };
    bool m_resetAnimation { true };
    bool m_initializeTime { true };
    std::optional<double> m_spinStart;
    std::uint64_t m_frameTask { 0 };
};

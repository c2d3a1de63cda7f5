#pragma once

// The pull-to-refresh control's arrow: a filled arrow that points up and turns to point down.
#include "ui/View.h"

class Arrow : public ui::View {
public:
    static std::shared_ptr<Arrow> make(ui::Rect frame = {}) { return std::make_shared<Arrow>(frame); }
    explicit Arrow(ui::Rect frame = {});
    const char* className() const override { return "Arrow"; }

    ui::Color color() const { return m_color; }
    // Shows from the next drawing.
    void setColor(ui::Color color) { m_color = color; }

    // Turn to point down, or back up, in 0.2 s; both set an absolute turn.
    void rotation();
    void identity();

    void draw(ui::GraphicsContext&) const override;

private:
    ui::Color m_color;
};

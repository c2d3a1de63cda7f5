#pragma once

// The back item a navigation bar shows for a pushed controller that sets no left item of its
// own: an arrow pointing left and the previous page's title, in the bar's tint colour. A tap
// runs the bar's back action (the navigation controller pops).
#include "ui/View.h"

#include <functional>
#include <string>

namespace ui {

class NavigationBackButton : public View {
public:
    const char* className() const override { return "UINavigationBarBackButton"; }

    const std::string& title() const { return m_title; }
    void setTitle(std::string);
    void setAction(std::function<void()> action) { m_action = std::move(action); }

    // The width the arrow and the title take (the title is cut at a long page's title).
    double intrinsicWidth() const;

    void draw(GraphicsContext&) const override;
    bool handlesTouches() const override { return true; }
    void touchesBegan(Point) override;
    void touchesEnded(Point) override;
    void touchesCancelled() override;
    bool isHighlighted() const { return m_highlighted; }

    static constexpr double arrowWidth = 20;
    static constexpr double maximumTitleWidth = 120;

private:
    std::string m_title;
    std::function<void()> m_action;
    bool m_highlighted { false };
};

} // namespace ui

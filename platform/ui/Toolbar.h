#pragma once

// A bar of items along the bottom of a view: bar style, translucency, bar tint and tint
// colours, and items laid out in one row. Fixed items keep their width; flexible spaces share
// what is left equally, so items between flexible spaces spread over the bar.
#include "ui/BarButtonItem.h"
#include "ui/View.h"

#include <vector>

namespace ui {

enum class BarStyle { Default = 0,
    Black = 1 };

class Toolbar : public View {
public:
    static std::shared_ptr<Toolbar> make(Rect frame = {}) { return std::make_shared<Toolbar>(frame); }
    explicit Toolbar(Rect frame = {})
        : View(frame)
    {
    }
    const char* className() const override { return "UIToolbar"; }

    BarStyle barStyle() const { return m_barStyle; }
    void setBarStyle(BarStyle style);
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool value);
    OptionalColor barTintColor() const { return m_barTintColor; }
    void setBarTintColor(OptionalColor color);

    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return m_items; }
    // Animated, the new item views fade in over 0.25 s.
    void setItems(std::vector<std::shared_ptr<BarButtonItem>>, bool animated = false);

    // The height the items take from the top of the bar; the rest (a home-indicator area on
    // an X-series phone) stays empty.
    static constexpr double contentHeight = 49;
    // Space before the first and after the last item.
    static constexpr double margin = 8;

    void layoutSubviews() override;
    void draw(GraphicsContext&) const override;
    bool handlesTouches() const override { return true; }

    // The frame each item's view has after layout (spaces included), in the bar's bounds.
    std::vector<Rect> itemFrames() const;

private:
    std::vector<Rect> computeItemFrames() const;

    BarStyle m_barStyle { BarStyle::Default };
    bool m_translucent { true };
    OptionalColor m_barTintColor;
    std::vector<std::shared_ptr<BarButtonItem>> m_items;
    std::vector<std::shared_ptr<View>> m_itemViews;
};

// The bar's background colour as drawn: the bar tint, else the style's default; translucent
// bars draw it slightly see-through.
Color barBackgroundColor(BarStyle, OptionalColor barTint, bool translucent);

} // namespace ui

#pragma once

// Paints a view tree in painting order: for each view its frame and transform, alpha, hidden
// state and clip, its background colour, its own draw(), then its subviews in order.
//
// Web views are not painted here: each shows its engine's widget. The painting order is cut at
// every web view into layers, so the host can stack the widgets between them: layer 0 holds
// what is painted before the first web view, layer k what is painted after the k-th web view
// (its own subviews included) and before the next one.
#include "ui/GraphicsContext.h"
#include "ui/View.h"

#include <optional>
#include <unordered_map>
#include <vector>

namespace wk {
class WebView;
}

namespace gtkbackend {

class ViewTreePainter {
public:
    static constexpr int AllLayers = -1;

    struct WebViewPlacement {
        wk::WebView* view;
        ui::Rect frame; // in the window
        double alpha; // its own and its ancestors' alpha
        bool visible; // it and every ancestor shown, with some area
    };
    // Every web view of the tree in painting order (hidden ones too: their place in the order
    // decides the layers).
    static std::vector<WebViewPlacement> webViews(ui::View& root);

    // Paints the tree's layer `layer` (or all of it). Views whose own rectangle misses `dirty`
    // (window coordinates) skip their background and draw(). When `paintedRects` is given, it
    // receives the window rectangle each shown view and its subviews covered.
    static void paint(ui::GraphicsContext&, ui::View& root, int layer, std::optional<ui::Rect> dirty = std::nullopt,
        std::unordered_map<const ui::View*, ui::Rect>* paintedRects = nullptr);

    // Paints one view and its subviews as the window paints them at their place, shifted so that
    // the window rectangle they cover (subtreeRectInWindow) starts at the context's origin. They
    // are painted wherever they lie, beyond the window's edges too.
    static void paintSubtree(ui::GraphicsContext&, const ui::View&);

    // The window rectangle a view and its subviews cover, hidden or not.
    static ui::Rect subtreeRectInWindow(const ui::View&);
    // The window rectangle that a part of a view's bounds covers.
    static ui::Rect rectInWindow(const ui::View&, ui::Rect part);
};

} // namespace gtkbackend

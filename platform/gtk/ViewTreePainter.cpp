/*
 * Paints a tree of views into a GraphicsContext and reports where views and web views fall in
 * window coordinates. Walk::visit recurses depth first, composing each view's bounds-to-superview
 * transform with its parent's, and counts web views as it passes them so that a layer number
 * selects one stretch of the tree between web views. Web views themselves are never drawn here;
 * collectWebViews reports each one's frame, combined alpha and visibility instead. The subtree
 * functions rebuild a view's ancestor transforms from the root down so that one view can be
 * measured or painted on its own.
 */
#include "gtk/ViewTreePainter.h"

#include "gtk/CairoGraphicsContext.h"
#include "wk/WebView.h"

#include <cmath>

namespace gtkbackend {

namespace {

    // The transform from a view's bounds to its superview's coordinates, as View::convertToWindow
    // maps points: move the bounds' centre to the origin, apply the view's transform, then move to
    // the view's centre.
    ui::AffineTransform boundsToSuperview(const ui::View& view)
    {
        auto size = view.bounds().size;
        auto center = view.center();
        // With an identity transform, a 100×50 view centred at (60, 40) maps its bounds point (0,
        // 0) to (-50, -25) and then to (10, 15).
        return ui::AffineTransform::translation(-size.width / 2, -size.height / 2)
            .concat(view.transform())
            .concat(ui::AffineTransform::translation(center.x, center.y));
    }

    ui::Rect boundingRect(const ui::AffineTransform& t, ui::Rect r)
    {
        // For a rotated or skewed view this is the axis-aligned box round all four transformed
        // corners, so it can be larger than the view's own area.
        ui::Point corners[] = { t.apply({ r.minX(), r.minY() }), t.apply({ r.maxX(), r.minY() }), t.apply({ r.minX(), r.maxY() }), t.apply({ r.maxX(), r.maxY() }) };
        double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
        for (auto& p : corners) {
            x0 = std::fmin(x0, p.x);
            x1 = std::fmax(x1, p.x);
            y0 = std::fmin(y0, p.y);
            y1 = std::fmax(y1, p.y);
        }
        return { x0, y0, x1 - x0, y1 - y0 };
    }

    // The shift from a view's bounds to its subviews' space (a scroll view's content offset).
    ui::AffineTransform contentShift(const ui::View& view)
    {
        auto origin = view.contentOrigin();
        return ui::AffineTransform::translation(-origin.x, -origin.y);
    }

    bool isShown(const ui::View& view) { return !view.isHidden() && view.alpha() > 0; }

    int countWebViews(const ui::View& view)
    {
        // Counts the view itself and every descendant, whether shown or not.
        int count = dynamic_cast<const wk::WebView*>(&view) ? 1 : 0;
        for (auto& child : view.subviews())
            count += countWebViews(*child);
        return count;
    }

    struct Walk {
        ui::GraphicsContext& context;
        int layer;
        std::optional<ui::Rect> dirty;
        std::unordered_map<const ui::View*, ui::Rect>* paintedRects;
        int current { 0 };

        // Layer 0 is what the walk meets before the first web view, layer 1 what lies between the
        // first and second, and so on. Once the walk has passed the web view that closes the
        // chosen layer, nothing more is visited.
        bool done() const { return layer != ViewTreePainter::AllLayers && current > layer; }
        bool painting() const { return layer == ViewTreePainter::AllLayers || current == layer; }

        // Returns the window rectangle the view and its shown subviews cover.
        ui::Rect visit(const ui::View& view, const ui::AffineTransform& parentToWindow)
        {
            if (!isShown(view)) {
                // A skipped subtree still advances the web-view count, so later layers keep their
                // numbers whether it is shown or not. It covers nothing.
                current += countWebViews(view);
                return {};
            }
            auto toSuper = boundsToSuperview(view);
            auto toWindow = toSuper.concat(parentToWindow);
            ui::Rect own = boundingRect(toWindow, view.bounds());
            ui::Rect covered = own;

            context.save();
            context.concatTransform(toSuper);
            // Below full opacity, the view and its subviews are drawn into one layer that is
            // composited at the view's alpha.
            bool layered = view.alpha() < 1;
            if (layered)
                context.beginTransparencyLayer(view.alpha());
            bool isWebView = dynamic_cast<const wk::WebView*>(&view);
            // The dirty test uses the view's own window box. A view outside it skips only its own
            // drawing: its subviews are still visited.
            if (painting() && !isWebView && (!dirty || dirty->intersects(own))) {
                if (auto color = view.backgroundColor(); color && color->alpha > 0) {
                    if (view.cornerRadius() > 0)
                        context.fillRoundedRect(view.bounds(), view.cornerRadius(), *color);
                    else
                        context.fillRect(view.bounds(), *color);
                }
                view.draw(context);
                view.drawBorder(context);
            }
            // The count rises before the web view's subviews are visited, so they belong to the
            // layer after it.
            if (isWebView)
                ++current;
            // The clip is set even when this layer draws nothing of the view, so subviews painted
            // in a later layer are clipped the same way.
            if (view.clipsToBounds()) {
                auto* cairoContext = dynamic_cast<CairoGraphicsContext*>(&context);
                if (cairoContext && view.cornerRadius() > 0)
                    cairoContext->clipToRoundedRect(view.bounds(), view.cornerRadius());
                else
                    context.clipToRect(view.bounds());
            }
            // Subviews live in content space, so the content shift goes into both the transform
            // handed down and the context.
            const ui::AffineTransform contentToWindow = contentShift(view).concat(toWindow);
            context.concatTransform(contentShift(view));
            for (auto& child : view.subviews()) {
                if (done())
                    break;
                ui::Rect childRect = visit(*child, contentToWindow);
                covered = covered.united(childRect);
            }
            if (layered)
                context.endTransparencyLayer();
            context.restore();
            // Only recorded while the walk has not finished, so a view whose subviews were cut
            // short gets no partial rectangle.
            if (paintedRects && !done())
                (*paintedRects)[&view] = covered;
            return covered;
        }
    };

    void collectWebViews(ui::View& view, double alpha, bool visible, std::vector<ViewTreePainter::WebViewPlacement>& out)
    {
        // Alpha is the product along the chain, and visibility needs every ancestor shown. An
        // empty frame also counts as not visible.
        visible = visible && isShown(view);
        alpha *= view.alpha();
        if (auto* webView = dynamic_cast<wk::WebView*>(&view)) {
            auto frame = view.frameInWindow();
            // Content pulled below its top shows shifted down by the pull.
            frame.origin.y += webView->contentShift();
            out.push_back({ webView, frame, alpha, visible && !frame.isEmpty() });
        }
        for (auto& child : view.subviews())
            collectWebViews(*child, alpha, visible, out);
    }

    ui::Rect subtreeRect(const ui::View& view, const ui::AffineTransform& parentToWindow)
    {
        // Unlike visit, this includes hidden views and draws nothing.
        auto toWindow = boundsToSuperview(view).concat(parentToWindow);
        ui::Rect covered = boundingRect(toWindow, view.bounds());
        const auto contentToWindow = contentShift(view).concat(toWindow);
        for (auto& child : view.subviews())
            covered = covered.united(subtreeRect(*child, contentToWindow));
        return covered;
    }

} // namespace

std::vector<ViewTreePainter::WebViewPlacement> ViewTreePainter::webViews(ui::View& root)
{
    std::vector<WebViewPlacement> result;
    collectWebViews(root, 1, true, result);
    return result;
}

void ViewTreePainter::paint(ui::GraphicsContext& context, ui::View& root, int layer, std::optional<ui::Rect> dirty,
    std::unordered_map<const ui::View*, ui::Rect>* paintedRects)
{
    Walk walk { context, layer, dirty, paintedRects };
    walk.visit(root, ui::AffineTransform::identity());
}

static ui::AffineTransform superviewToWindow(const ui::View& view)
{
    ui::AffineTransform parentToWindow;
    // Compose the ancestors' transforms from the top down.
    std::vector<const ui::View*> chain;
    // Ancestors are gathered from the bottom up, then composed from the root down, each adding its
    // content shift after its bounds transform.
    for (auto parent = view.superview(); parent; parent = parent->superview())
        chain.push_back(parent.get());
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        parentToWindow = contentShift(**it).concat(boundsToSuperview(**it).concat(parentToWindow));
    return parentToWindow;
}

ui::Rect ViewTreePainter::subtreeRectInWindow(const ui::View& view)
{
    return subtreeRect(view, superviewToWindow(view));
}

void ViewTreePainter::paintSubtree(ui::GraphicsContext& context, const ui::View& view)
{
    const ui::AffineTransform parentToWindow = superviewToWindow(view);
    const ui::Rect covered = subtreeRect(view, parentToWindow);
    context.save();
    // Shifts the subtree's covered box to the context's origin, so the subtree paints from (0, 0)
    // of a surface the size of subtreeRectInWindow.
    context.concatTransform(parentToWindow.concat(ui::AffineTransform::translation(-covered.x(), -covered.y())));
    Walk walk { context, AllLayers, std::nullopt, nullptr };
    walk.visit(view, parentToWindow);
    context.restore();
}

ui::Rect ViewTreePainter::rectInWindow(const ui::View& view, ui::Rect part)
{
    // `part` is in the view's bounds coordinates, and the result is its bounding box in the
    // window.
    return boundingRect(boundsToSuperview(view).concat(superviewToWindow(view)), part);
}

} // namespace gtkbackend

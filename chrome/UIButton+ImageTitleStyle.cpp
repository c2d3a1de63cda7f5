#include "chrome/UIButton+ImageTitleStyle.h"

#include "config/KXTools.h"

#include <array>

namespace {

// The frames the insets are computed from: image (ix, iy, iw, ih), title (tx, ty, tw, th),
// button (W, H), the gap p, and the two derived values m and c.
struct Frames {
    double ix, iy, iw, ih;
    double tx, ty, tw, th;
    double W, H, p;
    double m() const { return (H - ih - p - th) / 2; }
    double c() const { return W / 2 - ix - iw / 2; }
    // Title left and right insets that let the title use the whole width, centred there.
    ui::EdgeInsets titleAcross(double top, double bottom) const { return { top, -tx, bottom, tx + tw - W }; }
};

struct StyleInsets {
    ui::EdgeInsets title;
    ui::EdgeInsets image;
};

using Layout = StyleInsets (*)(const Frames&);

constexpr std::array<Layout, 11> layouts = {
    // 0: image left, title right, p apart.
    [](const Frames& f) -> StyleInsets { return { { 0, f.p / 2, 0, -f.p / 2 }, { 0, -f.p / 2, 0, f.p / 2 } }; },
    // 1: the platform's own arrangement.
    [](const Frames&) -> StyleInsets { return {}; },
    // 2: title left, image right, p apart.
    [](const Frames& f) -> StyleInsets {
        return { { 0, -(f.p / 2 + f.iw), 0, f.p / 2 + f.iw }, { 0, f.p / 2 + f.tw, 0, -(f.p / 2 + f.tw) } };
    },
    // 3: image above title, both centred across; a phone with the home indicator moves them
    // further up.
    [](const Frames& f) -> StyleInsets {
        const double t = f.m() + f.ih + f.p - f.ty;
        const double c = f.c();
        if (KXTools::isIPhoneXSeries())
            return { f.titleAcross(-t, -t), { f.m() - f.iy - 20, c + 10, f.iy - f.m(), -c } };
        return { f.titleAcross(t, -t), { f.m() - f.iy - 10, c + 10, f.iy - f.m(), -c } };
    },
    // 4: title above image, p apart, the pair centred in both directions.
    [](const Frames& f) -> StyleInsets {
        const double down = f.m() + f.th + f.p - f.iy;
        return { f.titleAcross(f.m() - f.ty, f.ty - f.m()), { down, f.c(), -down, -f.c() } };
    },
    // 5: title p below the top edge.
    [](const Frames& f) -> StyleInsets { return { f.titleAcross(f.p - f.ty, f.ty - f.p), { 0, f.c(), 0, -f.c() } }; },
    // 6: title p above the bottom edge.
    [](const Frames& f) -> StyleInsets {
        const double down = f.H - f.p - f.ty - f.th;
        return { f.titleAcross(down, -down), { 0, f.c(), 0, -f.c() } };
    },
    // 7: title p above the image.
    [](const Frames& f) -> StyleInsets {
        const double up = f.ty + f.th + f.p - f.iy;
        return { f.titleAcross(-up, up), { 0, f.c(), 0, -f.c() } };
    },
    // 8: title p below the image.
    [](const Frames& f) -> StyleInsets {
        const double down = f.iy + f.ih + f.p - f.ty;
        return { f.titleAcross(down, -down), { 0, f.c(), 0, -f.c() } };
    },
    // 9: title p in from the left edge, image p in from the right edge.
    [](const Frames& f) -> StyleInsets {
        const double right = f.W - f.p - f.ix - f.iw;
        return { { 0, f.p - f.tx, 0, f.tx - f.p }, { 0, right, 0, -right } };
    },
    // 10: image p in from the left edge, title p in from the right edge.
    [](const Frames& f) -> StyleInsets {
        const double right = f.W - f.p - f.tx - f.tw;
        return { { 0, right, 0, -right }, { 0, f.p - f.ix, 0, f.ix - f.p } };
    },
};

} // namespace

void UIButtonImageTitleStyle::setButtonImageTitleStyle(ui::Button& button, long style, double padding)
{
    button.setTitleEdgeInsets({});
    button.setImageEdgeInsets({});
    if (!button.currentImage() || button.currentTitle().empty())
        return;
    if (style < 0 || style >= static_cast<long>(layouts.size()))
        return;
    const ui::Rect image = button.imageRect(), title = button.titleRect(), bounds = button.bounds();
    const Frames frames { image.x(), image.y(), image.width(), image.height(), title.x(), title.y(), title.width(), title.height(),
        bounds.width(), bounds.height(), padding };
    const StyleInsets insets = layouts[static_cast<size_t>(style)](frames);
    button.setTitleEdgeInsets(insets.title);
    button.setImageEdgeInsets(insets.image);
}

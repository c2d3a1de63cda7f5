// The Cairo renderer of the view tree, drawn into an image surface and read back: frames and
// transforms, alpha, hidden views, clipping, the layers cut at web views, and the drawing
// context's shapes and text.
#include "gtk/CairoGraphicsContext.h"
#include "common/CaseName.h"
#include "gtk/PangoTextMeasurer.h"
#include "gtk/ViewTreePainter.h"
#include "ui/View.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

using gtkbackend::CairoGraphicsContext;
using gtkbackend::ViewTreePainter;

constexpr int kSize = 100;

struct Pixel {
    // Channels are premultiplied, each 0 to 255, as at() unpacks them.
    int a, r, g, b;
};

// An ARGB32 surface of kSize x kSize points, cleared to transparent.
class Canvas {
public:
    Canvas()
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize))
    {
    }
    ~Canvas() { cairo_surface_destroy(m_surface); }
    // A fresh cairo_t each call, so no clip or transform carries over from an earlier drawing; the
    // flush after it lets at() read the finished pixels.
    void draw(const std::function<void(ui::GraphicsContext&)>& body)
    {
        cairo_t* cr = cairo_create(m_surface);
        {
            CairoGraphicsContext context(cr);
            body(context);
        }
        cairo_destroy(cr);
        cairo_surface_flush(m_surface);
    }
    // No bounds check: x and y must lie in [0, kSize).
    Pixel at(int x, int y) const
    {
        auto* row = cairo_image_surface_get_data(m_surface) + y * cairo_image_surface_get_stride(m_surface);
        std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
        return { int(p >> 24), int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255) };
    }
    // Columns [x0, x1) of rows [y0, y1) holding any ink.
    int inkedColumns(int x0, int x1, int y0, int y1) const
    {
        int count = 0;
        for (int x = x0; x < x1; ++x) {
            for (int y = y0; y < y1; ++y) {
                if (at(x, y).a > 0) {
                    ++count;
                    // One inked row is enough, so each column counts at most once.
                    break;
                }
            }
        }
        return count;
    }

private:
    cairo_surface_t* m_surface;
};

const ui::Color kRed { 1, 0, 0, 1 };
const ui::Color kBlue { 0, 0, 1, 1 };

struct Probe {
    int x, y;
    Pixel expected;
};

constexpr Pixel kClear { 0, 0, 0, 0 };
constexpr Pixel kOpaqueRed { 255, 255, 0, 0 };
constexpr Pixel kOpaqueBlue { 255, 0, 0, 255 };

struct TreeCase {
    const char* name;
    std::function<std::shared_ptr<ui::View>()> build;
    std::vector<Probe> probes;
};

std::shared_ptr<ui::View> coloured(ui::Rect frame, ui::Color color)
{
    auto view = ui::View::make(frame);
    view->setBackgroundColor(color);
    return view;
}

const TreeCase kTreeCases[] = {
    { "SubviewsInFrameCoordinates", [] {
         auto root = ui::View::make({ 0, 0, kSize, kSize });
         auto parent = coloured({ 10, 10, 50, 50 }, kRed);
         parent->addSubview(coloured({ 20, 20, 10, 10 }, kBlue));
         root->addSubview(parent);
         return root;
     },
        { { 5, 5, kClear }, { 15, 15, kOpaqueRed }, { 35, 35, kOpaqueBlue }, { 45, 45, kOpaqueRed }, { 65, 65, kClear } } },
    { "LaterSubviewsOnTop", [] {
         auto root = ui::View::make({ 0, 0, kSize, kSize });
         root->addSubview(coloured({ 0, 0, 60, 60 }, kRed));
         root->addSubview(coloured({ 40, 40, 60, 60 }, kBlue));
         return root;
     },
        { { 50, 50, kOpaqueBlue }, { 30, 30, kOpaqueRed }, { 70, 70, kOpaqueBlue } } },
    { "HiddenAndTransparentViewsSkipped", [] {
         auto root = ui::View::make({ 0, 0, kSize, kSize });
         auto hidden = coloured({ 0, 0, 50, 50 }, kRed);
         hidden->setHidden(true);
         hidden->addSubview(coloured({ 0, 0, 10, 10 }, kBlue));
         root->addSubview(hidden);
         auto invisible = coloured({ 50, 50, 50, 50 }, kRed);
         invisible->setAlpha(0);
         root->addSubview(invisible);
         return root;
     },
        { { 5, 5, kClear }, { 25, 25, kClear }, { 75, 75, kClear } } },
    { "AlphaCompositesTheSubtreeOnce", [] {
         auto root = ui::View::make({ 0, 0, kSize, kSize });
         auto group = coloured({ 0, 0, 100, 100 }, kRed);
         group->setAlpha(0.5);
         // Opaque blue over red inside a half-transparent group: blue at half alpha, no red.
         group->addSubview(coloured({ 0, 0, 50, 100 }, kBlue));
         root->addSubview(group);
         return root;
     },
        { { 25, 50, { 128, 0, 0, 128 } }, { 75, 50, { 128, 128, 0, 0 } } } },
    { "ClipsToBoundsCutsSubviews", [] {
         auto root = ui::View::make({ 0, 0, kSize, kSize });
         auto clipping = ui::View::make({ 0, 0, 50, 50 });
         clipping->setClipsToBounds(true);
         clipping->addSubview(coloured({ 25, 25, 50, 50 }, kRed));
         auto open = ui::View::make({ 50, 0, 50, 50 });
         open->addSubview(coloured({ 25, 25, 50, 50 }, kBlue));
         root->addSubview(clipping);
         root->addSubview(open);
         return root;
     },
        { { 40, 40, kOpaqueRed }, { 40, 60, kClear }, { 80, 60, kOpaqueBlue } } },
    { "CornerRadiusRoundsBackgroundAndClip", [] {
         auto root = ui::View::make({ 0, 0, kSize, kSize });
         auto rounded = coloured({ 0, 0, 100, 100 }, kRed);
         rounded->setCornerRadius(30);
         rounded->setClipsToBounds(true);
         rounded->addSubview(coloured({ 50, 50, 50, 50 }, kBlue));
         root->addSubview(rounded);
         return root;
     },
        { { 2, 2, kClear }, { 50, 2, kOpaqueRed }, { 97, 97, kClear }, { 75, 75, kOpaqueBlue } } },
    { "TransformTurnsAboutTheCentre", [] {
         auto root = ui::View::make({ 0, 0, kSize, kSize });
         // A 80 x 20 bar turned a quarter becomes 20 x 80, centred where it was.
         auto bar = coloured({ 10, 40, 80, 20 }, kRed);
         bar->setTransform(ui::AffineTransform::rotation(std::numbers::pi / 2));
         root->addSubview(bar);
         return root;
     },
        { { 50, 15, kOpaqueRed }, { 50, 85, kOpaqueRed }, { 15, 50, kClear }, { 85, 50, kClear } } },
};

class RenderTreeTest : public testing::TestWithParam<TreeCase> { };

TEST_P(RenderTreeTest, EachProbedPixelShowsWhatTheViewTreeDrawsThere)
{
    auto root = GetParam().build();
    Canvas canvas;
    canvas.draw([&](ui::GraphicsContext& context) { ViewTreePainter::paint(context, *root, ViewTreePainter::AllLayers); });
    for (auto& probe : GetParam().probes) {
        auto pixel = canvas.at(probe.x, probe.y);
        // A tolerance of 2 absorbs rounding in premultiplication and antialiased edges.
        EXPECT_NEAR(pixel.a, probe.expected.a, 2) << "at " << probe.x << ", " << probe.y;
        EXPECT_NEAR(pixel.r, probe.expected.r, 2) << "at " << probe.x << ", " << probe.y;
        EXPECT_NEAR(pixel.g, probe.expected.g, 2) << "at " << probe.x << ", " << probe.y;
        EXPECT_NEAR(pixel.b, probe.expected.b, 2) << "at " << probe.x << ", " << probe.y;
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, RenderTreeTest, testing::ValuesIn(kTreeCases), testsupport::CaseName());

TEST(RenderDamageTest, ViewsOutsideTheDamageAreNotRedrawn)
{
    auto root = ui::View::make({ 0, 0, kSize, kSize });
    root->addSubview(coloured({ 0, 0, 100, 40 }, kRed));
    root->addSubview(coloured({ 0, 60, 100, 40 }, kBlue));
    Canvas canvas;
    // Only views meeting the damage rect {0, 70, 100, 10} are drawn: the red view at y 0–40 is
    // left out, the blue one at y 60–100 is drawn.
    canvas.draw([&](ui::GraphicsContext& context) { ViewTreePainter::paint(context, *root, ViewTreePainter::AllLayers, ui::Rect { 0, 70, 100, 10 }); });
    EXPECT_EQ(canvas.at(50, 20).a, 0);
    EXPECT_EQ(canvas.at(50, 80).b, 255);
}

TEST(RenderDamageTest, SubtreeRectCoversSubviewsOutsideTheView)
{
    auto root = ui::View::make({ 0, 0, kSize, kSize });
    auto parent = ui::View::make({ 10, 10, 20, 20 });
    parent->addSubview(ui::View::make({ 30, 40, 10, 10 }));
    root->addSubview(parent);
    // The child at (30, 40) in its parent reaches (50, 60) in the window, so the union with the
    // parent's 10–30 square is x 10–50 and y 10–60.
    EXPECT_EQ(ViewTreePainter::subtreeRectInWindow(*parent), (ui::Rect { 10, 10, 40, 50 }));
}

// A panel that waits beyond the window's edge, painted on its own (as it is drawn ahead of its
// first showing): the canvas starts where the panel's subtree starts, wherever that lies.
struct OffWindowCase {
    const char* name;
    ui::Point panelOrigin; // in its parent
    ui::Point parentOrigin; // in the window
};

class RenderSubtreeTest : public testing::TestWithParam<OffWindowCase> { };

TEST_P(RenderSubtreeTest, PaintsThePanelAtTheCanvasOrigin)
{
    const auto& c = GetParam();
    auto root = ui::View::make({ 0, 0, kSize, kSize });
    auto parent = ui::View::make({ c.parentOrigin.x, c.parentOrigin.y, kSize, kSize });
    // With the second case's origins the panel sits at (120, 25) in the window, past its right
    // edge at 100.
    auto panel = coloured({ c.panelOrigin.x, c.panelOrigin.y, 40, 60 }, kBlue);
    panel->addSubview(coloured({ 20, 10, 20, 20 }, kRed));
    parent->addSubview(panel);
    root->addSubview(parent);
    root->addSubview(coloured({ 0, 0, kSize, kSize }, kRed)); // in front, but not in the subtree
    Canvas canvas;
    // paintSubtree puts the panel's own origin at the canvas origin and draws only the panel and
    // its subviews.
    canvas.draw([&](ui::GraphicsContext& context) { ViewTreePainter::paintSubtree(context, *panel); });
    EXPECT_EQ(canvas.at(5, 5).b, 255) << "the panel's own background";
    EXPECT_EQ(canvas.at(30, 20).r, 255) << "its subview";
    // The panel is 40 wide and 60 tall, so (50, 20) and (5, 70) fall outside it.
    EXPECT_EQ(canvas.at(50, 20).a, 0) << "nothing beyond the panel";
    EXPECT_EQ(canvas.at(5, 70).a, 0) << "nothing below it";
}

INSTANTIATE_TEST_SUITE_P(Places, RenderSubtreeTest,
    testing::Values(OffWindowCase { "BeyondTheLeftEdge", { -40, 0 }, { 0, 0 } }, OffWindowCase { "BeyondTheRightEdgeInAMovedParent", { 90, 20 }, { 30, 5 } },
        OffWindowCase { "InsideTheWindow", { 10, 10 }, { 0, 0 } }),
    testsupport::CaseName());

TEST(RenderContextTest, RoundedRectLeavesTheCornersOut)
{
    Canvas canvas;
    // Radius 30 leaves (1, 1) and (98, 98) outside the curve while the middle of each edge is
    // filled.
    canvas.draw([](ui::GraphicsContext& context) { context.fillRoundedRect({ 0, 0, 100, 100 }, 30, kRed); });
    EXPECT_EQ(canvas.at(1, 1).a, 0);
    EXPECT_EQ(canvas.at(98, 98).a, 0);
    EXPECT_EQ(canvas.at(50, 1).a, 255);
    EXPECT_EQ(canvas.at(1, 50).a, 255);
}

TEST(RenderContextTest, ArcDirectionFollowsTheScreen)
{
    // From the right (0) to the left (pi): clockwise on screen passes below the centre.
    for (bool clockwise : { true, false }) {
        Canvas canvas;
        canvas.draw([&](ui::GraphicsContext& context) {
            ui::Path path;
            path.addArc({ 50, 50 }, 40, 0, std::numbers::pi, clockwise);
            // Closing joins the arc's ends, (90, 50) and (10, 50), so the fill is a half disc on
            // the side the arc passed.
            path.close();
            context.fillPath(path, kRed);
        });
        // Screen y grows downward, so clockwise from angle 0 to pi passes (50, 90).
        EXPECT_EQ(canvas.at(50, 80).a > 0, clockwise);
        EXPECT_EQ(canvas.at(50, 20).a > 0, !clockwise);
    }
}

struct TextCase {
    const char* name;
    ui::TextAlignment alignment;
    int inkFrom, inkTo; // where the ink must lie within the 100-point rect
};

class RenderTextTest : public testing::TestWithParam<TextCase> { };

TEST_P(RenderTextTest, AlignsShortText)
{
    Canvas canvas;
    canvas.draw([&](ui::GraphicsContext& context) { context.drawText("ab", { 0, 0, 100, 100 }, ui::Font::systemFont(14), ui::Color::black(), GetParam().alignment); });
    int total = canvas.inkedColumns(0, 100, 0, 100);
    // More than 5 inked columns shows the text was drawn at all before its place is checked.
    ASSERT_GT(total, 5);
    EXPECT_EQ(canvas.inkedColumns(GetParam().inkFrom, GetParam().inkTo, 0, 100), total);
    // Vertically centred.
    EXPECT_EQ(canvas.inkedColumns(0, 100, 0, 35), 0);
    // With these two checks all ink lies within rows 35 to 65, around the rect's centre line at
    // 50.
    EXPECT_EQ(canvas.inkedColumns(0, 100, 65, 100), 0);
}

INSTANTIATE_TEST_SUITE_P(Alignments, RenderTextTest,
    testing::Values(TextCase { "Left", ui::TextAlignment::Left, 0, 30 }, TextCase { "Center", ui::TextAlignment::Center, 35, 65 },
        TextCase { "Right", ui::TextAlignment::Right, 70, 100 }),
    testsupport::CaseName());

TEST(RenderContextTest, LongTextIsCutToItsRect)
{
    Canvas canvas;
    canvas.draw([](ui::GraphicsContext& context) { context.drawText("a very long line of text that cannot fit", { 10, 0, 60, 100 }, ui::Font::systemFont(14), ui::Color::black(), ui::TextAlignment::Left); });
    EXPECT_GT(canvas.inkedColumns(10, 70, 0, 100), 30);
    // The rect ends at x = 70; column 70 itself is left out of both counts, so an antialiased edge
    // there passes.
    EXPECT_EQ(canvas.inkedColumns(71, 100, 0, 100), 0);
}

TEST(RenderContextTest, TextFitsTheWidthItWasMeasuredAt)
{
    // A label sized to its measured text must show all of it, never an ellipsis.
    gtkbackend::PangoTextMeasurer measurer;
    for (const char* text : { "Hello", "Share", "A title", "\xe8\xbf\x94\xe5\x9b\x9e" }) {
        auto font = ui::Font::boldSystemFont(17);
        // Lines for a 17-point font stand taller than 17 points, hence the height bounds of 17 to
        // 30.
        auto size = measurer.measure(text, font);
        EXPECT_GT(size.width, 10) << text;
        EXPECT_GT(size.height, 17) << text;
        EXPECT_LT(size.height, 30) << text;
        Canvas wide, fitted;
        wide.draw([&](ui::GraphicsContext& context) { context.drawText(text, { 0, 0, 100, 100 }, font, ui::Color::black(), ui::TextAlignment::Left); });
        fitted.draw([&](ui::GraphicsContext& context) { context.drawText(text, { 0, 0, std::ceil(size.width), 100 }, font, ui::Color::black(), ui::TextAlignment::Left); });
        // The same count of inked columns in the fitted rect as in the wide one means nothing was
        // cut or replaced when the rect is exactly the measured width.
        EXPECT_EQ(fitted.inkedColumns(0, 100, 0, 100), wide.inkedColumns(0, 100, 0, 100)) << text;
        // One column over the measured width is allowed for antialiasing.
        EXPECT_LE(wide.inkedColumns(0, 100, 0, 100), std::ceil(size.width) + 1) << text;
    }
    // Measuring must grow with the text: the longer string is wider at the same font.
    EXPECT_GT(measurer.measure("Hello, world", ui::Font::systemFont(17)).width, measurer.measure("Hello", ui::Font::systemFont(17)).width);
}

} // namespace

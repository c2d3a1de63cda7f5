// One frame of typical chrome drawn by the desktop renderer into a Cairo image surface: the
// status-bar strip, a navigation bar with a title and two items, a tool bar with four buttons
// and a progress bar over an empty page area.
#include "gtk/CairoGraphicsContext.h"
#include "gtk/PangoTextMeasurer.h"
#include "gtk/ViewTreePainter.h"
#include "ui/BarButtonItem.h"
#include "ui/Image.h"
#include "ui/NavigationController.h"
#include "ui/ProgressView.h"
#include "ui/Toolbar.h"
#include "ui/Window.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

namespace {

// A 25 x 25 point icon at scale 2: a filled disc, drawn as a template (tinted) image.
std::shared_ptr<ui::Image> makeIcon()
{
    const int size = 50;
    std::vector<std::uint32_t> pixels(size * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double dx = x - size / 2.0, dy = y - size / 2.0;
            pixels[y * size + x] = dx * dx + dy * dy < 20 * 20 ? 0xff000000u : 0;
        }
    }
    return std::make_shared<ui::Image>(size, size, 2, std::move(pixels));
}

std::shared_ptr<ui::Window> makeChrome()
{
    // Bars size their items by the text as it will be drawn.
    static bool measurer = [] {
        ui::TextMeasurer::install(std::make_shared<gtkbackend::PangoTextMeasurer>());
        return true;
    }();
    (void)measurer;
    auto window = std::make_shared<ui::Window>(ui::Rect { 0, 0, 375, 667 });
    window->setBackgroundColor(ui::Color::white());
    auto strip = ui::View::make({ 0, 0, 375, 20 });
    strip->setBackgroundColor(ui::Color { 0.2, 0.4, 0.8, 1 });
    window->addSubview(strip);

    auto bar = std::make_shared<ui::NavigationBar>();
    bar->setFrame({ 0, 20, 375, ui::NavigationBar::height });
    auto item = std::make_shared<ui::NavigationItem>();
    item->setLeftBarButtonItem(ui::BarButtonItem::makeWithTitle("Back", ui::BarButtonItem::Style::Plain, {}, ""));
    item->setRightBarButtonItem(ui::BarButtonItem::makeWithImage(makeIcon(), ui::BarButtonItem::Style::Plain, {}, ""));
    bar->setItem(item);
    bar->setTitle("A rather long page title that needs an ellipsis");
    window->addSubview(bar);

    auto progress = std::make_shared<ui::ProgressView>(ui::ProgressView::Style::Bar);
    progress->setFrame({ 0, 62, 375, 2 });
    progress->setProgress(0.6f);
    window->addSubview(progress);

    auto toolbar = ui::Toolbar::make({ 0, 618, 375, 49 });
    auto icon = makeIcon();
    std::vector<std::shared_ptr<ui::BarButtonItem>> items;
    for (int i = 0; i < 4; ++i) {
        if (i)
            items.push_back(ui::BarButtonItem::makeWithSystemItem(ui::BarButtonItem::SystemItem::FlexibleSpace, {}, ""));
        items.push_back(ui::BarButtonItem::makeWithImage(icon, ui::BarButtonItem::Style::Plain, {}, ""));
    }
    toolbar->setItems(items);
    window->addSubview(toolbar);
    window->layoutIfNeeded();
    return window;
}

void BM_ChromeFrame(benchmark::State& state)
{
    double scale = static_cast<double>(state.range(0));
    auto window = makeChrome();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(375 * scale), static_cast<int>(667 * scale));
    auto frame = [&] {
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        {
            gtkbackend::CairoGraphicsContext context(cr);
            gtkbackend::ViewTreePainter::paint(context, *window, gtkbackend::ViewTreePainter::AllLayers);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    };
    frame(); // fonts load on the first frame
    for (auto _ : state)
        frame();
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_ChromeFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Only the navigation bar changed: the frame is limited to its damage rectangle.
void BM_NavigationBarDamage(benchmark::State& state)
{
    auto window = makeChrome();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 750, 1334);
    ui::Rect damage { 0, 20, 375, 44 };
    auto frame = [&] {
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, 2, 2);
        cairo_rectangle(cr, damage.x(), damage.y(), damage.width(), damage.height());
        cairo_clip(cr);
        {
            gtkbackend::CairoGraphicsContext context(cr);
            gtkbackend::ViewTreePainter::paint(context, *window, gtkbackend::ViewTreePainter::AllLayers, damage);
        }
        cairo_destroy(cr);
    };
    frame();
    for (auto _ : state)
        frame();
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_NavigationBarDamage)->Unit(benchmark::kMicrosecond);

} // namespace

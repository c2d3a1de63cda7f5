// One frame of typical chrome drawn by the desktop renderer into a Cairo image surface: the
// status-bar strip, a navigation bar with a title and two items, a tool bar with four buttons
// and a progress bar over an empty page area.
#include "gtk/CairoGraphicsContext.h"
#include "gtk/ViewTreePainter.h"
#include "ui/Window.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

namespace {

const ui::Color kTint { 0.0, 0.48, 1.0, 1 };

class BarItemView final : public ui::View {
public:
    BarItemView(ui::Rect frame, std::string text) : View(frame), m_text(std::move(text)) { }
    void draw(ui::GraphicsContext& context) const override
    {
        // A chevron-like glyph and a label, as a button with icon and title draws.
        ui::Path icon;
        double midX = bounds().width() / 2;
        icon.moveTo({ midX - 6, 6 });
        icon.lineTo({ midX + 6, 14 });
        icon.lineTo({ midX - 6, 22 });
        context.strokePath(icon, kTint, 2);
        context.drawText(m_text, { 0, 26, bounds().width(), 16 }, ui::Font::systemFont(10), kTint, ui::TextAlignment::Center);
    }

private:
    std::string m_text;
};

class NavigationBarView final : public ui::View {
public:
    using View::View;
    void draw(ui::GraphicsContext& context) const override
    {
        auto b = bounds();
        context.fillRect({ 0, b.height() - 0.5, b.width(), 0.5 }, ui::Color::gray(0.7));
        context.drawText("A rather long page title that needs an ellipsis", { 80, 0, b.width() - 160, b.height() }, ui::Font::boldSystemFont(17), ui::Color::black(), ui::TextAlignment::Center);
        context.drawText("Back", { 8, 0, 64, b.height() }, ui::Font::systemFont(17), kTint, ui::TextAlignment::Left);
        context.drawText("Share", { b.width() - 72, 0, 64, b.height() }, ui::Font::systemFont(17), kTint, ui::TextAlignment::Right);
    }
};

class ProgressBarView final : public ui::View {
public:
    using View::View;
    void draw(ui::GraphicsContext& context) const override
    {
        auto b = bounds();
        context.fillRect(b, ui::Color::gray(0.85));
        context.fillRoundedRect({ 0, 0, b.width() * 0.6, b.height() }, b.height() / 2, kTint);
    }
};

std::shared_ptr<ui::Window> makeChrome()
{
    auto window = std::make_shared<ui::Window>(ui::Rect { 0, 0, 375, 667 });
    window->setBackgroundColor(ui::Color::white());
    auto strip = ui::View::make({ 0, 0, 375, 20 });
    strip->setBackgroundColor(ui::Color { 0.2, 0.4, 0.8, 1 });
    window->addSubview(strip);
    auto bar = std::make_shared<NavigationBarView>(ui::Rect { 0, 20, 375, 44 });
    bar->setBackgroundColor(ui::Color::gray(0.97));
    window->addSubview(bar);
    auto progress = std::make_shared<ProgressBarView>(ui::Rect { 0, 62, 375, 2 });
    window->addSubview(progress);
    auto toolbar = ui::View::make({ 0, 618, 375, 49 });
    toolbar->setBackgroundColor(ui::Color::gray(0.97));
    const char* titles[] = { "Home", "Back", "Forward", "Refresh" };
    for (int i = 0; i < 4; ++i)
        toolbar->addSubview(std::make_shared<BarItemView>(ui::Rect { i * 375.0 / 4, 2, 375.0 / 4, 45 }, titles[i]));
    window->addSubview(toolbar);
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

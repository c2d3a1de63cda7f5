// Time to the first picture against the number of items: a window is laid out and its whole
// tree drawn (into a context that only counts, so the figure is our walk and not the pixels).
// A side-menu-like table of N rows (a label and an icon each, cells from the pool, heights from
// the delegate), the same table scrolled by a screen, a tool bar of N items, the same items
// fading in as a page shows them, the tool bar given N other items, and a navigation bar with N
// items on each side. Each should grow no faster than the item count; Google Benchmark fits the
// complexity from the runs at 10, 100, 1,000 and 10,000 items and prints it after them ("BigO").
// BareViews, last, is the yardstick of plain linear work.
#include "testing/ManualRunLoop.h"
#include "testing/TestBackend.h"
#include "ui/BarButtonItem.h"
#include "ui/GraphicsContext.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/Toolbar.h"
#include "ui/Window.h"

#include <benchmark/benchmark.h>

namespace {

std::shared_ptr<testbackend::ManualRunLoop>& loop()
{
    static auto installed = testbackend::installDefaults();
    return installed;
}

// Takes every drawing call and keeps only their number.
class CountingContext final : public ui::GraphicsContext {
public:
    void save() override { ++calls; }
    void restore() override { ++calls; }
    void concatTransform(const ui::AffineTransform&) override { ++calls; }
    void clipToRect(ui::Rect) override { ++calls; }
    void beginTransparencyLayer(double) override { ++calls; }
    void endTransparencyLayer() override { ++calls; }
    void fillRect(ui::Rect, const ui::Color&) override { ++calls; }
    void fillRoundedRect(ui::Rect, double, const ui::Color&) override { ++calls; }
    void strokeRoundedRect(ui::Rect, double, const ui::Color&, double) override { ++calls; }
    void fillPath(const ui::Path&, const ui::Color&) override { ++calls; }
    void strokePath(const ui::Path&, const ui::Color&, double) override { ++calls; }
    void drawText(const std::string&, ui::Rect, const ui::Font&, const ui::Color&, ui::TextAlignment) override { ++calls; }
    void drawImage(const ui::Image&, ui::Rect, const ui::OptionalColor&) override { ++calls; }

    size_t calls { 0 };
};

// The layout pass that changes ask for, then a picture of the whole window.
void layOutAndDraw(ui::Window& window)
{
    loop()->runPending();
    CountingContext context;
    window.drawHierarchy(context);
    benchmark::DoNotOptimize(context.calls);
}

class Rows final : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    explicit Rows(long count)
        : m_count(count)
    {
    }
    long numberOfRowsInSection(ui::TableView&, long) override { return m_count; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override
    {
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        cell->textLabel()->setText("行 " + std::to_string(path.row));
        cell->imageView();
        return cell;
    }
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return 44; }

private:
    long m_count;
};

std::shared_ptr<ui::TableView> showTable(ui::Window& window, const std::shared_ptr<Rows>& rows)
{
    auto table = ui::TableView::make({ 0, 0, 300, 667 });
    table->registerCellFactory("row", [] { return std::make_shared<ui::TableViewCell>("row"); });
    table->setDataSource(rows);
    table->setDelegate(rows);
    window.addSubview(table);
    return table;
}

void TableOfRows(benchmark::State& state)
{
    auto rows = std::make_shared<Rows>(state.range(0));
    for (auto _ : state) {
        auto window = ui::Window::make({ 0, 0, 375, 667 });
        auto table = showTable(*window, rows);
        layOutAndDraw(*window);
        benchmark::DoNotOptimize(table->numberOfRowsInSection(0));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(TableOfRows)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond)->Complexity();

// A screen further down a shown table, the cells of the rows that left reused.
void TableScrolledAScreen(benchmark::State& state)
{
    auto rows = std::make_shared<Rows>(state.range(0));
    auto window = ui::Window::make({ 0, 0, 375, 667 });
    auto table = showTable(*window, rows);
    layOutAndDraw(*window);
    const double end = std::max(0.0, table->contentSize().height - table->bounds().height());
    double offset = 0;
    for (auto _ : state) {
        offset = offset + 667 > end ? 0 : offset + 667;
        table->setContentOffset({ 0, offset });
        layOutAndDraw(*window);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(TableScrolledAScreen)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond)->Complexity();

std::vector<std::shared_ptr<ui::BarButtonItem>> titledItems(long count, const std::string& prefix)
{
    std::vector<std::shared_ptr<ui::BarButtonItem>> items;
    for (long i = 0; i < count; ++i)
        items.push_back(ui::BarButtonItem::makeWithTitle(prefix + std::to_string(i), ui::BarButtonItem::Style::Plain, {}, ""));
    return items;
}

std::shared_ptr<ui::Toolbar> showToolbar(ui::Window& window, long count)
{
    auto toolbar = std::make_shared<ui::Toolbar>();
    toolbar->setFrame({ 0, 623, 375, 44 });
    toolbar->setItems(titledItems(count, "项 "));
    window.addSubview(toolbar);
    return toolbar;
}

void ToolbarOfItems(benchmark::State& state)
{
    for (auto _ : state) {
        auto window = ui::Window::make({ 0, 0, 375, 667 });
        auto toolbar = showToolbar(*window, state.range(0));
        layOutAndDraw(*window);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ToolbarOfItems)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond)->Complexity();

// A tool bar as a page builds it: the items fade in over 0.25 s, drawn at every step.
void ToolbarOfItemsFadingIn(benchmark::State& state)
{
    for (auto _ : state) {
        auto window = ui::Window::make({ 0, 0, 375, 667 });
        auto toolbar = std::make_shared<ui::Toolbar>();
        toolbar->setFrame({ 0, 623, 375, 44 });
        window->addSubview(toolbar);
        toolbar->setItems(titledItems(state.range(0), "项 "), true);
        layOutAndDraw(*window);
        for (int frame = 0; frame < 16; ++frame) {
            loop()->advance(1.0 / 60);
            layOutAndDraw(*window);
        }
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ToolbarOfItemsFadingIn)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond)->Complexity();

// A shown tool bar whose N items are replaced by N others.
void ToolbarItemsReplaced(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto window = ui::Window::make({ 0, 0, 375, 667 });
        auto toolbar = showToolbar(*window, state.range(0));
        layOutAndDraw(*window);
        auto items = titledItems(state.range(0), "新 ");
        state.ResumeTiming();
        toolbar->setItems(std::move(items));
        layOutAndDraw(*window);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ToolbarItemsReplaced)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond)->Complexity();

// A page under a navigation bar that gets N items on the left and N on the right.
void NavigationBarOfItems(benchmark::State& state)
{
    for (auto _ : state) {
        auto window = ui::Window::make({ 0, 0, 375, 667 });
        auto page = std::make_shared<ui::ViewController>();
        window->setRootViewController(ui::NavigationController::make(page));
        window->makeKeyAndVisible();
        page->navigationItem()->setLeftBarButtonItems(titledItems(state.range(0), "左 "));
        page->navigationItem()->setRightBarButtonItems(titledItems(state.range(0), "右 "));
        layOutAndDraw(*window);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(NavigationBarOfItems)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond)->Complexity();

// The yardstick: N bare views added to one view, laid out and drawn. Nothing here walks the
// other views per view, so its growth is what linear work measures on this machine once the
// items outgrow the processor's caches.
void BareViews(benchmark::State& state)
{
    for (auto _ : state) {
        auto window = ui::Window::make({ 0, 0, 375, 667 });
        auto parent = ui::View::make({ 0, 0, 375, 44 });
        window->addSubview(parent);
        for (long i = 0; i < state.range(0); ++i)
            parent->addSubview(ui::View::make({ static_cast<double>(i), 0, 10, 10 }));
        layOutAndDraw(*window);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BareViews)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

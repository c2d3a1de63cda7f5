// Time to the first laid-out frame against the number of items: a side-menu-like table of N
// rows (a label and an icon each) and a tool bar of N items, in a window on the test backend's
// loop. Both should grow no faster than the item count; Google Benchmark fits the complexity
// from the runs at 10, 100, 1,000 and 10,000 items and prints it after them ("BigO").
#include "testing/ManualRunLoop.h"
#include "testing/TestBackend.h"
#include "ui/BarButtonItem.h"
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

class Rows final : public ui::TableViewDataSource {
public:
    explicit Rows(long count)
        : m_count(count)
    {
    }
    long numberOfRowsInSection(ui::TableView&, long) override { return m_count; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override
    {
        auto cell = std::make_shared<ui::TableViewCell>("row");
        cell->textLabel()->setText("行 " + std::to_string(path.row));
        cell->imageView();
        return cell;
    }

private:
    long m_count;
};

void TableOfRows(benchmark::State& state)
{
    auto& mainLoop = loop();
    auto rows = std::make_shared<Rows>(state.range(0));
    for (auto _ : state) {
        auto window = ui::Window::make({ 0, 0, 375, 667 });
        auto table = ui::TableView::make({ 0, 0, 300, 667 });
        table->setDataSource(rows);
        window->addSubview(table);
        mainLoop->runPending();
        benchmark::DoNotOptimize(table->numberOfRowsInSection(0));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(TableOfRows)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond)->Complexity();

void ToolbarOfItems(benchmark::State& state)
{
    auto& mainLoop = loop();
    for (auto _ : state) {
        auto window = ui::Window::make({ 0, 0, 375, 667 });
        auto toolbar = std::make_shared<ui::Toolbar>();
        toolbar->setFrame({ 0, 623, 375, 44 });
        std::vector<std::shared_ptr<ui::BarButtonItem>> items;
        for (long i = 0; i < state.range(0); ++i)
            items.push_back(ui::BarButtonItem::makeWithTitle("项 " + std::to_string(i), ui::BarButtonItem::Style::Plain, {}, ""));
        toolbar->setItems(std::move(items));
        window->addSubview(toolbar);
        mainLoop->runPending();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ToolbarOfItems)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

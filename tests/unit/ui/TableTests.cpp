// Tables of many rows: only the rows in view have cells, scrolling shows the right rows on
// reused cells, taps select the row under the finger wherever the table was scrolled, and a
// reload with fewer or other rows leaves nothing stale behind.
#include "UiTestSupport.h"
#include "common/CaseName.h"

#include "ui/TableView.h"
#include "ui/Window.h"

#include <functional>
#include <numeric>

using namespace ui;
using uitest::UiTest;

namespace {

using HeightRule = std::function<double(const IndexPath&)>;

// Rows named "section.row", in sections of the given sizes; heights by a rule (a negative one
// means the table's row height). Cells come from the pool or, for a source that does not reuse,
// new every time.
class NumberedRows final : public TableViewDataSource, public TableViewDelegate {
public:
    NumberedRows(std::vector<long> sections, HeightRule heights, bool reuses = true)
        : sections(std::move(sections))
        , heights(std::move(heights))
        , m_reuses(reuses)
    {
    }

    long numberOfSectionsInTableView(TableView&) override { return static_cast<long>(sections.size()); }
    long numberOfRowsInSection(TableView&, long section) override { return sections[static_cast<size_t>(section)]; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath& path) override
    {
        // Only a reusing source asks the pool. A non-reusing source gets no cell back and always
        // makes a new one with an empty identifier.
        auto cell = m_reuses ? table.dequeueReusableCellWithIdentifier("row") : nullptr;
        if (!cell) {
            cell = std::make_shared<TableViewCell>(m_reuses ? "row" : "");
            // Weak pointers record every cell made: made.size() counts creations and cellsAlive()
            // counts the cells something still holds.
            made.push_back(cell);
        }
        // The text is set on every call, so a reused cell shows its new row. The prefix lets a
        // reload tell new texts from old ones.
        cell->textLabel()->setText(prefix + std::to_string(path.section) + "." + std::to_string(path.row));
        return cell;
    }
    // The rule's value, negative or zero, goes to the table unchanged, and RowMap reads a negative
    // one as the table's row height in the same way.
    double heightForRowAtIndexPath(TableView&, const IndexPath& path) override { return heights(path); }
    void didSelectRowAtIndexPath(TableView&, const IndexPath& path) override { chosen.push_back(path); }

    size_t cellsAlive() const
    {
        return static_cast<size_t>(std::count_if(made.begin(), made.end(), [](auto& cell) { return !cell.expired(); }));
    }

    std::vector<long> sections;
    HeightRule heights;
    std::string prefix;
    std::vector<std::weak_ptr<TableViewCell>> made;
    std::vector<IndexPath> chosen;

private:
    bool m_reuses;
};

// Where each row lies in the table's content, counted here row by row, and which rows a
// stretch of the content crosses.
struct RowMap {
    struct Row {
        IndexPath path;
        double top;
        double height;
    };
    std::vector<Row> rows;

    // Walks the sections in order and adds up the heights, so each row's top is the sum of the
    // heights before it. A negative height becomes rowHeight, while a zero height is kept and
    // gives a row whose top equals the next row's top.
    RowMap(const NumberedRows& source, double rowHeight)
    {
        double y = 0;
        for (size_t s = 0; s < source.sections.size(); ++s) {
            for (long r = 0; r < source.sections[s]; ++r) {
                IndexPath path { static_cast<long>(s), r };
                double h = source.heights(path);
                if (h < 0)
                    h = rowHeight;
                rows.push_back({ path, y, h });
                y += h;
            }
        }
    }
    // The bottom of the last row, or 0 for a table with no rows.
    double height() const { return rows.empty() ? 0 : rows.back().top + rows.back().height; }
    std::vector<IndexPath> crossing(double from, double to) const
    {
        std::vector<IndexPath> paths;
        for (auto& row : rows) {
            // A row counts when it overlaps from..to: with 44-point rows and from 44, the row at 0
            // ends at 44, is not past from, and is left out. A zero-height row counts only when
            // its top lies strictly inside the range.
            if (row.top + row.height > from && row.top < to)
                paths.push_back(row.path);
        }
        return paths;
    }
    const Row* at(double y) const
    {
        // Returns the first row with top ≤ y < bottom. A zero-height row never matches, and y past
        // the last row gives nullptr.
        for (auto& row : rows) {
            if (y >= row.top && y < row.top + row.height)
                return &row;
        }
        return nullptr;
    }
};

// Builds the same "section.row" text, with the prefix, that the source puts on its cells.
std::string textOf(const IndexPath& path, const std::string& prefix = {})
{
    return prefix + std::to_string(path.section) + "." + std::to_string(path.row);
}

class TableFixture : public UiTest {
protected:
    // The table starts 64 points down the window and is 300 by 600.
    inline static const Rect tableFrame { 0, 64, 300, 600 };

    void show(std::shared_ptr<NumberedRows> rows)
    {
        source = std::move(rows);
        window = Window::make({ 0, 0, 375, 667 });
        table = TableView::make(tableFrame);
        // The one source serves as both data source and delegate, and the fixture holds it for the
        // whole test.
        table->setDataSource(source);
        table->setDelegate(source);
        window->addSubview(table);
        // Runs the pending layout, so the cells are in place before any check.
        loop->runPending();
    }

    // The rows in view (and within the prepared margin) have cells, each showing its own row
    // where that row lies; no other row has one.
    void expectCellsMatchTheOffset(const RowMap& map, const char* when)
    {
        const double offset = table->contentOffset().y;
        // The expected rows are those overlapping the visible 600 points widened by preparedMargin
        // on each side, in the order they appear in the content.
        const auto expected = map.crossing(offset - TableView::preparedMargin, offset + tableFrame.height() + TableView::preparedMargin);
        const auto shown = table->indexPathsForVisibleRows();
        ASSERT_EQ(shown.size(), expected.size()) << when;
        for (size_t i = 0; i < shown.size(); ++i) {
            ASSERT_EQ(shown[i], expected[i]) << when;
            auto cell = table->cellForRowAtIndexPath(shown[i]);
            ASSERT_TRUE(cell) << when;
            EXPECT_EQ(cell->textLabel()->text(), textOf(shown[i], source->prefix)) << when;
            EXPECT_EQ(cell->superview().get(), table.get()) << when;
            const Rect rect = table->rectForRowAtIndexPath(shown[i]);
            // A cell's frame is in table coordinates less the offset: a row at content y 4400 with
            // offset 4356 sits at y 44, full width, at the row's height.
            EXPECT_EQ(cell->frame(), Rect(0, rect.y() - offset, tableFrame.width(), rect.height())) << when;
        }
        // No cell other than the visible ones may stay behind as a subview of the table.
        EXPECT_EQ(table->visibleCells().size(), table->subviews().size()) << when << ": no other cell is left in the table";
    }

    bool tap(Point p) { return uitest::tap(*window, p); }

    std::shared_ptr<NumberedRows> source;
    std::shared_ptr<Window> window;
    std::shared_ptr<TableView> table;
};

struct ShapeCase {
    const char* name;
    std::vector<long> sections;
    HeightRule heights;
    double shortestRow;
};

class ManyRows : public TableFixture, public testing::WithParamInterface<ShapeCase> {
protected:
    // At most the rows that fit in the view and its margins, the shortest ones, plus one cut at
    // each end.
    size_t screenful() const { return static_cast<size_t>((tableFrame.height() + 2 * TableView::preparedMargin) / GetParam().shortestRow) + 2; }
};

TEST_P(ManyRows, OnlyRowsInViewHaveCellsAndScrollingReusesThem)
{
    show(std::make_shared<NumberedRows>(GetParam().sections, GetParam().heights));
    const RowMap map(*source, table->rowHeight());
    EXPECT_EQ(table->contentSize().height, map.height());
    EXPECT_EQ(table->numberOfSections(), static_cast<long>(GetParam().sections.size()));
    for (size_t s = 0; s < GetParam().sections.size(); ++s)
        EXPECT_EQ(table->numberOfRowsInSection(static_cast<long>(s)), GetParam().sections[s]);
    expectCellsMatchTheOffset(map, "at the top");
    EXPECT_LE(source->made.size(), screenful()) << "about a screenful of cells, not one per row";

    // The largest offset: for 10000 rows of 44 points, 440000 - 600 = 439400.
    const double end = map.height() - tableFrame.height();
    const struct {
        const char* when;
        double offset;
    } stops[] = { { "a row down", 44 }, { "half a screen down", 300 }, { "in the middle", end / 2 }, { "at the end", end }, { "back a little", end - 150 }, { "back at the top", 0 }, { "a third down", end / 3 } };
    for (auto& stop : stops) {
        table->setContentOffset({ 0, stop.offset });
        expectCellsMatchTheOffset(map, stop.when);
    }
    EXPECT_LE(source->made.size(), screenful()) << "cells that left the view served the rows that came in";

    // Scrolling a screen at a time through the whole table by dragging.
    table->setContentOffset({ 0, 0 });
    const Point start = { 100, tableFrame.maxY() - 10 };
    // Each drag moves 560 points. The last one goes past the end, and the offset must stop exactly
    // at end.
    for (double offset = 0; offset < end; offset += tableFrame.height() - 40) {
        window->handlePointer(TouchPhase::Began, start);
        window->handlePointer(TouchPhase::Moved, { start.x, start.y - (tableFrame.height() - 40) });
        window->handlePointer(TouchPhase::Ended, { start.x, start.y - (tableFrame.height() - 40) });
    }
    EXPECT_EQ(table->contentOffset().y, end) << "the drags reached the end, and no further";
    expectCellsMatchTheOffset(map, "dragged to the end");
    EXPECT_LE(source->made.size(), screenful());
}

TEST_P(ManyRows, TapsSelectTheRowUnderTheFingerAfterScrolling)
{
    show(std::make_shared<NumberedRows>(GetParam().sections, GetParam().heights));
    const RowMap map(*source, table->rowHeight());
    const double end = map.height() - tableFrame.height();
    // 1234.5 puts row edges at fractional positions relative to the view.
    for (double offset : { 0.0, 1234.5, end / 2, end }) {
        table->setContentOffset({ 0, offset });
        for (double y : { 1.0, 222.0, tableFrame.height() - 1 }) {
            // The row under the finger is found in content coordinates, offset + y. The tap itself
            // is in window coordinates, offset by the table's y of 64.
            const auto* row = map.at(offset + y);
            ASSERT_TRUE(row);
            source->chosen.clear();
            EXPECT_TRUE(tap({ 150, tableFrame.y() + y }));
            ASSERT_EQ(source->chosen.size(), 1u) << "offset " << offset << ", " << y << " down";
            EXPECT_EQ(source->chosen[0], row->path) << "offset " << offset << ", " << y << " down";
            EXPECT_EQ(table->indexPathForSelectedRow(), row->path);
            EXPECT_TRUE(table->cellForRowAtIndexPath(row->path)->isSelected());
        }
    }

    // The selected row keeps its look when it comes back into view, and the cells that other
    // rows took over from it do not.
    const IndexPath selected = *table->indexPathForSelectedRow();
    table->setContentOffset({ 0, 0 });
    for (auto& cell : table->visibleCells())
        EXPECT_FALSE(cell->isSelected());
    table->setContentOffset({ 0, end });
    EXPECT_TRUE(table->cellForRowAtIndexPath(selected)->isSelected());
    const auto cells = table->visibleCells();
    EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [](auto& cell) { return cell->isSelected(); }), 1);
    // Deselects without animation, so both the selection and the cell's look are cleared at once.
    table->deselectRowAtIndexPath(selected, false);
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_FALSE(table->cellForRowAtIndexPath(selected)->isSelected());
}

// The delegate heights cycle 30, 40, 50, 60. SectionsSomeEmpty has empty sections 0, 2 and 3, and
// section 4 uses 50 points. In SomeRowsWithoutHeight every row whose number divides by 3 has zero
// height.
INSTANTIATE_TEST_SUITE_P(Shapes, ManyRows,
    testing::Values(ShapeCase { "TenThousandRowsOfTheTablesHeight", { 10000 }, [](const IndexPath&) { return -1.0; }, 44 },
        ShapeCase { "TenThousandRowsOfTheDelegatesHeights", { 10000 }, [](const IndexPath& path) { return 30.0 + static_cast<double>(path.row % 4) * 10; }, 30 },
        ShapeCase { "SectionsSomeEmpty", { 0, 3000, 0, 0, 7000, 1 }, [](const IndexPath& path) { return path.section == 4 ? 50.0 : -1.0; }, 44 },
        ShapeCase { "SomeRowsWithoutHeight", { 3000 }, [](const IndexPath& path) { return path.row % 3 ? 44.0 : 0.0; }, 29 }),
    testsupport::CaseName());

class TableCells : public TableFixture { };

TEST_F(TableCells, ASourceThatNeverReusesStillLeavesOnlyAScreenfulAlive)
{
    show(std::make_shared<NumberedRows>(
        std::vector<long> { 10000 }, [](const IndexPath&) { return -1.0; }, false));
    // Visits offsets 400 points apart up to the end. A non-reusing source makes new cells for each
    // newly visible row.
    for (double offset = 0; offset < 10000 * 44 - tableFrame.height(); offset += 400)
        table->setContentOffset({ 0, offset });
    EXPECT_GT(source->made.size(), 10000u / 2) << "a new cell for nearly every row";
    // The number alive stays within one screenful plus the margins, just as the pool would hold.
    EXPECT_LE(source->cellsAlive(), static_cast<size_t>((tableFrame.height() + 2 * TableView::preparedMargin) / 44) + 2)
        << "cells of rows gone from view are let go, not kept in a pool without end";
}

TEST_F(TableCells, NothingBeforeTheTableHasAHeight)
{
    source = std::make_shared<NumberedRows>(std::vector<long> { 10000 }, [](const IndexPath&) { return -1.0; });
    // With no frame the table has no height, so a reload asks for counts but makes no cells.
    table = TableView::make();
    table->setDataSource(source);
    table->reloadData();
    EXPECT_EQ(table->numberOfRowsInSection(0), 10000);
    EXPECT_TRUE(source->made.empty());
    table->setFrame(tableFrame);
    table->layoutIfNeeded();
    // At offset 0 there is nothing above the top to prepare, so only one margin is added: (600 +
    // preparedMargin) / 44 rows plus one cut row.
    EXPECT_EQ(table->visibleCells().size(), static_cast<size_t>((tableFrame.height() + TableView::preparedMargin) / 44) + 1);
    EXPECT_EQ(table->visibleCells().front()->textLabel()->text(), "0.0");
}

struct ReloadCase {
    const char* name;
    std::vector<long> before;
    double offsetBefore;
    std::vector<long> after;
    double offsetAfter;
};

class TableReload : public TableFixture, public testing::WithParamInterface<ReloadCase> { };

TEST_P(TableReload, ShowsTheNewRowsOnTheSameCells)
{
    const auto& c = GetParam();
    show(std::make_shared<NumberedRows>(c.before, [](const IndexPath&) { return -1.0; }));
    table->setContentOffset({ 0, c.offsetBefore });
    // Selects the fourth visible row, so that the reload can be checked to clear a selection.
    table->selectRowAtIndexPath(table->indexPathsForVisibleRows().at(3), false);
    const size_t madeBefore = source->made.size();

    // The source is changed in place, and the prefix tells new cell texts from old ones.
    source->sections = c.after;
    source->prefix = "new ";
    table->reloadData();
    const RowMap map(*source, table->rowHeight());
    // The offset is clamped to the new content: for 10 rows of 44 points, 440 is less than 600, so
    // it goes back to 0.
    EXPECT_EQ(table->contentOffset().y, c.offsetAfter);
    EXPECT_EQ(table->contentSize().height, map.height());
    expectCellsMatchTheOffset(map, "after the reload");
    EXPECT_FALSE(table->indexPathForSelectedRow()) << "a reload clears the selection";
    for (auto& cell : table->visibleCells())
        EXPECT_FALSE(cell->isSelected());
    // No new cell was made: the reload reused the cells of the old rows.
    EXPECT_EQ(source->made.size(), madeBefore) << "the new rows took the cells of the old";

    // A tap below the last row selects nothing; one on a row selects that row.
    source->chosen.clear();
    // The distance from the view's top to 10 points below the last row. The tap is made only when
    // that point lies inside the table.
    const double belowRows = map.height() - c.offsetAfter + 10;
    if (belowRows < tableFrame.height()) {
        tap({ 150, tableFrame.y() + belowRows });
        EXPECT_TRUE(source->chosen.empty());
    }
    if (!map.rows.empty()) {
        // 5 points below the table's top is the row at content y offsetAfter + 5.
        tap({ 150, tableFrame.y() + 5 });
        ASSERT_EQ(source->chosen.size(), 1u);
        EXPECT_EQ(source->chosen[0], map.at(c.offsetAfter + 5)->path);
    }
}

// FewerRowsKeepTheEndInView clamps 300000 to 5000 × 44 - 600 = 219400. MoreRowsKeepTheOffset keeps
// 1000 because that offset is still valid in the larger content.
INSTANTIATE_TEST_SUITE_P(Changes, TableReload,
    testing::Values(ReloadCase { "SameRowsOtherTexts", { 10000 }, 4400, { 10000 }, 4400 },
        ReloadCase { "FewerRowsThanFitGoBackToTheTop", { 10000 }, 220000, { 10 }, 0 },
        ReloadCase { "FewerRowsKeepTheEndInView", { 10000 }, 300000, { 5000 }, 5000 * 44 - 600 },
        ReloadCase { "NoRowsAtAll", { 10000 }, 4400, { 0 }, 0 },
        ReloadCase { "NoSections", { 10000 }, 4400, {}, 0 },
        ReloadCase { "MoreRowsKeepTheOffset", { 100 }, 1000, { 10000, 10000 }, 1000 }),
    testsupport::CaseName());

} // namespace

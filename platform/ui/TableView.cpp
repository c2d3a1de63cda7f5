/*
 * Lays out a table as a scroll view whose rows are reusable cell subviews. loadRows asks the data
 * source for section and row counts and the delegate for heights, storing them as cumulative row
 * edges and section start indices, and each geometric query (row rects, the row at a point, the
 * range to show) is a binary search over those arrays. layoutRows, run on each layout and, through
 * an offset observer, on every offset change, keeps cells only for rows within the bounds plus a
 * margin and returns the others to per-identifier pools that dequeueReusableCellWithIdentifier
 * draws from. Touches are tracked here: a vertical move past 10 points scrolls, and a touch that
 * never moved taps the row under it.
 */
#include "ui/TableView.h"

#include "ui/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

// Cell.

void TableViewCell::setSelected(bool selected, bool)
{
    m_selected = selected;
    setNeedsDisplay();
}

std::shared_ptr<Label> TableViewCell::textLabel()
{
    // The label is made on first request and added as a subview, so a cell never asked for its
    // text has none.
    if (!m_textLabel) {
        m_textLabel = Label::make();
        addSubview(m_textLabel);
        setNeedsLayout();
    }
    return m_textLabel;
}

std::shared_ptr<ImageView> TableViewCell::imageView()
{
    if (!m_imageView) {
        m_imageView = ImageView::make();
        addSubview(m_imageView);
        setNeedsLayout();
    }
    return m_imageView;
}

void TableViewCell::layoutSubviews()
{
    View::layoutSubviews();
    // Content starts 15 points in. An image keeps its aspect at the smaller of its own height and
    // the cell's height less 8, centred: a 40x20 image is 40x20 in a 44 high cell and 32x16 in a
    // 24 high one, then 15 points precede the label.
    Rect b = bounds();
    double x = 15;
    if (m_imageView && m_imageView->image()) {
        Size s = m_imageView->image()->size();
        double side = std::min(s.height, b.height() - 8);
        // An image of zero height gets a square of the side.
        double w = s.height > 0 ? s.width * side / s.height : side;
        m_imageView->setFrame({ x, (b.height() - side) / 2, w, side });
        x += w + 15;
    }
    if (m_textLabel)
        m_textLabel->setFrame({ x, 0, std::max(0.0, b.width() - x - 15), b.height() });
}

void TableViewCell::setSeparatorColor(OptionalColor color)
{
    // An unchanged colour skips the redraw, which matters because layoutRows sets the colour on
    // every cell at every layout.
    if (color == m_separatorColor)
        return;
    m_separatorColor = color;
    setNeedsDisplay();
}

void TableViewCell::draw(GraphicsContext& context) const
{
    const Rect b = bounds();
    if (m_selected && m_selectionStyle != SelectionStyle::None)
        context.fillRect(b, Color::gray(0.85));
    if (m_separatorColor)
        context.fillRect({ separatorInset, b.height() - 0.5, std::max(0.0, b.width() - separatorInset), 0.5 }, *m_separatorColor);
}

// Table.

TableView::TableView(Rect frame)
    : ScrollView(frame)
{
    setClipsToBounds(true);
    setBackgroundColor(Color::white());
    // Each offset change lays the table out at once, so cells follow scrolling without waiting for
    // a layout pass; the token is kept for the destructor.
    m_offsetToken = addContentOffsetObserver([this](Point, Point) {
        setNeedsLayout();
        layoutIfNeeded();
    });
}

TableView::~TableView()
{
    removeContentOffsetObserver(m_offsetToken);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    // operator[] makes an empty pool for a new identifier. A pooled cell is reset with
    // prepareForReuse; only an empty pool asks the registered factory, and an unknown identifier
    // or empty factory gives null.
    auto& pool = m_reusable[identifier];
    if (!pool.empty()) {
        auto cell = pool.back();
        pool.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto factory = m_factories.find(identifier);
    if (factory == m_factories.end() || !factory->second)
        return nullptr;
    return factory->second();
}

void TableView::setSeparatorColor(OptionalColor color)
{
    m_separatorColor = color;
    setNeedsLayout();
    setNeedsDisplay();
}

void TableView::setTableHeaderView(std::shared_ptr<View> view)
{
    if (m_header)
        m_header->removeFromSuperview();
    m_header = std::move(view);
    if (m_header)
        addSubview(m_header);
    setNeedsLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> view)
{
    if (m_footer)
        m_footer->removeFromSuperview();
    m_footer = std::move(view);
    if (m_footer)
        addSubview(m_footer);
    setNeedsLayout();
}

void TableView::reloadData()
{
    // Every cell goes back to the pool: the rows may be others now.
    for (auto& cell : m_visibleCells) {
        if (cell)
            enqueueReusableCell(std::move(cell));
    }
    m_visibleCells.clear();
    // The selection goes too, since its index path may now name another row or none.
    m_selected.reset();
    loadRows();
    // Fewer rows than before may leave the offset below the content's end.
    const double maxOffset = std::max(0.0, contentHeight() + contentInset().bottom - bounds().height());
    // Example: content 500 high, bottom inset 0 and a 600 high view give a maximum of 0, so any
    // downward offset returns to 0.
    if (contentOffset().y > maxOffset)
        setContentOffset({ contentOffset().x, maxOffset });
    setNeedsLayout();
    // Laying out at once brings in the new rows' cells before the redraw.
    layoutIfNeeded();
    setNeedsDisplay();
}

void TableView::loadRows()
{
    m_loaded = true;
    m_sectionStarts.clear();
    // m_rowEdges holds one more entry than there are rows: entry i is the top of row i below the
    // header, and the last is the rows' total height.
    m_rowEdges.assign(1, 0);
    auto source = dataSource();
    auto del = delegate();
    if (source) {
        // Negative counts from the data source count as zero.
        const long sections = std::max(0L, source->numberOfSectionsInTableView(*this));
        for (long s = 0; s < sections; ++s) {
            // Each section records the flat index of its first row; the entry pushed after the
            // loop closes the last section, so section s spans starts[s] up to starts[s+1].
            m_sectionStarts.push_back(rowCount());
            const long count = std::max(0L, source->numberOfRowsInSection(*this, s));
            m_rowEdges.reserve(m_rowEdges.size() + static_cast<size_t>(count));
            for (long r = 0; r < count; ++r) {
                double height = del ? del->heightForRowAtIndexPath(*this, { s, r }) : -1;
                // No delegate, or a negative or NaN height, falls back to the table's row height;
                // the negated comparison is what catches NaN.
                if (!(height >= 0))
                    height = m_rowHeight;
                m_rowEdges.push_back(m_rowEdges.back() + height);
            }
        }
        m_sectionStarts.push_back(rowCount());
    }
    m_firstVisibleRow = 0;
    setContentSize({ bounds().width(), contentHeight() });
}

void TableView::enqueueReusableCell(std::shared_ptr<TableViewCell> cell)
{
    // A cell given back leaves the view and loses its selection.
    cell->removeFromSuperview();
    cell->setSelected(false, false);
    // A cell without an identifier cannot be asked for again. A data source that makes new
    // cells instead of reusing them would grow the pool with every row scrolled by: a pool
    // keeps no more cells than the table ever showed at once.
    if (cell->reuseIdentifier().empty())
        return;
    auto& pool = m_reusable[cell->reuseIdentifier()];
    // The cap is the most rows layoutRows has placed at once; a cell beyond it is not kept.
    if (pool.size() < m_mostCellsShown)
        pool.push_back(std::move(cell));
}

double TableView::headerHeight() const
{
    return m_header ? m_header->bounds().height() : 0;
}

double TableView::contentHeight() const
{
    // Header and footer heights come from their current bounds.
    return headerHeight() + m_rowEdges.back() + (m_footer ? m_footer->bounds().height() : 0);
}

long TableView::numberOfRowsInSection(long section) const
{
    // An out-of-range section has no rows.
    if (section < 0 || section >= numberOfSections())
        return 0;
    return m_sectionStarts[static_cast<size_t>(section) + 1] - m_sectionStarts[static_cast<size_t>(section)];
}

std::optional<long> TableView::rowIndex(const IndexPath& path) const
{
    // Any row outside its section, including every row of an unknown section, gives no index.
    if (path.row < 0 || path.row >= numberOfRowsInSection(path.section))
        return std::nullopt;
    return m_sectionStarts[static_cast<size_t>(path.section)] + path.row;
}

IndexPath TableView::indexPathOfRow(long index) const
{
    // The last section that starts at or before the row (empty sections start where the next does).
    auto after = std::upper_bound(m_sectionStarts.begin(), m_sectionStarts.end() - 1, index);
    // Example: starts 0, 3, 3, 5 (sections of 3, 0 and 2 rows): row 3 finds no start above it
    // before the last entry, so section 2, row 0, passing over the empty section 1.
    const long section = static_cast<long>(after - m_sectionStarts.begin()) - 1;
    return { section, index - m_sectionStarts[static_cast<size_t>(section)] };
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& path) const
{
    auto index = rowIndex(path);
    // Only rows within the visible range have a cell, and a slot may still be null when the data
    // source gave none.
    if (!index || *index < m_firstVisibleRow || *index >= m_firstVisibleRow + static_cast<long>(m_visibleCells.size()))
        return nullptr;
    return m_visibleCells[static_cast<size_t>(*index - m_firstVisibleRow)];
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const
{
    std::vector<IndexPath> paths;
    for (size_t i = 0; i < m_visibleCells.size(); ++i) {
        // Rows whose slot is null are left out.
        if (m_visibleCells[i])
            paths.push_back(indexPathOfRow(m_firstVisibleRow + static_cast<long>(i)));
    }
    return paths;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const
{
    std::vector<std::shared_ptr<TableViewCell>> cells;
    for (auto& cell : m_visibleCells) {
        if (cell)
            cells.push_back(cell);
    }
    return cells;
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& path) const
{
    auto index = rowIndex(path);
    if (!index)
        return {};
    const auto i = static_cast<size_t>(*index);
    // The rect is in content coordinates, below the header, as wide as the table.
    return { 0, headerHeight() + m_rowEdges[i], bounds().width(), m_rowEdges[i + 1] - m_rowEdges[i] };
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) const
{
    // The point is in content coordinates.
    const double y = p.y - headerHeight();
    // A point in the header, or at or below the last row's bottom, hits no row.
    if (y < 0 || y >= m_rowEdges.back())
        return std::nullopt;
    // The first row whose bottom lies below the point.
    auto bottom = std::upper_bound(m_rowEdges.begin() + 1, m_rowEdges.end(), y);
    // Example: edges 0, 44, 88 and y 50: the first edge above 50 is 88 at position 2, so row 1.
    return indexPathOfRow(static_cast<long>(bottom - m_rowEdges.begin()) - 1);
}

void TableView::selectRowAtIndexPath(const IndexPath& path, bool animated)
{
    // The previous row is deselected first, even when the new path proves invalid and nothing gets
    // selected.
    if (m_selected)
        deselectRowAtIndexPath(*m_selected, animated);
    if (!rowIndex(path))
        return;
    m_selected = path;
    // A row not on screen is only remembered; layoutRows marks its cell when the row comes in.
    if (auto cell = cellForRowAtIndexPath(path))
        cell->setSelected(true, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& path, bool animated)
{
    if (auto cell = cellForRowAtIndexPath(path))
        cell->setSelected(false, animated);
    if (m_selected == path)
        m_selected.reset();
}

bool TableView::tapRowAtIndexPath(const IndexPath& path)
{
    if (!rowIndex(path))
        return false;
    // A strong reference held while the delegate runs keeps the table alive even if the delegate
    // drops its other references.
    auto keep = weak_from_this().lock();
    selectRowAtIndexPath(path, false);
    if (auto del = delegate())
        del->didSelectRowAtIndexPath(*this, path);
    return true;
}

std::pair<long, long> TableView::rowsToShow() const
{
    const double height = bounds().height();
    if (height <= 0)
        return { 0, 0 };
    // The range reaches preparedMargin beyond each edge of the visible area, measured from the
    // first row's top.
    const double top = contentOffset().y - headerHeight() - preparedMargin;
    const double bottom = contentOffset().y - headerHeight() + height + preparedMargin;
    // From the first row whose bottom lies below the top to the last that starts above the bottom.
    const auto first = std::upper_bound(m_rowEdges.begin() + 1, m_rowEdges.end(), top) - (m_rowEdges.begin() + 1);
    const auto last = std::lower_bound(m_rowEdges.begin(), m_rowEdges.end() - 1, bottom) - m_rowEdges.begin();
    // Example: edges 0, 44, 88, 132, top -10 and bottom 60 give first 0 and last 2, so rows 0 and
    // 1 (last is exclusive). The max keeps the range from ending before it starts.
    return { static_cast<long>(first), std::max(static_cast<long>(first), static_cast<long>(last)) };
}

void TableView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    // A table asks its data source for the first time when it is first laid out.
    if (!m_loaded && dataSource())
        loadRows();
    const double width = bounds().width();
    const double offset = contentOffset().y;
    if (m_header)
        m_header->setFrame({ 0, -offset, width, m_header->bounds().height() });
    layoutRows();
    if (m_footer)
        m_footer->setFrame({ 0, headerHeight() + m_rowEdges.back() - offset, width, m_footer->bounds().height() });
    // Only a changed size is set, so size observers are not told on every scroll.
    if (const Size size { width, contentHeight() }; size != contentSize())
        setContentSize(size);
}

void TableView::layoutRows()
{
    const auto [first, last] = rowsToShow();
    const long oldFirst = m_firstVisibleRow;
    const long oldEnd = oldFirst + static_cast<long>(m_visibleCells.size());
    // The pool cap grows with the most rows shown at once and never shrinks.
    m_mostCellsShown = std::max(m_mostCellsShown, static_cast<size_t>(last - first));
    // Rows that left the view give their cells back first, so the rows coming in can reuse them.
    for (long index = oldFirst; index < oldEnd; ++index) {
        auto& cell = m_visibleCells[static_cast<size_t>(index - oldFirst)];
        if (cell && (index < first || index >= last))
            enqueueReusableCell(std::move(cell));
    }
    // The cells left, all within the new range, are moved out and picked up by row index below;
    // slots of rows that left are already empty.
    auto oldCells = std::exchange(m_visibleCells, {});
    m_firstVisibleRow = first;
    auto source = dataSource();
    const double width = bounds().width();
    const double top = headerHeight() - contentOffset().y;
    const Color separator = m_separatorColor.value_or(defaultSeparatorColor());
    // Cells go behind every other subview, in row order.
    size_t position = 0;
    for (long index = first; index < last; ++index) {
        std::shared_ptr<TableViewCell> cell;
        // A row already on screen keeps its cell without asking the data source again; a new row's
        // cell goes in at the next position among the cells and takes its path's selection state.
        if (index >= oldFirst && index < oldEnd)
            cell = std::move(oldCells[static_cast<size_t>(index - oldFirst)]);
        else if (source) {
            const IndexPath path = indexPathOfRow(index);
            cell = source->cellForRowAtIndexPath(*this, path);
            if (cell) {
                insertSubview(cell, position);
                cell->setSelected(m_selected == path, false);
            }
        }
        // A row without a cell still takes a slot, keeping slots aligned with row indices; only
        // placed cells advance the position.
        if (cell) {
            const auto i = static_cast<size_t>(index);
            cell->setFrame({ 0, top + m_rowEdges[i], width, m_rowEdges[i + 1] - m_rowEdges[i] });
            cell->setSeparatorColor(separator);
            ++position;
        }
        m_visibleCells.push_back(std::move(cell));
    }
}

void TableView::draw(GraphicsContext& context) const
{
    // The rows' separators are the cells' own (drawn over their backgrounds). Without a footer
    // a plain table keeps drawing empty rows' separators below the last row, inside its bounds.
    if (m_footer)
        return;
    const Color separator = m_separatorColor.value_or(defaultSeparatorColor());
    const double width = bounds().width();
    // Lines start one row height below the content's end in view coordinates and repeat to the
    // bounds' bottom: content 100 high, offset 0, row height 44 and a 200 high view draw at 144
    // and 188; lines above the top are skipped.
    for (double y = contentHeight() - contentOffset().y + m_rowHeight; y < bounds().height(); y += m_rowHeight) {
        if (y > 0)
            context.fillRect({ TableViewCell::separatorInset, y - 0.5, width - TableViewCell::separatorInset, 0.5 }, separator);
    }
}

View* TableView::hitTest(Point p)
{
    View* hit = ScrollView::hitTest(p);
    if (!hit)
        return nullptr;
    // A hit keeps its own target only when it or an ancestor below the table handles touches;
    // otherwise the table takes the touch, so taps on plain cell contents select the row.
    for (View* v = hit; v && v != this; v = v->superview().get()) {
        if (v->handlesTouches())
            return hit;
    }
    return this;
}

void TableView::touchesBegan(Point p)
{
    m_touching = true;
    m_dragging = false;
    m_touchStart = p;
    m_offsetAtStart = contentOffset();
}

void TableView::touchesMoved(Point p)
{
    if (!m_touching)
        return;
    double dy = p.y - m_touchStart.y;
    // Vertical moves under 10 points are ignored until a drag starts; after that every move
    // scrolls, even back within 10 points.
    if (!m_dragging && std::abs(dy) < 10)
        return;
    m_dragging = true;
    // Mirrors the drag into the scroll view's dragging state, which applyContentInset reads.
    setDragging(true);
    double maxOffset = std::max(0.0, contentHeight() - bounds().height());
    // The offset is held between 0 and the content height less the bounds.
    setContentOffset({ m_offsetAtStart.x, std::clamp(m_offsetAtStart.y - dy, 0.0, maxOffset) });
}

void TableView::touchesEnded(Point p)
{
    if (!m_touching)
        return;
    m_touching = false;
    bool dragged = m_dragging;
    m_dragging = false;
    setDragging(false);
    // A touch that dragged, or was released outside the table, taps nothing.
    if (dragged || !pointInside(p))
        return;
    // Adding the offset turns the touch point into content coordinates.
    if (auto path = indexPathForRowAtPoint({ p.x, p.y + contentOffset().y }))
        tapRowAtIndexPath(*path);
}

void TableView::touchesCancelled()
{
    // A cancelled touch resets the state without tapping.
    m_touching = false;
    m_dragging = false;
    setDragging(false);
}

} // namespace ui

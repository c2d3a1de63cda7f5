#include "ui/TableView.h"

#include "ui/GraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace ui {

// Cell.

void TableViewCell::setSelected(bool selected, bool)
{
    m_selected = selected;
    setNeedsDisplay();
}

std::shared_ptr<Label> TableViewCell::textLabel()
{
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
    Rect b = bounds();
    double x = 15;
    if (m_imageView && m_imageView->image()) {
        Size s = m_imageView->image()->size();
        double side = std::min(s.height, b.height() - 8);
        double w = s.height > 0 ? s.width * side / s.height : side;
        m_imageView->setFrame({ x, (b.height() - side) / 2, w, side });
        x += w + 15;
    }
    if (m_textLabel)
        m_textLabel->setFrame({ x, 0, std::max(0.0, b.width() - x - 15), b.height() });
}

void TableViewCell::setSeparatorColor(OptionalColor color)
{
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
    m_loaded = true;
    for (auto& section : m_sections) {
        for (auto& row : section) {
            if (!row.cell)
                continue;
            row.cell->removeFromSuperview();
            row.cell->setSelected(false, false);
            m_reusable[row.cell->reuseIdentifier()].push_back(row.cell);
        }
    }
    m_sections.clear();
    m_selected.reset();
    auto source = dataSource();
    auto del = delegate();
    if (source) {
        long sections = std::max(0L, source->numberOfSectionsInTableView(*this));
        double y = m_header ? m_header->bounds().height() : 0;
        // Cells go behind every other subview, in row order; each goes right after the one
        // before it rather than to the very front, which would move all the others every time.
        size_t position = 0;
        for (long s = 0; s < sections; ++s) {
            std::vector<Row> rows;
            long count = std::max(0L, source->numberOfRowsInSection(*this, s));
            for (long r = 0; r < count; ++r) {
                IndexPath path { s, r };
                double height = del ? del->heightForRowAtIndexPath(*this, path) : -1;
                if (height < 0)
                    height = m_rowHeight;
                auto cell = source->cellForRowAtIndexPath(*this, path);
                if (cell)
                    insertSubview(cell, position++);
                rows.push_back({ cell, y, height });
                y += height;
            }
            m_sections.push_back(std::move(rows));
        }
    }
    setContentSize({ bounds().width(), contentHeight() });
    setNeedsLayout();
    layoutIfNeeded();
    setNeedsDisplay();
}

double TableView::contentHeight() const
{
    double y = m_header ? m_header->bounds().height() : 0;
    for (auto& section : m_sections) {
        for (auto& row : section)
            y += row.height;
    }
    if (m_footer)
        y += m_footer->bounds().height();
    return y;
}

long TableView::numberOfRowsInSection(long section) const
{
    if (section < 0 || section >= numberOfSections())
        return 0;
    return static_cast<long>(m_sections[static_cast<size_t>(section)].size());
}

const TableView::Row* TableView::row(const IndexPath& path) const
{
    if (path.section < 0 || path.section >= numberOfSections() || path.row < 0 || path.row >= numberOfRowsInSection(path.section))
        return nullptr;
    return &m_sections[static_cast<size_t>(path.section)][static_cast<size_t>(path.row)];
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& path) const
{
    auto* r = row(path);
    return r ? r->cell : nullptr;
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& path) const
{
    auto* r = row(path);
    return r ? Rect { 0, r->y, bounds().width(), r->height } : Rect {};
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) const
{
    // The point is in content coordinates.
    for (size_t s = 0; s < m_sections.size(); ++s) {
        for (size_t r = 0; r < m_sections[s].size(); ++r) {
            auto& row = m_sections[s][r];
            if (p.y >= row.y && p.y < row.y + row.height)
                return IndexPath { static_cast<long>(s), static_cast<long>(r) };
        }
    }
    return std::nullopt;
}

void TableView::selectRowAtIndexPath(const IndexPath& path, bool animated)
{
    if (m_selected)
        deselectRowAtIndexPath(*m_selected, animated);
    if (auto cell = cellForRowAtIndexPath(path)) {
        cell->setSelected(true, animated);
        m_selected = path;
    }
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
    if (!row(path))
        return false;
    auto keep = weak_from_this().lock();
    selectRowAtIndexPath(path, false);
    if (auto del = delegate())
        del->didSelectRowAtIndexPath(*this, path);
    return true;
}

void TableView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    // A table asks its data source for the first time when it is first laid out.
    if (!m_loaded && dataSource()) {
        reloadData();
        return;
    }
    double width = bounds().width();
    double offset = contentOffset().y;
    if (m_header)
        m_header->setFrame({ 0, -offset, width, m_header->bounds().height() });
    double end = m_header ? m_header->bounds().height() : 0;
    const Color separator = m_separatorColor.value_or(defaultSeparatorColor());
    for (auto& section : m_sections) {
        for (auto& row : section) {
            if (row.cell) {
                row.cell->setFrame({ 0, row.y - offset, width, row.height });
                row.cell->setSeparatorColor(separator);
            }
            end = row.y + row.height;
        }
    }
    if (m_footer)
        m_footer->setFrame({ 0, end - offset, width, m_footer->bounds().height() });
}

void TableView::draw(GraphicsContext& context) const
{
    // The rows' separators are the cells' own (drawn over their backgrounds). Without a footer
    // a plain table keeps drawing empty rows' separators below the last row, inside its bounds.
    if (m_footer)
        return;
    const Color separator = m_separatorColor.value_or(defaultSeparatorColor());
    const double width = bounds().width();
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
    if (!m_dragging && std::abs(dy) < 10)
        return;
    m_dragging = true;
    setDragging(true);
    double maxOffset = std::max(0.0, contentHeight() - bounds().height());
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
    if (dragged || !pointInside(p))
        return;
    if (auto path = indexPathForRowAtPoint({ p.x, p.y + contentOffset().y }))
        tapRowAtIndexPath(*path);
}

void TableView::touchesCancelled()
{
    m_touching = false;
    m_dragging = false;
    setDragging(false);
}

} // namespace ui

#pragma once

// A plain table: one column of rows in sections, from a data source, with a delegate for row
// heights and selection. Cells are made through registered factories (a nib's stand-in) and
// reused by identifier; the table scrolls by dragging and selects the row a tap lands on.
//
// Only the rows in view (and a row's height around it) have cells: the table asks its data
// source for a cell when a row comes into view and takes the cell back for reuse when the row
// leaves it, so a table of ten thousand rows holds about a screenful of cells. Row heights are
// asked once per reload and kept as running sums, so the rows at an offset or under a point are
// found by a binary search.
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class TableView;

struct IndexPath {
    long section { 0 };
    long row { 0 };
    static IndexPath forRow(long row, long section = 0) { return { section, row }; }
    bool operator==(const IndexPath&) const = default;
};

class TableViewCell : public View {
public:
    enum class SelectionStyle { None = 0,
        Blue = 1,
        Gray = 2,
        Default = 3 };

    explicit TableViewCell(std::string reuseIdentifier = {})
        : m_reuseIdentifier(std::move(reuseIdentifier))
    {
    }
    const char* className() const override { return "UITableViewCell"; }

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated);
    SelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(SelectionStyle style) { m_selectionStyle = style; }
    // The standard label and image view, made on first use.
    std::shared_ptr<Label> textLabel();
    std::shared_ptr<ImageView> imageView();
    // Called before a reused cell is handed out again.
    virtual void prepareForReuse() { }
    // The line across the cell's bottom (from 15 points in), in the table's separator colour;
    // the table sets it. The cell draws it over its background, so a coloured cell keeps it.
    OptionalColor separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(OptionalColor);

    void layoutSubviews() override;
    void draw(GraphicsContext&) const override;

    static constexpr double separatorInset = 15;

private:
    std::string m_reuseIdentifier;
    bool m_selected { false };
    SelectionStyle m_selectionStyle { SelectionStyle::Default };
    std::shared_ptr<Label> m_textLabel;
    std::shared_ptr<ImageView> m_imageView;
    OptionalColor m_separatorColor;
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    // numberOfSectionsInTableView:
    virtual long numberOfSectionsInTableView(TableView&) { return 1; }
    // tableView:numberOfRowsInSection:
    virtual long numberOfRowsInSection(TableView&, long section) = 0;
    // tableView:cellForRowAtIndexPath:
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath&) = 0;
};

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    // tableView:heightForRowAtIndexPath: (a negative answer means the table's rowHeight)
    virtual double heightForRowAtIndexPath(TableView&, const IndexPath&) { return -1; }
    // tableView:didSelectRowAtIndexPath:
    virtual void didSelectRowAtIndexPath(TableView&, const IndexPath&) { }
};

class TableView : public ScrollView {
public:
    // The view places its rows or lines at the offset itself.
    Point contentOrigin() const override { return {}; }
    using CellFactory = std::function<std::shared_ptr<TableViewCell>()>;

    explicit TableView(Rect frame = {});
    static std::shared_ptr<TableView> make(Rect frame = {}) { return std::make_shared<TableView>(frame); }
    ~TableView() override;
    const char* className() const override { return "UITableView"; }

    std::shared_ptr<TableViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource) { m_dataSource = std::move(dataSource); }
    std::shared_ptr<TableViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // registerNib:forCellReuseIdentifier: / registerClass:forCellReuseIdentifier:
    void registerCellFactory(std::string identifier, CellFactory factory) { m_factories[std::move(identifier)] = std::move(factory); }
    // A reused cell of that identifier, or a new one from its factory (nothing without one).
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);

    static Color defaultSeparatorColor() { return Color::gray(0.78); }
    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height) { m_rowHeight = height; }
    OptionalColor separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(OptionalColor color);
    std::shared_ptr<View> tableHeaderView() const { return m_header; }
    void setTableHeaderView(std::shared_ptr<View>);
    std::shared_ptr<View> tableFooterView() const { return m_footer; }
    // A footer view (even an empty one) also ends the separators after the last row.
    void setTableFooterView(std::shared_ptr<View>);

    // Asks the data source for the rows again (their number and heights; cells for the rows in
    // view). Without a call, the first layout pass asks.
    void reloadData();
    long numberOfSections() const { return m_sectionStarts.empty() ? 0 : static_cast<long>(m_sectionStarts.size()) - 1; }
    long numberOfRowsInSection(long section) const;
    // The cell of a row in view; nothing for a row out of view.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath&) const;
    // The rows in view and their cells, top to bottom.
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    Rect rectForRowAtIndexPath(const IndexPath&) const;
    std::optional<IndexPath> indexPathForRowAtPoint(Point) const;
    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selected; }
    void selectRowAtIndexPath(const IndexPath&, bool animated);
    void deselectRowAtIndexPath(const IndexPath&, bool animated);
    // What a tap on a row does: selects it and tells the delegate.
    bool tapRowAtIndexPath(const IndexPath&);

    void layoutSubviews() override;
    void draw(GraphicsContext&) const override;
    // Touches on cells come to the table (controls inside cells keep theirs).
    View* hitTest(Point) override;
    bool handlesTouches() const override { return true; }
    void touchesBegan(Point) override;
    void touchesMoved(Point) override;
    void touchesEnded(Point) override;
    void touchesCancelled() override;

    // How far beyond the bounds, above and below, rows get their cells before they come into view.
    static constexpr double preparedMargin = 44;

private:
    void loadRows();
    void layoutRows();
    void enqueueReusableCell(std::shared_ptr<TableViewCell>);
    // Rows are numbered across sections: index 0 is the first section's first row.
    std::optional<long> rowIndex(const IndexPath&) const;
    IndexPath indexPathOfRow(long index) const;
    long rowCount() const { return static_cast<long>(m_rowEdges.size()) - 1; }
    std::pair<long, long> rowsToShow() const;
    double headerHeight() const;
    double contentHeight() const;

    std::weak_ptr<TableViewDataSource> m_dataSource;
    std::weak_ptr<TableViewDelegate> m_delegate;
    std::map<std::string, CellFactory> m_factories;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> m_reusable;
    // The index of each section's first row, then the row count.
    std::vector<long> m_sectionStarts;
    // Running sums of the row heights: row i spans m_rowEdges[i] to m_rowEdges[i + 1] below the
    // header, the last entry is where the rows end.
    std::vector<double> m_rowEdges { 0 };
    // The cells of rows m_firstVisibleRow onward (nothing where the data source gave none).
    long m_firstVisibleRow { 0 };
    std::vector<std::shared_ptr<TableViewCell>> m_visibleCells;
    size_t m_mostCellsShown { 0 };
    double m_rowHeight { 44 };
    OptionalColor m_separatorColor;
    std::shared_ptr<View> m_header;
    std::shared_ptr<View> m_footer;
    std::optional<IndexPath> m_selected;
    bool m_loaded { false };
    size_t m_offsetToken { 0 };
    // Touch tracking.
    Point m_touchStart;
    Point m_offsetAtStart;
    bool m_dragging { false };
    bool m_touching { false };
};

} // namespace ui

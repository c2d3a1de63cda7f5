#pragma once

// A plain table: one column of rows in sections, from a data source, with a delegate for row
// heights and selection. Cells are made through registered factories (a nib's stand-in) and
// reused by identifier; the table scrolls by dragging and selects the row a tap lands on.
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

    // Asks the data source for every row again. Without a call, the first layout pass asks.
    void reloadData();
    long numberOfSections() const { return static_cast<long>(m_sections.size()); }
    long numberOfRowsInSection(long section) const;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath&) const;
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

private:
    struct Row {
        std::shared_ptr<TableViewCell> cell;
        double y { 0 };
        double height { 0 };
    };
    const Row* row(const IndexPath&) const;
    double contentHeight() const;

    std::weak_ptr<TableViewDataSource> m_dataSource;
    std::weak_ptr<TableViewDelegate> m_delegate;
    std::map<std::string, CellFactory> m_factories;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> m_reusable;
    std::vector<std::vector<Row>> m_sections;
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

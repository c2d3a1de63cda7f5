#pragma once

// The side-menu table: an optional logo above a plain table with one 44-point row per side-menu
// row (its "title" and the icon named by its "imagename"), in the configured side-bar colours.
// Choosing a row calls the selection block with the cell, the index path and the whole row
// array, then deselects the row. The layout the phone platform keeps in two nibs is built here
// in code, with the same outlets.
#include "base/Json.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableView.h"

#include <functional>
#include <memory>

class PQMMenuCell : public ui::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "PQMMenuCell";
    // The nib "PQMMenuCell": the cell with its two outlets connected.
    static std::shared_ptr<PQMMenuCell> loadFromNib();
    PQMMenuCell();
    const char* className() const override { return "PQMMenuCell"; }

    std::shared_ptr<ui::Label> lable() const { return m_lable.lock(); }
    void setLable(std::weak_ptr<ui::Label> label) { m_lable = std::move(label); }
    std::shared_ptr<ui::ImageView> icon() const { return m_icon.lock(); }
    // The icon's square, in points.
    static constexpr double iconSide = 22;
    void setIcon(std::weak_ptr<ui::ImageView> icon) { m_icon = std::move(icon); }

    void layoutSubviews() override;

private:
    std::weak_ptr<ui::Label> m_lable;
    std::weak_ptr<ui::ImageView> m_icon;
};

class PQMMenuView : public ui::View, public ui::TableViewDelegate, public ui::TableViewDataSource {
public:
    using SelectionBlock = std::function<void(ui::TableViewCell* cell, const ui::IndexPath&, const base::Json& rows)>;

    // The nib "PQMMenuView", styled from the configuration.
    static std::shared_ptr<PQMMenuView> menuView();
    PQMMenuView();
    ~PQMMenuView() override;
    const char* className() const override { return "PQMMenuView"; }

    // The rows (a JSON array of side-menu rows); setting them does not reload the table.
    const base::Json& items() const { return m_items; }
    void setItems(base::Json items) { m_items = std::move(items); }
    void didSelectRowAtIndexPath(SelectionBlock block) { m_didSelectRowAtIndexPath = std::move(block); }

    std::shared_ptr<ui::ImageView> headerImg() const { return m_headerImg.lock(); }
    void setHeaderImg(std::weak_ptr<ui::ImageView> view) { m_headerImg = std::move(view); }
    std::shared_ptr<ui::TableView> myTableView() const { return m_myTableView.lock(); }
    void setMyTableView(std::weak_ptr<ui::TableView> view) { m_myTableView = std::move(view); }

    // ^ui::TableViewDataSource
    long numberOfRowsInSection(ui::TableView&, long section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    // ^ui::TableViewDelegate
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return 44; }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    void layoutSubviews() override;

    // The logo's place above the table.
    static constexpr double headerHeight = 100;

private:
    SelectionBlock m_didSelectRowAtIndexPath;
    base::Json m_items = base::Json::array();
    std::weak_ptr<ui::ImageView> m_headerImg;
    std::weak_ptr<ui::TableView> m_myTableView;
    size_t m_statusBarToken { 0 };
};

#include "chrome/PQMMenuView.h"

#include "config/HexColor.h"
#include "config/KXConfig.h"
#include "base/Log.h"
#include "ui/Application.h"
#include "ui/Image.h"

#include <cstdio>

namespace {

// A row's text under a key; anything but a string (absent, null, another type) reads as none.
std::string rowText(const base::Json& row, const char* key)
{
    return base::json::stringOr(base::json::member(row, key));
}

std::string describe(const ui::View& view)
{
    char text[96];
    std::snprintf(text, sizeof text, "<%s: %p>", view.className(), static_cast<const void*>(&view));
    return text;
}

} // namespace

PQMMenuCell::PQMMenuCell()
    : ui::TableViewCell(reuseIdentifier)
{
}

std::shared_ptr<PQMMenuCell> PQMMenuCell::loadFromNib()
{
    auto cell = std::make_shared<PQMMenuCell>();
    auto icon = std::make_shared<ui::ImageView>();
    icon->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
    auto label = std::make_shared<ui::Label>();
    cell->addSubview(icon);
    cell->addSubview(label);
    cell->setIcon(icon);
    cell->setLable(label);
    return cell;
}

void PQMMenuCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const ui::Rect b = bounds();
    if (auto icon = m_icon.lock())
        icon->setFrame({ 16, b.midY() - 11, iconSide, iconSide });
    if (auto label = m_lable.lock())
        label->setFrame({ 50, 0, std::max(0.0, b.width() - 60), b.height() });
}

PQMMenuView::PQMMenuView() = default;

PQMMenuView::~PQMMenuView()
{
    if (m_statusBarToken)
        ui::Application::shared().removeStatusBarObserver(m_statusBarToken);
}

std::shared_ptr<PQMMenuView> PQMMenuView::menuView()
{
    // The nib: the menu view with its logo image view and its table, the table's delegate
    // and data source connected to the menu view.
    auto menu = std::make_shared<PQMMenuView>();
    auto header = std::make_shared<ui::ImageView>();
    header->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
    auto table = ui::TableView::make();
    menu->addSubview(header);
    menu->addSubview(table);
    menu->setHeaderImg(header);
    menu->setMyTableView(table);
    table->setDelegate(menu);
    table->setDataSource(menu);
    // The logo and the rows keep clear of the status-bar strip, which may come, go or change.
    std::weak_ptr<PQMMenuView> weakMenu = menu;
    menu->m_statusBarToken = ui::Application::shared().addStatusBarObserver([weakMenu] {
        if (auto menu = weakMenu.lock())
            menu->setNeedsLayout();
    });
    const std::shared_ptr<ui::View> topLevelObjects[] = { menu };

    auto& config = KXConfig::sharedInstance();
    // Log and colour the nib's top-level views.
    for (const auto& object : topLevelObjects) {
        base::log("subview " + describe(*object));
        object->setBackgroundColor(HexColor(config.sideBarBackgroundColor()));
    }
    // Logo, when configured.
    if (config.supportSideBarLogo())
        header->setImage(ui::Image::imageNamed("AppIcon60x60@3x.png"));
    // The table's cells and its empty footer.
    table->registerCellFactory(PQMMenuCell::reuseIdentifier, [] { return PQMMenuCell::loadFromNib(); });
    auto footer = std::make_shared<ui::View>();
    table->setTableFooterView(footer);
    table->setSeparatorColor(ui::Color::lightGray());
    table->setBackgroundColor(HexColor(config.sideBarBackgroundColor()));
    footer->setBackgroundColor(HexColor(config.sideBarBackgroundColor()));
    return menu;
}

void PQMMenuView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const ui::Rect b = bounds();
    // The panel starts at the top of the window, under the status-bar strip that is drawn over
    // it: a taller strip than the usual 20 points moves the logo and the rows down by the
    // difference, so none of them is cut off.
    const double below = std::max(0.0, ui::Application::shared().statusBarFrameHeight() - 20);
    if (auto header = m_headerImg.lock())
        header->setFrame({ b.midX() - 30, 30 + below, 60, 60 });
    if (auto table = m_myTableView.lock())
        table->setFrame({ 0, headerHeight + below, b.width(), std::max(0.0, b.height() - headerHeight - below) });
}

long PQMMenuView::numberOfRowsInSection(ui::TableView&, long)
{
    return m_items.is_array() ? static_cast<long>(m_items.size()) : 0;
}

std::shared_ptr<ui::TableViewCell> PQMMenuView::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path)
{
    // A reused cell, or a new one from the nib.
    auto cell = std::dynamic_pointer_cast<PQMMenuCell>(table.dequeueReusableCellWithIdentifier(PQMMenuCell::reuseIdentifier));
    if (!cell)
        cell = PQMMenuCell::loadFromNib();
    const base::Json row = m_items.is_array() && path.row >= 0 && path.row < static_cast<long>(m_items.size()) ? m_items[static_cast<size_t>(path.row)] : base::Json();
    auto& config = KXConfig::sharedInstance();
    const ui::Color textAndIcon = HexColor(config.sideBarTextAndIconColor());
    // Title.
    if (auto label = cell->lable()) {
        label->setText(rowText(row, "title"));
        label->setTextColor(textAndIcon);
        label->setFont(ui::Font::systemFont(14));
    }
    // Icon. A missing name, or one that names no bundle image, shows no icon.
    if (auto icon = cell->icon()) {
        const std::string name = rowText(row, "imagename");
        // Decoded at the size the cell draws it.
        auto image = name.empty() ? nullptr : ui::Image::imageNamed("AssetsBundle.bundle/" + name, { PQMMenuCell::iconSide, PQMMenuCell::iconSide });
        icon->setImage(image ? image->imageWithRenderingMode(ui::Image::RenderingMode::AlwaysTemplate) : nullptr);
        icon->setTintColor(textAndIcon);
    }
    // Background.
    cell->setBackgroundColor(HexColor(config.sideBarBackgroundColor()));
    return cell;
}

void PQMMenuView::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path)
{
    // Hand the row to the page.
    if (m_didSelectRowAtIndexPath) {
        auto cell = table.cellForRowAtIndexPath(path);
        m_didSelectRowAtIndexPath(cell.get(), path, m_items);
    }
    if (auto myTable = m_myTableView.lock())
        myTable->deselectRowAtIndexPath(path, true);
}

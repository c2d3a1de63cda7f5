/*
 * Builds bar items that each carry one kind of content (an image, a title, a system item or a
 * custom view) plus a target and an action name, and gives each one a drawing view. A bar gets
 * that view from barView, which makes it once and keeps it; the view points back at the item
 * through a raw pointer that the item's destructor clears. Setters go through changed(), which
 * redraws the view and asks the bar to lay out again. The view takes its colour from the item or
 * the nearest tinted view above it, and sends the item's action when a touch ends inside it.
 * NavigationItem setters only tell their observer.
 */
#include "ui/BarButtonItem.h"

#include "ui/GraphicsContext.h"
#include "ui/Image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

std::shared_ptr<BarButtonItem> BarButtonItem::makeWithImage(std::shared_ptr<Image> image, Style style, std::weak_ptr<Object> target, std::string action)
{
    auto item = std::make_shared<BarButtonItem>();
    item->m_image = std::move(image);
    item->m_style = style;
    item->m_action = { std::move(target), std::move(action) };
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::makeWithTitle(std::string title, Style style, std::weak_ptr<Object> target, std::string action)
{
    auto item = std::make_shared<BarButtonItem>();
    item->m_title = std::move(title);
    item->m_style = style;
    item->m_action = { std::move(target), std::move(action) };
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::makeWithSystemItem(SystemItem systemItem, std::weak_ptr<Object> target, std::string action)
{
    auto item = std::make_shared<BarButtonItem>();
    item->m_hasSystemItem = true;
    item->m_systemItem = systemItem;
    item->m_action = { std::move(target), std::move(action) };
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::makeWithCustomView(std::shared_ptr<View> view)
{
    auto item = std::make_shared<BarButtonItem>();
    item->m_customView = std::move(view);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::flexibleSpace(std::weak_ptr<Object> target, std::string action)
{
    return makeWithSystemItem(SystemItem::FlexibleSpace, std::move(target), std::move(action));
}

// Before barView has made the view there is nothing to update, so a change then only stores the
// value. A custom view is not redrawn here.
void BarButtonItem::changed()
{
    if (!m_itemView)
        return;
    m_itemView->setNeedsDisplay();
    // The item's width follows its image and title: the bar lays its items out again.
    if (auto bar = m_itemView->superview())
        bar->setNeedsLayout();
}

void BarButtonItem::setImage(std::shared_ptr<Image> image)
{
    m_image = std::move(image);
    changed();
}

void BarButtonItem::setTitle(std::string title)
{
    m_title = std::move(title);
    changed();
}

void BarButtonItem::setTintColor(OptionalColor color)
{
    m_tintColor = color;
    changed();
}

void BarButtonItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    changed();
}

// A disabled item returns false without reaching the target. Otherwise the result is whatever
// TargetAction::send reports.
bool BarButtonItem::sendAction()
{
    if (!m_enabled)
        return false;
    return m_action.send(this);
}

// A custom view wins over every other kind. Each call after the first returns the same view, so
// the bar and the item keep sharing one highlight state.
std::shared_ptr<View> BarButtonItem::barView()
{
    if (m_customView)
        return m_customView;
    if (isFlexibleSpace() || isFixedSpace())
        return nullptr;
    if (!m_itemView)
        m_itemView = std::make_shared<BarButtonItemView>(*this);
    return m_itemView;
}

BarButtonItem::~BarButtonItem()
{
    // A bar may still hold the view for a moment; it must not reach a gone item.
    if (m_itemView)
        m_itemView->detach();
}

// A positive explicit width wins for every kind, even a flexible space. A fixed space only gets
// this far when its width is not positive, and returns that width. An image counts as at least 22
// wide plus 16 padding, so a 10-wide image gives 38, the same as a plain system item.
double BarButtonItem::intrinsicWidth() const
{
    if (m_width > 0)
        return m_width;
    if (m_customView)
        return m_customView->bounds().width();
    if (isFlexibleSpace())
        return 0;
    if (isFixedSpace())
        return m_width;
    if (m_image)
        return std::max(m_image->size().width, 22.0) + 16;
    if (m_hasSystemItem)
        return 38;
    return TextMeasurer::measureText(m_title, Font::systemFont(17)).width + 16;
}

// The item's view.

static Color itemColor(const BarButtonItem& item, const View& view)
{
    // The item's own tint comes first, then the first view up the superview chain that has one,
    // then the default blue. A disabled item draws at 0.35 of that alpha.
    OptionalColor tint = item.tintColor();
    for (const View* v = &view; !tint && v; v = v->superview().get())
        tint = v->tintColor();
    Color color = tint.value_or(Color { 0, 122 / 255.0, 1, 1 });
    if (!item.isEnabled())
        color.alpha *= 0.35;
    return color;
}

static void drawRefreshGlyph(GraphicsContext& context, Rect box, const Color& color)
{
    // An open circle with an arrow head at its end.
    Point c = box.center();
    // The radius is 0.3 of the box's smaller side. The arc leaves a gap of 0.7 radians just after
    // the top.
    double r = std::min(box.width(), box.height()) * 0.3;
    Path arc;
    arc.addArc(c, r, -std::numbers::pi / 2 + 0.5, -std::numbers::pi / 2 + 2 * std::numbers::pi - 0.2, true);
    context.strokePath(arc, color, 1.8);
    // -π/2 + 2π − 0.2 points the same way as −π/2 − 0.2, so the arrow head sits exactly on the
    // arc's end. The triangle points along +x.
    double end = -std::numbers::pi / 2 - 0.2;
    Point tip { c.x + r * std::cos(end), c.y + r * std::sin(end) };
    Path head;
    head.moveTo({ tip.x - 4, tip.y - 4 });
    head.lineTo({ tip.x + 3, tip.y });
    head.lineTo({ tip.x - 4, tip.y + 4 });
    head.close();
    context.fillPath(head, color);
}

void BarButtonItemView::draw(GraphicsContext& context) const
{
    // A detached view, whose item is gone, draws nothing.
    if (!m_item)
        return;
    Color color = itemColor(*m_item, *this);
    // Pressing scales alpha by a further 0.4, on top of the 0.35 for a disabled item.
    if (m_highlighted)
        color.alpha *= 0.4;
    Rect b = bounds();
    if (auto image = m_item->image()) {
        Size s = image->size();
        // The scale never exceeds 1, so the image only shrinks to leave 2 points on each side. For
        // example, a 30×30 image in a 24×44 box takes min(1, 20/30, 40/30) ≈ 0.67 and draws 20×20
        // centred. Taking max with 1 keeps an empty image from dividing by zero.
        double scale = std::min({ 1.0, (b.width() - 4) / std::max(s.width, 1.0), (b.height() - 4) / std::max(s.height, 1.0) });
        Size d { s.width * scale, s.height * scale };
        // Bar items draw their image as a template in the tint colour.
        context.drawImage(*image, { b.midX() - d.width / 2, b.midY() - d.height / 2, d.width, d.height }, color);
    } else if (m_item->isSystemItem() && m_item->systemItem() == BarButtonItem::SystemItem::Refresh) {
        drawRefreshGlyph(context, b, color);
    } else if (!m_item->title().empty()) {
        context.drawText(m_item->title(), b, Font::systemFont(17), color, TextAlignment::Center);
    }
}

void BarButtonItemView::touchesBegan(Point)
{
    // Only an attached, enabled item highlights, and touchesEnded fires only from a highlighted
    // start.
    m_highlighted = m_item && m_item->isEnabled();
    setNeedsDisplay();
}

void BarButtonItemView::touchesEnded(Point p)
{
    // The highlight is cleared and redrawn before the action runs, so the action sees the item
    // unpressed.
    bool fire = m_highlighted && pointInside(p);
    m_highlighted = false;
    setNeedsDisplay();
    if (fire && m_item) {
        // The item may go away in its own action.
        auto keep = m_item->weakFromThis<BarButtonItem>().lock();
        m_item->sendAction();
    }
}

void BarButtonItemView::touchesCancelled()
{
    m_highlighted = false;
    setNeedsDisplay();
}

void NavigationItem::setTitle(std::string title)
{
    m_title = std::move(title);
    changed();
}

// The animated flag has no effect on the result; the list is swapped and the observer told.
void NavigationItem::setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool)
{
    m_left = std::move(items);
    changed();
}

void NavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool)
{
    m_right = std::move(items);
    changed();
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item)
{
    // A null item empties the list; any other item becomes its only entry.
    setLeftBarButtonItems(item ? std::vector { item } : std::vector<std::shared_ptr<BarButtonItem>> {});
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item)
{
    setRightBarButtonItems(item ? std::vector { item } : std::vector<std::shared_ptr<BarButtonItem>> {});
}

} // namespace ui

#pragma once

// Items of navigation bars and tool bars: an image or a title, a system item (refresh), a
// custom view, or a flexible space; a target and a named action; enabled or not. A bar shows
// each item through a view it makes for it (or the item's custom view).
#include "ui/Runtime.h"
#include "ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

class Image;
class BarButtonItemView;

class BarButtonItem : public Object {
public:
    enum class Style { Plain = 0,
        Bordered = 1,
        Done = 2 };
    enum class SystemItem { Done = 0,
        Cancel = 1,
        Edit = 2,
        Save = 3,
        Add = 4,
        FlexibleSpace = 5,
        FixedSpace = 6,
        Compose = 7,
        Reply = 8,
        Action = 9,
        Organize = 10,
        Bookmarks = 11,
        Search = 12,
        Refresh = 13,
        Stop = 14,
        Camera = 15,
        Trash = 16,
        Play = 17,
        Pause = 18,
        Rewind = 19,
        FastForward = 20 };

    BarButtonItem() = default;
    ~BarButtonItem() override;
    // initWithImage:style:target:action:
    static std::shared_ptr<BarButtonItem> makeWithImage(std::shared_ptr<Image>, Style, std::weak_ptr<Object> target, std::string action);
    // initWithTitle:style:target:action:
    static std::shared_ptr<BarButtonItem> makeWithTitle(std::string title, Style, std::weak_ptr<Object> target, std::string action);
    // initWithBarButtonSystemItem:target:action:
    static std::shared_ptr<BarButtonItem> makeWithSystemItem(SystemItem, std::weak_ptr<Object> target, std::string action);
    // initWithCustomView:
    static std::shared_ptr<BarButtonItem> makeWithCustomView(std::shared_ptr<View>);
    static std::shared_ptr<BarButtonItem> flexibleSpace(std::weak_ptr<Object> target = {}, std::string action = {});

    std::shared_ptr<Image> image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image);
    const std::string& title() const { return m_title; }
    void setTitle(std::string title);
    Style style() const { return m_style; }
    bool isSystemItem() const { return m_hasSystemItem; }
    SystemItem systemItem() const { return m_systemItem; }
    bool isFlexibleSpace() const { return m_hasSystemItem && m_systemItem == SystemItem::FlexibleSpace; }
    bool isFixedSpace() const { return m_hasSystemItem && m_systemItem == SystemItem::FixedSpace; }
    std::shared_ptr<View> customView() const { return m_customView; }
    void setCustomView(std::shared_ptr<View> view) { m_customView = std::move(view); }
    double width() const { return m_width; }
    void setWidth(double width) { m_width = width; }
    OptionalColor tintColor() const { return m_tintColor; }
    void setTintColor(OptionalColor color);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool);

    std::shared_ptr<Object> target() const { return m_action.target.lock(); }
    void setTarget(std::weak_ptr<Object> target) { m_action.target = std::move(target); }
    const std::string& action() const { return m_action.selector; }
    void setAction(std::string selector) { m_action.selector = std::move(selector); }

    // What a tap on the item does: when enabled, sends the action to the target with the item
    // as sender. Returns whether an action was sent.
    bool sendAction();

    // The view a bar shows for this item: the custom view, or a view the item makes on first
    // use (nothing for spaces).
    std::shared_ptr<View> barView();
    // The width the item takes in a bar (0 for a flexible space).
    double intrinsicWidth() const;

private:
    void changed();

    std::shared_ptr<Image> m_image;
    std::string m_title;
    Style m_style { Style::Plain };
    bool m_hasSystemItem { false };
    SystemItem m_systemItem { SystemItem::Done };
    std::shared_ptr<View> m_customView;
    std::shared_ptr<BarButtonItemView> m_itemView;
    double m_width { 0 };
    OptionalColor m_tintColor;
    int m_tag { 0 };
    bool m_enabled { true };
    TargetAction m_action;
};

// The view a bar makes for an item without a custom view: draws the item's image (tinted with
// the bar's tint colour), its title or its system glyph, and sends its action when tapped.
class BarButtonItemView : public View {
public:
    explicit BarButtonItemView(BarButtonItem& item)
        : m_item(&item)
    {
    }
    const char* className() const override { return "UIBarButtonItemView"; }

    void draw(GraphicsContext&) const override;
    bool handlesTouches() const override { return true; }
    void touchesBegan(Point) override;
    void touchesEnded(Point) override;
    void touchesCancelled() override;
    bool isHighlighted() const { return m_highlighted; }
    void detach() { m_item = nullptr; }

private:
    BarButtonItem* m_item;
    bool m_highlighted { false };
};

// What a navigation bar shows for a controller: its title and its left and right items.
class NavigationItem : public Object {
public:
    const std::string& title() const { return m_title; }
    void setTitle(std::string title);
    const std::vector<std::shared_ptr<BarButtonItem>>& leftBarButtonItems() const { return m_left; }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>>, bool animated = false);
    const std::vector<std::shared_ptr<BarButtonItem>>& rightBarButtonItems() const { return m_right; }
    void setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>>, bool animated = false);
    std::shared_ptr<BarButtonItem> leftBarButtonItem() const { return m_left.empty() ? nullptr : m_left.front(); }
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item);
    std::shared_ptr<BarButtonItem> rightBarButtonItem() const { return m_right.empty() ? nullptr : m_right.front(); }
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item);
    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool value) { m_hidesBackButton = value; }

    // Called on every change (the navigation bar that shows the item relays itself out).
    void setChangeObserver(std::function<void()> observer) { m_observer = std::move(observer); }

private:
    void changed()
    {
        if (m_observer)
            m_observer();
    }

    std::string m_title;
    std::vector<std::shared_ptr<BarButtonItem>> m_left;
    std::vector<std::shared_ptr<BarButtonItem>> m_right;
    bool m_hidesBackButton { false };
    std::function<void()> m_observer;
};

} // namespace ui

#pragma once

// A stack of view controllers under a navigation bar. The top controller's view fills the area
// below the bar (the whole view below the status bar when the bar is hidden).
#include "ui/BarButtonItem.h"
#include "ui/NavigationBackButton.h"
#include "ui/Toolbar.h"
#include "ui/ViewController.h"

#include <functional>
#include <optional>
#include <vector>

namespace ui {

// The bar across the top: bar style, bar tint, tint (item colour), title text colour and
// translucency; shows the top controller's navigation item (title in the middle, left items
// from the left edge, right items from the right edge). Below the root, a controller whose item
// has no left items and does not hide the back button gets the back item: an arrow with the
// previous page's title, whose tap pops.
class NavigationBar : public View {
public:
    const char* className() const override { return "UINavigationBar"; }

    using Style = BarStyle;
    BarStyle barStyle() const { return m_barStyle; }
    void setBarStyle(BarStyle style)
    {
        m_barStyle = style;
        lookChanged();
    }
    OptionalColor barTintColor() const { return m_barTintColor; }
    void setBarTintColor(OptionalColor color)
    {
        m_barTintColor = color;
        lookChanged();
    }
    // The title text attributes' foreground colour.
    OptionalColor titleColor() const { return m_titleColor; }
    void setTitleColor(OptionalColor color)
    {
        m_titleColor = color;
        setNeedsDisplay();
    }
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool value)
    {
        m_translucent = value;
        lookChanged();
    }
    const std::string& title() const { return m_title; }
    void setTitle(std::string title)
    {
        m_title = std::move(title);
        setNeedsDisplay();
    }

    // The item shown now (the top controller's).
    std::shared_ptr<NavigationItem> topItem() const { return m_item; }
    void setItem(std::shared_ptr<NavigationItem>);
    // The title of the page the back item returns to; nothing at the root.
    void setBackTitle(std::optional<std::string>);
    void setBackAction(std::function<void()>);
    // The back item's view, shown or not (tests and the window's key handling).
    std::shared_ptr<NavigationBackButton> backButton() const { return m_backButton; }
    bool showsBackButton() const;

    static constexpr double height = 44;
    static constexpr double margin = 8;

    void layoutSubviews() override;
    void draw(GraphicsContext&) const override;
    bool handlesTouches() const override { return true; }

    // The bar's background reaching up under the status-bar strip, as a view of its own that
    // the navigation controller lays out above the bar: a strip without a colour of its own then
    // shows the bar's colour, and its clock reads against it.
    std::shared_ptr<View> statusBarBackdrop();

private:
    void itemChanged();
    void lookChanged();

    BarStyle m_barStyle { BarStyle::Default };
    OptionalColor m_barTintColor;
    OptionalColor m_titleColor;
    bool m_translucent { true };
    std::string m_title;
    std::shared_ptr<NavigationItem> m_item;
    std::vector<std::shared_ptr<View>> m_itemViews;
    std::optional<std::string> m_backTitle;
    std::shared_ptr<NavigationBackButton> m_backButton;
    std::shared_ptr<View> m_statusBarBackdrop;
};

class NavigationController : public ViewController {
public:
    explicit NavigationController(std::shared_ptr<ViewController> root);
    static std::shared_ptr<NavigationController> make(std::shared_ptr<ViewController> root) { return std::make_shared<NavigationController>(std::move(root)); }

    std::shared_ptr<NavigationBar> navigationBar() const { return m_navigationBar; }
    bool isNavigationBarHidden() const { return m_navigationBar->isHidden(); }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return m_stack; }
    std::shared_ptr<ViewController> topViewController() const { return m_stack.empty() ? nullptr : m_stack.back(); }
    std::shared_ptr<ViewController> visibleViewController() const;

    // Animated, the new view slides in from the right over 0.3 s.
    // The top controller's view lies below the status-bar strip and the bar when shown; with the
    // bar hidden, a view whose scroll view lets its content run under the status bar (inset
    // adjustment never, layout extended to the top edge) starts at the window's top.
    void pushViewController(std::shared_ptr<ViewController>, bool animated);
    // The back swipe from the left edge that pops the top controller: the desktop has no such
    // swipe, the switch is kept for those who ask.
    bool isInteractivePopGestureEnabled() const { return m_interactivePopGestureEnabled; }
    void setInteractivePopGestureEnabled(bool value) { m_interactivePopGestureEnabled = value; }
    std::shared_ptr<ViewController> popViewController(bool animated);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    // Back (Alt+Left) pops a pushed page, as its back item does.
    bool keyDown(View::Key) override;
    // The top controller appears and disappears with the navigation controller.
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

    // Class-load hook: replaces the implementation behind viewWillAppear and returns the one it
    // had, which the replacement calls to reach the platform's own behaviour.
    using ViewWillAppearImplementation = std::function<void(NavigationController&, bool animated)>;
    static ViewWillAppearImplementation exchangeViewWillAppear(ViewWillAppearImplementation);

    void titleDidChange(ViewController&);
    // Lays the bar and the top controller's view out in the current bounds.
    void layout();

protected:
    std::vector<ViewController*> transitionChildren() override;

private:
    void platformViewWillAppear(bool animated);
    // Shows the top controller's item and the back item to the one below it.
    void showTopItem();
    static bool runsUnderStatusBar(ViewController&);

    std::shared_ptr<NavigationBar> m_navigationBar;
    std::vector<std::shared_ptr<ViewController>> m_stack;
    bool m_interactivePopGestureEnabled { true };
};

} // namespace ui

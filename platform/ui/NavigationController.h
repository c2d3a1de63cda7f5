#pragma once

// A stack of view controllers under a navigation bar. The top controller's view fills the area
// below the bar (the whole view when the bar is hidden).
#include "ui/ViewController.h"

#include <vector>

namespace ui {

class NavigationBar : public View {
public:
    const char* className() const override { return "UINavigationBar"; }

    enum class Style { Default = 0, Black = 1 };
    Style barStyle() const { return m_barStyle; }
    void setBarStyle(Style style) { m_barStyle = style; setNeedsDisplay(); }
    OptionalColor barTintColor() const { return m_barTintColor; }
    void setBarTintColor(OptionalColor color) { m_barTintColor = color; setNeedsDisplay(); }
    OptionalColor tintColor() const { return m_tintColor; }
    void setTintColor(OptionalColor color) { m_tintColor = color; setNeedsDisplay(); }
    OptionalColor titleColor() const { return m_titleColor; }
    void setTitleColor(OptionalColor color) { m_titleColor = color; setNeedsDisplay(); }
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool value) { m_translucent = value; setNeedsDisplay(); }
    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); setNeedsDisplay(); }

    static constexpr double height = 44;

private:
    Style m_barStyle { Style::Default };
    OptionalColor m_barTintColor;
    OptionalColor m_tintColor;
    OptionalColor m_titleColor;
    bool m_translucent { true };
    std::string m_title;
};

class NavigationController : public ViewController {
public:
    explicit NavigationController(std::shared_ptr<ViewController> root);
    static std::shared_ptr<NavigationController> make(std::shared_ptr<ViewController> root) { return std::make_shared<NavigationController>(std::move(root)); }

    std::shared_ptr<NavigationBar> navigationBar() const { return m_navigationBar; }
    bool isNavigationBarHidden() const { return m_navigationBar->isHidden(); }
    void setNavigationBarHidden(bool hidden);

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return m_stack; }
    std::shared_ptr<ViewController> topViewController() const { return m_stack.empty() ? nullptr : m_stack.back(); }

    void pushViewController(std::shared_ptr<ViewController>, bool animated);
    std::shared_ptr<ViewController> popViewController(bool animated);

    void loadView() override;
    void viewWillAppear(bool animated) override;

    void titleDidChange(ViewController&);
    // Lays the bar and the top controller's view out in the current bounds.
    void layout();

private:
    std::shared_ptr<NavigationBar> m_navigationBar;
    std::vector<std::shared_ptr<ViewController>> m_stack;
};

} // namespace ui

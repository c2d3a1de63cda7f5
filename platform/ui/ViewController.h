#pragma once

// A controller of one view, with the platform's life cycle: the view is made on first use
// (loadView, then viewDidLoad), appearance callbacks come around showing it, and size
// transitions come with a coordinator.
#include "ui/View.h"

#include <functional>
#include <string>

namespace ui {

class NavigationController;

class TransitionCoordinator {
public:
    virtual ~TransitionCoordinator() = default;
    virtual AffineTransform targetTransform() const = 0;
    virtual void animateAlongsideTransition(std::function<void()> animation, std::function<void()> completion) = 0;
};

class ViewController : public Object {
public:
    ViewController();
    ~ViewController() override;

    std::shared_ptr<View> view();
    bool isViewLoaded() const { return static_cast<bool>(m_view); }

    const std::string& title() const { return m_title; }
    void setTitle(std::string);

    NavigationController* navigationController() const;
    ViewController* parentViewController() const { return m_parent; }

    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void viewWillAppear(bool animated) { }
    virtual void viewDidAppear(bool animated) { }
    virtual void viewWillLayoutSubviews() { }
    virtual void viewWillTransitionToSize(Size, TransitionCoordinator&) { }
    virtual void didReceiveMemoryWarning() { }
    virtual void setNeedsStatusBarAppearanceUpdate() { }

    // Edges for extended layout (all = 15, none = 0).
    unsigned edgesForExtendedLayout() const { return m_edgesForExtendedLayout; }
    void setEdgesForExtendedLayout(unsigned edges) { m_edgesForExtendedLayout = edges; }

    // Appearance, as the containers and the window drive it.
    void beginAppearance(bool animated);
    void endAppearance();

    void setParent(ViewController* parent) { m_parent = parent; }

protected:
    std::shared_ptr<View> m_view;

private:
    std::string m_title;
    ViewController* m_parent { nullptr };
    unsigned m_edgesForExtendedLayout { 15 };
};

} // namespace ui

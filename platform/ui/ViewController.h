#pragma once

// A controller of one view, with the platform's life cycle: the view is made on first use
// (loadView, then viewDidLoad), appearance callbacks come around showing it, layout callbacks
// come with each layout pass of its view, and size transitions come with a coordinator.
// A controller can present another modally, over the whole window.
#include "ui/View.h"

#include <functional>
#include <string>
#include <vector>

namespace ui {

class NavigationController;
class NavigationItem;

class TransitionCoordinator {
public:
    virtual ~TransitionCoordinator() = default;
    // The transform that turns the old interface into the new one: a quarter turn when the
    // orientation flips, the identity otherwise.
    virtual AffineTransform targetTransform() const = 0;
    virtual double transitionDuration() const { return 0; }
    // `animation` runs inside the transition's animation; `completion` when it has ended.
    virtual void animateAlongsideTransition(std::function<void()> animation, std::function<void()> completion) = 0;
};

// The coordinator the window gives during a size transition: it collects the blocks, then
// runs the animations inside one animation block and the completions after it.
class SizeTransitionCoordinator final : public TransitionCoordinator {
public:
    SizeTransitionCoordinator(AffineTransform target, double duration)
        : m_target(target)
        , m_duration(duration)
    {
    }

    AffineTransform targetTransform() const override { return m_target; }
    double transitionDuration() const override { return m_duration; }
    void animateAlongsideTransition(std::function<void()> animation, std::function<void()> completion) override;

    // Runs the collected animation blocks inside an animation of the transition's duration,
    // then the completion blocks (and `done`) when it ends. With a zero duration everything
    // runs at once.
    void run(std::function<void()> done = {});

private:
    AffineTransform m_target;
    double m_duration;
    std::vector<std::function<void()>> m_animations;
    std::vector<std::function<void()>> m_completions;
};

class ViewController : public Object {
public:
    ViewController();
    ~ViewController() override;

    std::shared_ptr<View> view();
    bool isViewLoaded() const { return static_cast<bool>(m_view); }

    const std::string& title() const { return m_title; }
    void setTitle(std::string);
    // The item that a navigation bar shows while this controller is on top (made on first use).
    std::shared_ptr<NavigationItem> navigationItem();

    NavigationController* navigationController() const;
    ViewController* parentViewController() const { return m_parent; }

    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void viewWillAppear(bool animated) { }
    virtual void viewDidAppear(bool animated) { }
    virtual void viewWillDisappear(bool animated) { }
    virtual void viewDidDisappear(bool animated) { }
    // Called at the start of each layout pass of the controller's view.
    virtual void viewWillLayoutSubviews() { }
    virtual void viewDidLayoutSubviews() { }
    // The base passes the transition on to the controllers this one contains.
    virtual void viewWillTransitionToSize(Size, TransitionCoordinator&);
    virtual void didReceiveMemoryWarning() { }
    virtual void setNeedsStatusBarAppearanceUpdate() { }
    // A key the views of the controller's view left unused (the window offers it to the
    // controller after its view). True when the controller used it.
    virtual bool keyDown(View::Key) { return false; }

    // Edges for extended layout (all = 15, none = 0).
    unsigned edgesForExtendedLayout() const { return m_edgesForExtendedLayout; }
    void setEdgesForExtendedLayout(unsigned edges) { m_edgesForExtendedLayout = edges; }

    // Modal presentation over the whole window. The presented controller's view is added to
    // the window above everything but the progress overlay; animated, it fades in over 0.3 s
    // and the completion runs after that, else at once. A controller that is already
    // presenting refuses a second one (logged; the completion does not run).
    void presentViewController(std::shared_ptr<ViewController>, bool animated, std::function<void()> completion = {});
    // Dismisses what this controller presents, or, when it presents nothing, this controller
    // from its presenter. The completion runs when the view is gone.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return m_presented; }
    ViewController* presentingViewController() const { return m_presenting; }

    // Appearance, as the containers and the window drive it.
    void beginAppearance(bool animated);
    void endAppearance();

    void setParent(ViewController* parent) { m_parent = parent; }

protected:
    // Children that get size transitions forwarded (the navigation stack's top, ...).
    virtual std::vector<ViewController*> transitionChildren() { return {}; }

    std::shared_ptr<View> m_view;

private:
    std::string m_title;
    std::shared_ptr<NavigationItem> m_navigationItem;
    ViewController* m_parent { nullptr };
    unsigned m_edgesForExtendedLayout { 15 };
    std::shared_ptr<ViewController> m_presented;
    ViewController* m_presenting { nullptr };
};

} // namespace ui

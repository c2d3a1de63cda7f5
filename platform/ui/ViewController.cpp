/*
 * Implements the coordinator that gathers blocks for a size transition, and the controller's view
 * loading, navigation lookup and modal presentation. view() builds the view on first call through
 * loadView, falls back to an empty view, binds it to the controller and calls viewDidLoad once.
 * Presentation links two controllers through m_presented, which owns the presented controller, and
 * m_presenting, a raw back pointer. Dismissal unlinks both at once, before any fade, but the view
 * leaves the window only when the fade's completion runs.
 */
#include "ui/ViewController.h"

#include "base/Log.h"
#include "ui/Application.h"
#include "ui/BarButtonItem.h"
#include "ui/Device.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace ui {

void SizeTransitionCoordinator::animateAlongsideTransition(std::function<void()> animation, std::function<void()> completion)
{
    if (animation)
        m_animations.push_back(std::move(animation));
    if (completion)
        m_completions.push_back(std::move(completion));
}

void SizeTransitionCoordinator::run(std::function<void()> done)
{
    // Moving out and then clearing leaves both lists empty, so blocks that an animation or
    // completion adds while this runs go to a later run and are not run by this one.
    auto animations = std::move(m_animations);
    auto completions = std::move(m_completions);
    m_animations.clear();
    m_completions.clear();
    // The finished flag is ignored: the completions and `done` run whether the animation ended or
    // was replaced.
    auto finish = [completions = std::move(completions), done = std::move(done)](bool) {
        for (auto& completion : completions)
            completion();
        if (done)
            done();
    };
    // A zero or negative duration runs the blocks outside any animation block, so their changes
    // apply at once.
    if (m_duration <= 0) {
        for (auto& animation : animations)
            animation();
        finish(true);
        return;
    }
    View::animateWithDuration(
        m_duration, 0, AnimationOptionCurveEaseInOut, [&] {
            for (auto& animation : animations)
                animation();
        },
        finish);
}

ViewController::ViewController() = default;

ViewController::~ViewController()
{
    // The back pointer is cleared only if the view still names this controller, since another
    // controller may have taken the view since.
    if (m_view && m_view->viewController() == this)
        m_view->setViewController(nullptr);
}

std::shared_ptr<View> ViewController::view()
{
    if (!m_view) {
        loadView();
        // A loadView override that sets no view gets a view with an empty frame.
        if (!m_view)
            m_view = View::make();
        // The binding is made before viewDidLoad, so the hook can already see its controller from
        // the view.
        m_view->setViewController(this);
        viewDidLoad();
    }
    return m_view;
}

void ViewController::loadView()
{
    m_view = View::make(Screen::mainBounds());
}

void ViewController::setTitle(std::string title)
{
    m_title = std::move(title);
    // navigationItem() makes the item on first use, so setting a title always creates it.
    navigationItem()->setTitle(m_title);
    if (auto* navigation = navigationController())
        navigation->titleDidChange(*this);
}

std::shared_ptr<NavigationItem> ViewController::navigationItem()
{
    if (!m_navigationItem) {
        m_navigationItem = std::make_shared<NavigationItem>();
        m_navigationItem->setTitle(m_title);
    }
    return m_navigationItem;
}

NavigationController* ViewController::navigationController() const
{
    // The search starts at the parent, not at this controller, and the nearest navigation
    // controller up the chain wins.
    for (auto* controller = m_parent; controller; controller = controller->parentViewController()) {
        if (auto* navigation = dynamic_cast<NavigationController*>(controller))
            return navigation;
    }
    return nullptr;
}

void ViewController::viewWillTransitionToSize(Size size, TransitionCoordinator& coordinator)
{
    // Contained controllers get the transition first, then the presented one. All of them add to
    // the same coordinator, so every block runs in one transition.
    for (auto* child : transitionChildren())
        child->viewWillTransitionToSize(size, coordinator);
    if (m_presented)
        m_presented->viewWillTransitionToSize(size, coordinator);
}

void ViewController::beginAppearance(bool animated)
{
    // Calling view() loads the view if needed, so viewDidLoad always comes before viewWillAppear.
    view();
    viewWillAppear(animated);
}

void ViewController::endAppearance()
{
    viewDidAppear(false);
}

static constexpr double presentationDuration = 0.3;

// Picks the window that holds this controller's view if it is loaded, else the key window, else
// the application's delegate window. The isViewLoaded check avoids loading a view just to look for
// a window.
static std::shared_ptr<Window> windowFor(ViewController& controller)
{
    if (controller.isViewLoaded()) {
        if (auto* window = controller.view()->window())
            return std::static_pointer_cast<Window>(window->shared_from_this());
    }
    if (auto key = Window::keyWindow())
        return key;
    return Application::shared().delegateWindow();
}

void ViewController::presentViewController(std::shared_ptr<ViewController> controller, bool animated, std::function<void()> completion)
{
    if (!controller)
        return;
    // Both refusals return before anything is linked, and the completion is dropped.
    if (m_presented) {
        base::log("Attempt to present a view controller on a controller that is already presenting; ignored");
        return;
    }
    if (controller->m_presenting) {
        base::log("Attempt to present a view controller that is already presented; ignored");
        return;
    }
    auto window = windowFor(*this);
    m_presented = controller;
    controller->m_presenting = this;
    auto view = controller->view();
    // viewWillAppear runs even when no window was found. viewDidAppear then follows at once
    // through `appeared`.
    controller->viewWillAppear(animated);
    if (window) {
        view->setFrame(window->bounds());
        // The flexible mask makes the presented view follow the window when it changes size.
        // addSubview also makes the window bring its progress overlay back to the front.
        view->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
        window->addSubview(view);
        view->layoutIfNeeded();
    }
    // The weak capture keeps a pending fade from holding the presented controller alive; if it is
    // gone, only the completion runs.
    auto appeared = [weak = std::weak_ptr<ViewController>(controller), completion = std::move(completion)](bool) {
        if (auto presented = weak.lock())
            presented->viewDidAppear(true);
        if (completion)
            completion();
    };
    if (animated && window) {
        view->setAlpha(0);
        View::animateWithDuration(
            presentationDuration, [&] { view->setAlpha(1); }, appeared);
    } else {
        appeared(true);
    }
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    // A controller that presents nothing hands the request to its presenter. With neither a
    // presented controller nor a presenter, only the completion runs.
    if (!m_presented) {
        if (m_presenting) {
            m_presenting->dismissViewController(animated, std::move(completion));
            return;
        }
        if (completion)
            completion();
        return;
    }
    auto presented = std::move(m_presented);
    m_presented.reset();
    presented->m_presenting = nullptr;
    // What the dismissed controller presents goes with it.
    if (presented->m_presented)
        presented->dismissViewController(false);
    presented->viewWillDisappear(animated);
    auto view = presented->view();
    // `gone` holds the controller and its view until the fade ends. It restores alpha to 1 so the
    // view shows opaque if it is presented again.
    auto gone = [presented, view, completion = std::move(completion)](bool) {
        view->removeFromSuperview();
        view->setAlpha(1);
        presented->viewDidDisappear(true);
        if (completion)
            completion();
    };
    if (animated && view->window()) {
        View::animateWithDuration(
            presentationDuration, [&] { view->setAlpha(0); }, gone);
    } else {
        gone(true);
    }
}

} // namespace ui

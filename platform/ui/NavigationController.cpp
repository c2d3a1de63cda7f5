#include "ui/NavigationController.h"

#include "ui/Application.h"

namespace ui {

NavigationController::NavigationController(std::shared_ptr<ViewController> root)
    : m_navigationBar(std::make_shared<NavigationBar>())
{
    if (root) {
        root->setParent(this);
        m_stack.push_back(std::move(root));
    }
}

void NavigationController::loadView()
{
    m_view = View::make();
    m_view->addSubview(m_navigationBar);
    if (auto top = topViewController())
        m_view->insertSubview(top->view(), 0);
}

void NavigationController::viewWillAppear(bool animated)
{
    layout();
    if (auto top = topViewController()) {
        m_navigationBar->setTitle(top->title());
        top->beginAppearance(animated);
    }
}

void NavigationController::setNavigationBarHidden(bool hidden)
{
    m_navigationBar->setHidden(hidden);
    layout();
}

void NavigationController::layout()
{
    if (!m_view)
        return;
    Rect bounds = m_view->bounds();
    double statusBar = Application::shared().statusBarFrameHeight();
    m_navigationBar->setFrame({ 0, statusBar, bounds.width(), NavigationBar::height });
    double top = m_navigationBar->isHidden() ? statusBar : statusBar + NavigationBar::height;
    if (auto controller = topViewController())
        controller->view()->setFrame({ 0, top, bounds.width(), bounds.height() - top });
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated)
{
    if (!controller)
        return;
    controller->setParent(this);
    m_stack.push_back(controller);
    if (m_view) {
        m_view->insertSubview(controller->view(), m_view->subviews().size() - 1);
        layout();
        m_navigationBar->setTitle(controller->title());
        controller->beginAppearance(animated);
        controller->endAppearance();
    }
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated)
{
    if (m_stack.size() < 2)
        return nullptr;
    auto popped = m_stack.back();
    m_stack.pop_back();
    popped->view()->removeFromSuperview();
    popped->setParent(nullptr);
    if (auto top = topViewController()) {
        m_navigationBar->setTitle(top->title());
        layout();
        top->beginAppearance(animated);
        top->endAppearance();
    }
    return popped;
}

void NavigationController::titleDidChange(ViewController& controller)
{
    if (topViewController().get() == &controller)
        m_navigationBar->setTitle(controller.title());
}

} // namespace ui

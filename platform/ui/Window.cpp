#include "ui/Window.h"

#include "ui/Device.h"
#include "ui/ViewController.h"

namespace ui {

static std::shared_ptr<WindowHost>& host()
{
    static std::shared_ptr<WindowHost> current;
    return current;
}

WindowHost* WindowHost::current() { return host().get(); }

void WindowHost::install(std::shared_ptr<WindowHost> value) { host() = std::move(value); }

void Window::setRootViewController(std::shared_ptr<ViewController> controller)
{
    if (m_rootViewController)
        m_rootViewController->view()->removeFromSuperview();
    m_rootViewController = std::move(controller);
    if (m_rootViewController) {
        auto view = m_rootViewController->view();
        view->setFrame(bounds());
        view->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
        addSubview(view);
    }
}

void Window::makeKeyAndVisible()
{
    m_key = true;
    setHidden(false);
    if (m_rootViewController)
        m_rootViewController->beginAppearance(false);
    if (auto* h = WindowHost::current())
        h->windowDidBecomeVisible(*this);
    if (m_rootViewController)
        m_rootViewController->endAppearance();
}

EdgeInsets Window::safeAreaInsets() const
{
    auto& profile = Device::current();
    EdgeInsets insets;
    insets.bottom = profile.bottomSafeAreaInset;
    insets.top = profile.statusBarHeight;
    return insets;
}

void Window::viewNeedsDisplay(View& view)
{
    if (auto* h = WindowHost::current())
        h->viewNeedsDisplay(*this, view);
}

bool Window::handlePointer(TouchPhase, Point)
{
    return false;
}

void Window::transitionToSize(Size size)
{
    Screen::setMainSize(size);
    setFrame({ 0, 0, size.width, size.height });
}

} // namespace ui

#pragma once

// The page of a test as a user meets it: the root of a navigation controller in a key window.
// Fixtures of the unit and the integration tests keep it as `Kept` (the page's class or a base
// of it) and build it from a class of their choosing.
#include "testing/ScriptedWebEngine.h"
#include "ui/Application.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

#include <memory>

namespace testsupport {

template <typename Kept>
class PageInWindow {
protected:
    // Makes the page, puts it in its window and has its view made. With `asDelegateWindow` the
    // window is the application delegate's before the page goes in.
    template <typename Page = Kept>
    void showPage(ui::Rect frame = { 0, 0, 375, 667 }, bool asDelegateWindow = false)
    {
        m_page = std::make_shared<Page>();
        m_navigation = ui::NavigationController::make(m_page);
        m_window = ui::Window::make(frame);
        if (asDelegateWindow)
            ui::Application::shared().setDelegateWindow(m_window);
        m_window->setRootViewController(m_navigation);
        m_window->makeKeyAndVisible();
        m_page->view();
    }

    // The window lets go of its root first; then the page, its navigation controller and the
    // window go.
    void closePage()
    {
        if (m_window)
            m_window->setRootViewController(nullptr);
        m_page.reset();
        m_navigation.reset();
        m_window.reset();
    }

    // The page's engine on the test backend (made on first use: the home load belongs to
    // another part of the page).
    testbackend::ScriptedWebEngine& engine()
    {
        m_page->kxWebView()->engine();
        return *testbackend::ScriptedWebEngine::forView(*m_page->kxWebView());
    }

    std::shared_ptr<Kept> m_page;
    std::shared_ptr<ui::NavigationController> m_navigation;
    std::shared_ptr<ui::Window> m_window;
};

} // namespace testsupport

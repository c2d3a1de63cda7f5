#pragma once

// A WebKit page on the test backend, in a navigation controller in a window: manual clock,
// scripted engine, recording URL opener, an empty overlay and a configuration of the case's
// keys. What the page loaded while its view was set up is forgotten before each case.
#include "../BackendFixture.h"
#include "testing/ScriptedWebEngine.h"
#include "ui/Application.h"
#include "ui/NavigationController.h"
#include "ui/ProgressOverlay.h"
#include "ui/Window.h"
#include "web/KXWkWebViewController.h"

#include <gtest/gtest.h>

namespace actiontest {

// The page with the parts a test sets directly.
class TestPage : public KXWkWebViewController {
public:
    void setNeedOpenPrefixs(std::vector<std::string> prefixes) { m_needOpenPrefixs = std::move(prefixes); }
    void setLeftBarItem(std::shared_ptr<ui::BarButtonItem> item) { m_kxLeftBarItem = std::move(item); }
    using KXWebViewController::loadAddress;
    using KXWebViewController::startUpLoad;
};

class PageTest : public unittest::BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        configure(base::Json::object({ { "url", "https://home.test/" } }));
    }

    void TearDown() override
    {
        if (m_window)
            m_window->setRootViewController(nullptr);
        m_page.reset();
        m_navigation.reset();
        m_window.reset();
        BackendTest::TearDown();
    }

    // Builds the page in its window and lets its view load.
    void makePage()
    {
        m_page = std::make_shared<TestPage>();
        m_navigation = ui::NavigationController::make(m_page);
        m_window = ui::Window::make({ 0, 0, 375, 667 });
        m_window->setRootViewController(m_navigation);
        m_window->makeKeyAndVisible();
        m_page->view();
        m_loop->advance(0.5);
        ASSERT_NE(m_page->kxWebView(), nullptr);
        m_page->kxWebView()->setNavigationDelegate(std::static_pointer_cast<wk::NavigationDelegate>(m_page));
        m_page->kxWebView()->setUIDelegate(std::static_pointer_cast<wk::UIDelegate>(m_page));
        m_page->setNeedOpenPrefixs({ KXWebViewController::appStoreWebLinkPrefix, "weixin://", "abc://" });
        m_loadsBefore = engine().loadedURLs().size();
        m_reloadsBefore = engine().reloadCount();
        m_opener->clear();
        ui::ProgressOverlay::reset();
    }

    testbackend::ScriptedWebEngine& engine() { return *testbackend::ScriptedWebEngine::forView(*m_page->kxWebView()); }

    // Addresses the page asked its web view to load since it was set up.
    std::vector<std::string> newLoads()
    {
        auto& all = engine().loadedURLs();
        return { all.begin() + static_cast<long>(std::min(m_loadsBefore, all.size())), all.end() };
    }
    int newReloads() { return engine().reloadCount() - m_reloadsBefore; }

    std::shared_ptr<TestPage> m_page;
    std::shared_ptr<ui::NavigationController> m_navigation;
    std::shared_ptr<ui::Window> m_window;
    size_t m_loadsBefore { 0 };
    int m_reloadsBefore { 0 };
};

} // namespace actiontest

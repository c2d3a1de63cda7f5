#pragma once

// A WebKit page on the test backend, in a navigation controller in a window: manual clock,
// scripted engine, recording URL opener, an empty overlay and a configuration of the case's
// keys. What the page loaded while its view was set up is forgotten before each case.
#include "../BackendFixture.h"
#include "common/PageInWindow.h"
#include "common/TestPage.h"
#include "testing/ScriptedWebEngine.h"
#include "ui/Application.h"
#include "ui/NavigationController.h"
#include "ui/ProgressOverlay.h"
#include "ui/Window.h"
#include "web/KXWkWebViewController.h"

#include <gtest/gtest.h>

namespace actiontest {

using testsupport::TestPage;

class PageTest : public unittest::BackendTest, protected testsupport::PageInWindow<TestPage> {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        configure(base::Json::object({ { "url", "https://home.test/" } }));
    }

    void TearDown() override
    {
        closePage();
        BackendTest::TearDown();
    }

    // Builds the page in its window and lets its view load.
    void makePage()
    {
        showPage();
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

    // Addresses the page asked its web view to load since it was set up.
    std::vector<std::string> newLoads()
    {
        auto& all = engine().loadedURLs();
        return { all.begin() + static_cast<long>(std::min(m_loadsBefore, all.size())), all.end() };
    }
    int newReloads() { return engine().reloadCount() - m_reloadsBefore; }

    size_t m_loadsBefore { 0 };
    int m_reloadsBefore { 0 };
};

} // namespace actiontest

#pragma once

// The test page shared by the integration tests of the page: the WebKit page on the desktop
// backend, in a navigation controller in a window, with the GLib run loop, the GTK host and
// WebKitGTK, a bundle of the repository's resources and a configuration of the case's keys.
#include "config/KXConfig.h"
#include "base/Bundle.h"
#include "base/RunLoop.h"
#include "GtkTestLoop.h"
#include "services/Reachability.h"
#include "ui/NavigationController.h"
#include "ui/ProgressOverlay.h"
#include "ui/Window.h"
#include "common/PageInWindow.h"
#include "common/TestPage.h"
#include "web/KXWkWebViewController.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace testsupport {

class PageOnDesktop : public testing::Test, protected PageInWindow<TestPage> {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a display (ctest runs under xvfb-run)";
        ASSERT_TRUE(installGtkBackend());
        base::Bundle::setMainBundle(std::filesystem::path(SITESHELL_SOURCE_DIR) / "resources");
        ui::ProgressOverlay::reset();
    }

    void TearDown() override
    {
        if (m_window)
            m_window->setRootViewController(nullptr);
        // The reachability watch holds the page; let it go while the process is still whole.
        services::Reachability::sharedManager().reset();
        m_page.reset();
        m_navigation.reset();
        m_window.reset();
        ui::ProgressOverlay::reset();
        KXConfig::setSharedInstance(std::nullopt);
    }

    static void configure(const base::Json& keys) { KXConfig::setSharedInstance(KXConfig::fromObject(keys)); }

    // Builds the page (a TestPage or a page made from it) in its window and answers as its web
    // view's delegates.
    template <typename Page = TestPage>
    void makePage()
    {
        showPage<Page>();
        ASSERT_NE(m_page->kxWebView(), nullptr);
        m_page->kxWebView()->setNavigationDelegate(std::static_pointer_cast<wk::NavigationDelegate>(m_page));
        m_page->kxWebView()->setUIDelegate(std::static_pointer_cast<wk::UIDelegate>(m_page));
        m_page->setNeedOpenPrefixs({ KXWebViewController::appStoreWebLinkPrefix, "weixin://", "mqqapi://" });
    }

    bool runUntil(const std::function<bool()>& done, double seconds = 20) { return testsupport::runUntil(done, seconds); }
    // Lets the loop run for a while (for "nothing happens" checks).
    void runFor(double seconds)
    {
        bool done = false;
        base::MainQueue::after(std::chrono::duration<double>(seconds), [&] { done = true; });
        testsupport::runUntil([&] { return done; }, seconds + 10);
    }

};

} // namespace testsupport

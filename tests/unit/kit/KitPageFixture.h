#pragma once

// A kit page as an embedder shows it, on the test backend: made by one of its initialisers,
// the root of a navigation controller in the key window, with its own bundle, user defaults,
// reachability and a URL opener that records what the system is asked to open.
#include "unit/pages/PageFixture.h"
#include "testing/RecordingURLOpener.h"
#include "web/kit/ZBNWKWebViewPool.h"
#include "web/kit/ZBNWebViewController.h"

#include <functional>

namespace kitpagetest {

using base::Json;
using pagetest::phone;

class KitPageFixture : protected pagetest::PageFixture {
protected:
    void setUpKitPage()
    {
        setUpPage();
        m_opener = testbackend::RecordingURLOpener::install();
        // Pages made without openKitPage read an empty configuration.
        KXConfig::setSharedInstance(KXConfig::fromObject(Json::object()));
    }

    void tearDownKitPage()
    {
        closeKitPage();
        ZBNWKWebViewPool::sharedInstance()._tryCompactWeakHolders();
        ZBNWKWebViewPool::sharedInstance()._clearReusableWebViews();
        ui::URLOpener::install(nullptr);
        ui::Device::resetOrientationNotifications();
        tearDownPage();
    }

    using Maker = std::function<std::shared_ptr<ZBNWebViewController>()>;

    static Maker plainPage(std::string address = "https://kit.test/start")
    {
        return [address] { return ZBNWebViewController::initWithURLString(address); };
    }

    // Sets the configuration and the device, makes the page with the maker and shows it.
    ZBNWebViewController& openKitPage(const Json& config, const Maker& make = plainPage(), const ui::DeviceProfile& device = phone())
    {
        ui::Device::setCurrent(device);
        ui::Screen::setMainSize(device.screenSize);
        KXConfig::setSharedInstance(KXConfig::fromObject(config));
        m_kitPage = make();
        m_kitNavigation = ui::NavigationController::make(m_kitPage);
        m_kitWindow = ui::Window::make({ 0, 0, device.screenSize.width, device.screenSize.height });
        ui::Application::shared().setDelegateWindow(m_kitWindow);
        m_kitWindow->setRootViewController(m_kitNavigation);
        m_kitWindow->makeKeyAndVisible();
        m_kitPage->view();
        m_loop->runPending();
        m_kitWindow->layoutIfNeeded();
        return *m_kitPage;
    }

    void closeKitPage()
    {
        if (m_kitWindow)
            m_kitWindow->setRootViewController(nullptr);
        m_kitNavigation.reset();
        m_kitWindow.reset();
        m_kitPage.reset();
        m_loop->runPending();
    }

    testbackend::ScriptedWebEngine& kitEngine()
    {
        m_kitPage->webView()->engine();
        return *testbackend::ScriptedWebEngine::forView(*m_kitPage->webView());
    }

    std::shared_ptr<testbackend::RecordingURLOpener> m_opener;
    std::shared_ptr<ZBNWebViewController> m_kitPage;
    std::shared_ptr<ui::NavigationController> m_kitNavigation;
    std::shared_ptr<ui::Window> m_kitWindow;
};

class KitPageTest : public testing::Test, protected KitPageFixture {
protected:
    void SetUp() override { setUpKitPage(); }
    void TearDown() override { tearDownKitPage(); }
};

template <typename Param>
class KitPageTestWithParam : public testing::TestWithParam<Param>, protected KitPageFixture {
protected:
    void SetUp() override { setUpKitPage(); }
    void TearDown() override { tearDownKitPage(); }
};

} // namespace kitpagetest

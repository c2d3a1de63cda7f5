/*
 * Builds one WebKit-style root page per test on the test backend and takes it down again.
 * setUpPage must run before launch: it installs a decoder that accepts only PNG data, the run
 * loop, a network that reports not reachable, and a scratch folder holding a bundle copied from
 * the source tree's resources plus its own defaults file. launch then sets the device profile, the
 * screen size and the shared configuration before the page is shown, so all three are in place
 * when the page loads. tearDownPage drops the window, navigation and page, drains the loop, and
 * puts every one of those globals back. PageTest and PageTestWithParam only forward gtest's SetUp
 * and TearDown to these two calls.
 */
#pragma once

// A WebKit-style root page inside a navigation controller and a window on the test backend,
// with its own bundle (the demo property list and icons), user defaults and reachability.
#include "config/KXConfig.h"
#include "common/PageInWindow.h"
#include "common/ScratchFolder.h"
#include "base/Bundle.h"
#include "base/UserDefaults.h"
#include "services/Reachability.h"
#include "testing/ManualRunLoop.h"
#include "testing/ScriptedWebEngine.h"
#include "testing/SettableReachability.h"
#include "testing/TestBackend.h"
#include "ui/AlertView.h"
#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/Image.h"
#include "ui/NavigationController.h"
#include "ui/ProgressOverlay.h"
#include "ui/Window.h"
#include "web/KXWkWebViewController.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace pagetest {

using base::Json;

// With no arguments this gives a 375 x 667 screen, no bottom inset and system major 12; phone({
// 812, 375 }) changes only the screen.
inline ui::DeviceProfile phone(ui::Size screen = { 375, 667 }, double bottomInset = 0, int major = 12)
{
    ui::DeviceProfile profile;
    profile.screenSize = screen;
    profile.bottomSafeAreaInset = bottomInset;
    profile.systemMajor = major;
    return profile;
}

// Decodes any PNG as a 1 x 1 image: enough for the pages to tell found icons from missing ones.
class PngSignatureDecoder final : public ui::ImageDecoder {
public:
    // Data shorter than eight bytes, or not starting with the four signature bytes, yields null;
    // anything else yields the same single-pixel image at the requested scale, whatever follows
    // the signature.
    std::shared_ptr<ui::Image> decode(const std::vector<std::uint8_t>& data, double scale) override
    {
        static const std::uint8_t signature[] = { 0x89, 'P', 'N', 'G' };
        if (data.size() < 8 || !std::equal(std::begin(signature), std::end(signature), data.begin()))
            return nullptr;
        return std::make_shared<ui::Image>(1, 1, scale, std::vector<std::uint32_t> { 0 });
    }
};

class PageFixture : protected testsupport::PageInWindow<KXWkWebViewController> {
protected:
    void setUpPage()
    {
        // Installed first, so every image the bundle or the page decodes after this point goes
        // through it; tearDownPage installs null again.
        ui::ImageDecoder::install(std::make_shared<PngSignatureDecoder>());
        m_loop = testbackend::installDefaults();
        // Tests change the reported status through m_reachability; the shared manager is reset
        // only after this source is installed.
        m_reachability = testbackend::SettableReachability::install(services::ReachabilityStatus::NotReachable);
        services::Reachability::sharedManager().reset();
        m_scratch.emplace("page");
        m_root = m_scratch->path();
        std::filesystem::create_directories(m_root / "bundle");
        // Each test gets a fresh scratch folder, so these copies never meet an existing target.
        const std::filesystem::path resources = std::filesystem::path(SITESHELL_SOURCE_DIR) / "resources";
        std::filesystem::copy_file(resources / "Info.plist", m_root / "bundle" / "Info.plist");
        std::filesystem::copy(resources / "AssetsBundle.bundle", m_root / "bundle" / "AssetsBundle.bundle");
        std::filesystem::copy_file(resources / "NavBack@2x.png", m_root / "bundle" / "NavBack@2x.png");
        // The page reads the demo property list and icons from the scratch copy; tearDownPage
        // points the main bundle back at the current directory.
        base::Bundle::setMainBundle(m_root / "bundle");
        base::UserDefaults::setStandardFile(m_root / "defaults.json");
        ui::Application::shared().reset();
        ui::ProgressOverlay::reset();
    }

    void tearDownPage()
    {
        // Alerts still open are dismissed through button 0 without animation before the page goes,
        // so none is carried into the next test.
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        services::Reachability::sharedManager().reset();
        services::Reachability::installSource(nullptr);
        m_window.reset();
        m_navigation.reset();
        m_page.reset();
        // Runs work queued while the window, navigation and page were released, while the
        // configuration and device they may read are still set.
        m_loop->runPending();
        KXConfig::setSharedInstance(std::nullopt);
        ui::Device::setCurrent(ui::DeviceProfile {});
        ui::Screen::setMainSize(ui::DeviceProfile {}.screenSize);
        ui::Application::shared().reset();
        ui::ProgressOverlay::reset();
        base::Bundle::setMainBundle(std::filesystem::current_path());
        ui::ImageDecoder::install(nullptr);
        m_scratch.reset();
    }

    // Builds the page for the configuration and shows it in a window of the profile's screen.
    KXWkWebViewController& launch(const Json& config, const ui::DeviceProfile& device = phone())
    {
        // Device and screen are set before the configuration and the page; the window takes the
        // profile's screen at the origin, so phone() gives { 0, 0, 375, 667 }.
        ui::Device::setCurrent(device);
        ui::Screen::setMainSize(device.screenSize);
        KXConfig::setSharedInstance(KXConfig::fromObject(config));
        showPage({ 0, 0, device.screenSize.width, device.screenSize.height }, true);
        // Queued work runs before layout, so frames read by the test come from the settled page.
        m_loop->runPending();
        m_window->layoutIfNeeded();
        return *m_page;
    }

    void setDefault(const char* key, Json value)
    {
        base::UserDefaults::standardUserDefaults().setObject(std::move(value), key);
    }

    // Returned by installDefaults in setUpPage; tests advance or drain it to drive timers and
    // queued work.
    std::shared_ptr<testbackend::ManualRunLoop> m_loop;
    std::shared_ptr<testbackend::SettableReachability> m_reachability;
    std::optional<testsupport::ScratchFolder> m_scratch;
    std::filesystem::path m_root;
};

class PageTest : public testing::Test, protected PageFixture {
protected:
    void SetUp() override { setUpPage(); }
    void TearDown() override { tearDownPage(); }
};

template <typename Param>
class PageTestWithParam : public testing::TestWithParam<Param>, protected PageFixture {
protected:
    void SetUp() override { setUpPage(); }
    void TearDown() override { tearDownPage(); }
};

// The index of a view among its superview's subviews, or -1.
inline long indexInSuperview(const std::shared_ptr<ui::View>& view)
{
    // A null view, a view without a superview and a view missing from its superview's subviews all
    // give -1.
    if (!view || !view->superview())
        return -1;
    const auto& siblings = view->superview()->subviews();
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i] == view)
            return static_cast<long>(i);
    return -1;
}

} // namespace pagetest

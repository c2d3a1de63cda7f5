// QR scanning on the desktop: "@scan" in the real program on a machine without a camera shows
// the no-camera alert; and with the camera's source replaced by a still QR picture, the whole
// road (GStreamer pipeline, frames, detector inside the scan rectangle, scanner view, page)
// ends in the result alert with the code's text; a picture that cannot be read ends in the
// camera-error warning.
#include "support/ProgramFixture.h"
#include "../unit/support/QRImages.h"
#include "support/Files.h"
#include "support/GtkTestLoop.h"
#include "support/RunningProgram.h"
#include "support/Screenshot.h"
#include "support/WindowGrab.h"
#include "support/Xdotool.h"

#include "chrome/KXScanViewController.h"
#include "gtk/GtkWindowHost.h"
#include "ui/AlertController.h"
#include "ui/CaptureVideoPreviewView.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A PNG of the code, black on white, `module` pixels a module, in a picture of the given size.
bool writeCodePicture(const fs::path& path, const std::string& text, int width, int height, int module)
{
    auto code = qrtest::encode(text, module);
    GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(picture, 0xffffffff);
    const int left = (width - code.size) / 2, top = (height - code.size) / 2;
    guint8* pixels = gdk_pixbuf_get_pixels(picture);
    const int stride = gdk_pixbuf_get_rowstride(picture);
    for (int y = 0; y < code.size; ++y) {
        for (int x = 0; x < code.size; ++x) {
            if (code.at(x, y)) {
                guint8* p = pixels + (top + y) * stride + (left + x) * 3;
                p[0] = p[1] = p[2] = 0;
            }
        }
    }
    bool written = gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(picture);
    return written;
}

class ScanCamera : public testsupport::ProgramFixture {
protected:
    void TearDown() override
    {
        m_alert.reset();
        m_page.reset();
        m_navigation.reset();
        m_window.reset();
        ::unsetenv("SITESHELL_CAMERA");
    }

    // Pushes a scan page whose camera shows the picture file, in a window of a phone's size,
    // and waits for the alert the page presents. False when nothing could show it.
    bool showScanPageUntilAlert(const fs::path& picture)
    {
        ::setenv("SITESHELL_CAMERA", ("image:" + picture.string()).c_str(), 1);
        if (!testsupport::installGtkBackend())
            return false;
        m_window = ui::Window::make({ {}, { 375, 667 } });
        m_navigation = ui::NavigationController::make(std::make_shared<ui::ViewController>());
        m_window->setRootViewController(m_navigation);
        m_window->makeKeyAndVisible();
        m_page = std::make_shared<KXScanViewController>();
        m_navigation->pushViewController(m_page, false);
        return testsupport::runUntil([&] {
            m_alert = std::dynamic_pointer_cast<ui::AlertController>(m_page->presentedViewController());
            return m_alert != nullptr;
        },
            30);
    }

    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<ui::NavigationController> m_navigation;
    std::shared_ptr<KXScanViewController> m_page;
    std::shared_ptr<ui::AlertController> m_alert;
};

TEST_F(ScanCamera, ScanWithoutACameraShowsTheNoCameraAlert)
{
    testsupport::writeFile(m_root / "bundle/config.json",
        R"({ "name": "Scan", "url": "http://127.0.0.1:9/", "supportNavigator": true,
        "menuBackgroundColor": "#FFFFFF", "menu": [ { "action": "@scan", "text": "扫一扫", "icon": "none" } ] })");
    testsupport::RunningProgram app({ SITESHELL_BINARY, "--bundle", (m_root / "bundle").string() },
        { { "SITESHELL_CAMERA", "none" }, { "XDG_CONFIG_HOME", (m_root / "config").string() }, { "XDG_CACHE_HOME", (m_root / "cache").string() } },
        m_root / "app.txt");
    ASSERT_TRUE(app.waitForLog("application icon badge: 0")) << app.log();
    std::this_thread::sleep_for(std::chrono::seconds(1));

    // The tool bar's one item, at the left of the bottom bar.
    ASSERT_TRUE(testsupport::driveWindowOf(app.pid(), testsupport::pointerAt({ 30, 645 }) + "click 1"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::string shot = (m_root / "shot.png").string();
    ASSERT_TRUE(testsupport::grabWindowOfProcess(app.pid(), shot));
    if (const char* keep = std::getenv("SITESHELL_KEEP_SHOT"))
        fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);

    testsupport::Screenshot picture(shot);
    ASSERT_TRUE(picture.valid());
    // The alert's light panel in the middle of a black page (the scan page without a camera),
    // with its text drawn on it.
    auto panel = picture.at(187, 333);
    EXPECT_GT(panel.r + panel.g + panel.b, 3 * 200) << panel;
    auto page = picture.at(20, 500);
    EXPECT_LT(page.r + page.g + page.b, 3 * 40) << "the scan page is black under the dimming: " << page;
    EXPECT_GT(picture.darkPixels(60, 280, 315, 390), 100) << "the message is drawn";
}

TEST_F(ScanCamera, AStillCodeAsTheCameraEndsInTheResultAlert)
{
    const std::string text = "https://example.test/scanned";
    // A frame wider than the view: the code in the middle lies inside the scan rectangle.
    ASSERT_TRUE(writeCodePicture(m_root / "code.png", text, 640, 480, 6));
    ASSERT_TRUE(showScanPageUntilAlert(m_root / "code.png"));
    EXPECT_EQ(m_alert->message(), text);
    ASSERT_EQ(m_alert->actions().size(), 2u);
    EXPECT_EQ(m_alert->actions()[0]->title(), "复制");
    EXPECT_EQ(m_alert->actions()[1]->title(), "打开");
    ASSERT_TRUE(m_page->scanView()->previewLayer());
    EXPECT_TRUE(m_page->scanView()->previewLayer()->currentFrame()) << "the preview shows the camera's picture";
    EXPECT_FALSE(m_page->scanView()->session()->isRunning()) << "a code stops the camera";
    if (const char* keep = std::getenv("SITESHELL_KEEP_SHOT")) {
        testsupport::runUntil([] { return false; }, 1);
        if (auto* host = dynamic_cast<gtkbackend::GtkWindowHost*>(ui::WindowHost::current()))
            host->writeScreenshot(keep);
    }
    m_navigation->popViewController(false);
    m_window.reset();
}

// A camera whose picture cannot be read does not open: the page shows the camera-error warning,
// and no scanning frame or sweep is left over a black preview.
TEST_F(ScanCamera, ACameraThatCannotOpenShowsTheCameraError)
{
    const fs::path notAPicture = m_root / "not-a-picture.png";
    testsupport::writeFile(notAPicture, "no picture here");
    ASSERT_TRUE(showScanPageUntilAlert(notAPicture));
    EXPECT_EQ(m_alert->message(), "设备相机错误——无法启用相机，请检查");
    EXPECT_EQ(m_page->scanView()->session(), nullptr);
    EXPECT_FALSE(m_page->scanView()->isScanLineAnimating());
    EXPECT_TRUE(m_page->scanView()->subviews().empty()) << "no preview, frame or sweep is left";
    m_navigation->popViewController(false);
    m_window.reset();
}

// The scan page is left as a desktop user would: by the navigation bar's back item, or with
// Alt+Left. The root page is back and the camera stopped.
TEST_F(ScanCamera, TheBackItemAndAltLeftLeaveTheScanPage)
{
    // A blank picture as the camera: no code, so the camera keeps running until the page goes.
    {
        GdkPixbuf* blank = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 640, 480);
        gdk_pixbuf_fill(blank, 0x808080ff);
        ASSERT_TRUE(gdk_pixbuf_save(blank, (m_root / "blank.png").c_str(), "png", nullptr, nullptr));
        g_object_unref(blank);
    }
    ::setenv("SITESHELL_CAMERA", ("image:" + (m_root / "blank.png").string()).c_str(), 1);
    ASSERT_TRUE(testsupport::installGtkBackend()) << "no display";

    auto window = ui::Window::make({ {}, { 375, 667 } });
    auto root = std::make_shared<ui::ViewController>();
    root->setTitle("Home");
    auto navigation = ui::NavigationController::make(root);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();

    const std::string ways[] = {
        // The back item at the left of the bar, below the status bar.
        testsupport::pointerAt({ 30, 42 }) + "click 1",
        testsupport::pointerAt({ 187, 400 }) + "windowfocus --sync %1 key alt+Left",
    };
    for (const auto& steps : ways) {
        auto page = std::make_shared<KXScanViewController>();
        navigation->pushViewController(page, true);
        ASSERT_TRUE(testsupport::runUntil([&] { return page->scanView()->session() && page->scanView()->session()->isRunning(); }, 30)) << steps;
        testsupport::runUntil([] { return false; }, 0.5);
        ASSERT_TRUE(testsupport::driveOwnWindow(steps));
        EXPECT_TRUE(testsupport::runUntil([&] { return navigation->topViewController() == root; }, 10)) << steps;
        EXPECT_FALSE(page->scanView()->session()->isRunning()) << "leaving stops the camera: " << steps;
        testsupport::runUntil([] { return false; }, 0.5);
    }
    window.reset();
}

} // namespace

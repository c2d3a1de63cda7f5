#include "gtk/GtkBackend.h"

#include "base/Log.h"
#include "base/NotificationCenter.h"
#include "gtk/CurlHttpTransport.h"
#include "gtk/DBusPush.h"
#include "gtk/GLibRunLoop.h"
#include "gtk/GeoClueLocationSource.h"
#include "gtk/GstCamera.h"
#include "gtk/GstMoviePlayback.h"
#include "gtk/GtkImageChooser.h"
#include "gtk/GioNetworkMonitor.h"
#include "gtk/GioURLOpener.h"
#include "gtk/GtkPasteboard.h"
#include "gtk/GtkWindowHost.h"
#include "gtk/PangoTextMeasurer.h"
#include "gtk/PixbufImageDecoder.h"
#include "gtk/WebKitEngine.h"
#include "services/PhotoAlbum.h"

#include <gtk/gtk.h>

namespace gtkbackend {

namespace {

struct ScreenshotState {
    std::string path;
    bool pending { false };
    std::shared_ptr<GtkWindowHost> host;
};

ScreenshotState& screenshot()
{
    static ScreenshotState state;
    return state;
}

void takeScreenshotAndQuit()
{
    auto& state = screenshot();
    if (!state.pending)
        return;
    state.pending = false;
    bool ok = state.host && state.host->writeScreenshot(state.path);
    if (ok)
        std::fprintf(stderr, "screenshot written to %s\n", state.path.c_str());
    else
        std::fprintf(stderr, "siteshell: could not write the screenshot %s\n", state.path.c_str());
    base::RunLoop::main().quit(ok ? 0 : 1);
}

} // namespace

void shareSessionBusAddress()
{
    // dbus-launch finds the bus of an X display (or starts one): without a display there is
    // nothing to share.
    if (g_getenv("DBUS_SESSION_BUS_ADDRESS") || !g_getenv("DISPLAY"))
        return;
    // Found nothing: each library goes on asking as before, and reports what it lacks.
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (address)
        g_setenv("DBUS_SESSION_BUS_ADDRESS", address, TRUE);
    g_free(address);
}

bool install(int& argc, char**& argv, const Options& options)
{
    if (!gtk_init_check(&argc, &argv))
        return false;
    // First of all: the engine's processes start while the rest of the launch runs.
    WebKitEngineFactory::startProcesses();
    base::RunLoop::setMain(std::make_shared<GLibRunLoop>());
    ui::TextMeasurer::install(std::make_shared<PangoTextMeasurer>());
    ui::ImageDecoder::install(std::make_shared<PixbufImageDecoder>());
    auto host = std::make_shared<GtkWindowHost>();
    ui::WindowHost::install(host);
    wk::WebViewEngineFactory::install(std::make_shared<WebKitEngineFactory>());
    installCurlTransports();
    ui::URLOpener::install(std::make_shared<GioURLOpener>());
    ui::Pasteboard::install(std::make_shared<GtkPasteboard>());
    services::Reachability::installSource(std::make_shared<GioNetworkMonitor>());
    // Memory pressure of the system reaches the app as the platform's memory warning. The
    // monitor is kept for the life of the process.
    if (GMemoryMonitor* monitor = g_memory_monitor_dup_default()) {
        g_signal_connect(monitor, "low-memory-warning", G_CALLBACK(+[](GMemoryMonitor*, GMemoryMonitorWarningLevel, gpointer) {
            base::NotificationCenter::defaultCenter().post("UIApplicationDidReceiveMemoryWarningNotification");
        }), nullptr);
    }
    services::DesktopNotifier::install(std::make_shared<FreedesktopNotifier>("siteshell"));
    ui::ImageChooser::install(std::make_shared<GtkImageChooser>());
    if (GstCamera::initialize())
        services::Camera::install(std::make_shared<GstCamera>());
    // Movies start GStreamer on first use, so a launch without one pays nothing for it.
    ui::MoviePlaybackBackend::install(std::make_shared<GstMoviePlaybackBackend>());
    services::LocationSource::installFactory([] { return std::make_shared<GeoClueLocationSource>("siteshell"); });
    // The album lies in the desktop's own pictures folder; without one it stays in ~/Pictures.
    if (const char* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES))
        services::PhotoAlbum::shared().setPicturesDirectory(pictures);
    if (!options.screenshotPath.empty()) {
        auto& state = screenshot();
        state.path = options.screenshotPath;
        state.pending = true;
        state.host = host;
        base::MainQueue::after(std::chrono::duration<double>(options.screenshotTimeout), [] {
            if (screenshot().pending)
                base::log("screenshot: no page finished loading in time; taking the window as it is");
            takeScreenshotAndQuit();
        });
    }
    return true;
}

void noteLoadFinished(bool inWindow)
{
    if (!inWindow || !screenshot().pending)
        return;
    // Let the engine paint the finished page before the window is read; its web process paints
    // on its own schedule, which a busy machine stretches.
    base::MainQueue::after(std::chrono::duration<double>(1.5), [] { takeScreenshotAndQuit(); });
}

} // namespace gtkbackend

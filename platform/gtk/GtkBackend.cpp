#include "gtk/GtkBackend.h"

#include "base/Log.h"
#include "base/NotificationCenter.h"
#include "gtk/CurlHttpTransport.h"
#include "gtk/DBusPush.h"
#include "gtk/GLibRunLoop.h"
#include "gtk/MainLoopTrace.h"
#include "gtk/GObjectHandles.h"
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

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace gtkbackend {

namespace {

    struct ScreenshotState {
        std::string path;
        bool pending { false };
        // A finished page was asked for a painted frame.
        bool waitingForPaint { false };
        // The window is being drawn once more before it is read.
        bool waitingForWindow { false };
        double paintTimeout { 5 };
        // The web view asked for its frames, while it has not answered.
        GRefPtr<WebKitWebView> unanswered;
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
        // A page still busy in a script would keep its web process (and whatever waits for the
        // app's output) alive well after the app has gone.
        if (state.unanswered) {
            webkit_web_view_terminate_web_process(state.unanswered);
            state.unanswered.reset();
        }
        if (ok)
            std::fprintf(stderr, "screenshot written to %s\n", state.path.c_str());
        else
            std::fprintf(stderr, "siteshell: could not write the screenshot %s\n", state.path.c_str());
        base::RunLoop::main().quit(ok ? 0 : 1);
    }

    // Reads the window after GTK has drawn it once more, so what the engine handed over last and
    // the chrome's latest changes are both on the screen.
    void takeScreenshotAfterNextFrame()
    {
        auto& state = screenshot();
        if (!state.pending || state.waitingForWindow)
            return;
        GtkWidget* toplevel = state.host ? state.host->toplevel() : nullptr;
        GdkFrameClock* clock = toplevel && gtk_widget_get_mapped(toplevel) ? gtk_widget_get_frame_clock(toplevel) : nullptr;
        if (!clock) {
            takeScreenshotAndQuit();
            return;
        }
        state.waitingForWindow = true;
        // Connected for one frame: the handler lets its own connection go.
        auto* connection = new SignalConnection;
        *connection = connectSignal(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
            delete static_cast<SignalConnection*>(data);
            // Read on the next turn, once the frame has gone out to the display.
            base::MainQueue::async([] {
                if (GtkWidget* toplevel = screenshot().host ? screenshot().host->toplevel() : nullptr)
                    gdk_display_sync(gtk_widget_get_display(toplevel));
                takeScreenshotAndQuit();
            });
        }),
            connection);
        gtk_widget_queue_draw(toplevel);
    }

    std::weak_ptr<GtkWindowHost>& installedHost()
    {
        static std::weak_ptr<GtkWindowHost> host;
        return host;
    }

} // namespace

static std::vector<std::string>& engineOnlyVariables()
{
    static std::vector<std::string> names;
    return names;
}

void shareSessionBusAddress()
{
    if (g_getenv("DBUS_SESSION_BUS_ADDRESS"))
        return;
    // The bus of the user's session, when the session keeps one in the runtime folder: found
    // without starting anything.
    if (const char* runtime = g_getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        GUniquePtr<gchar> socket { g_build_filename(runtime, "bus", nullptr) };
        if (g_file_test(socket.get(), G_FILE_TEST_EXISTS) && !g_file_test(socket.get(), G_FILE_TEST_IS_DIR)) {
            GUniquePtr<gchar> escaped { g_dbus_address_escape_value(socket.get()) };
            g_setenv("DBUS_SESSION_BUS_ADDRESS", (std::string("unix:path=") + escaped.get()).c_str(), TRUE);
            return;
        }
    }
    // No session bus (a bare X server such as Xvfb, a kiosk session). Asked for one, each
    // library would start dbus-launch, which leaves a bus daemon for the display, and with it
    // the accessibility bus, running long after the app. Without a bus there is nobody to
    // reach: the app runs on its own, and nothing of it stays when it ends. The accessibility
    // bridge would only warn that it has no bus. Programs the app opens look for a bus their
    // own way.
    g_setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", TRUE);
    engineOnlyVariables().push_back("DBUS_SESSION_BUS_ADDRESS");
    if (!g_getenv("NO_AT_BRIDGE")) {
        g_setenv("NO_AT_BRIDGE", "1", TRUE);
        engineOnlyVariables().push_back("NO_AT_BRIDGE");
    }
}

const std::vector<std::string>& engineOnlyEnvironment()
{
    return engineOnlyVariables();
}

bool install(int& argc, char**& argv, const Options& options)
{
    // Web views never composite with GL here (see the engine's settings), so the engine's
    // DMA-BUF renderer, which only serves composited pages, is never used. Left on, the first
    // web view still probes for it, bringing up the GL driver in the UI process: with a software
    // driver (Xvfb, a machine without a GPU) that probe alone costs about a quarter of the time
    // to the first page, and the web process starts later.
    // GTK, as it opens the display, probes GLX to choose its visuals for GL drawing, and that
    // loads the GL driver (with a software driver, its whole compiler) on the main thread before
    // the engine's processes can be started: about 40 ms of the road to the first page. The app
    // draws its own views with Cairo and its web views without GL compositing, so GTK's GL is
    // never used; the engine brings up its own display later, while its web process starts.
    // Both are set before any thread runs; a value given by the user stays. A browser the app
    // opens inherits neither.
    const char* launchOnlySwitches[][2] = {
        { "WEBKIT_DISABLE_DMABUF_RENDERER", "1" },
        { "GDK_GL", "disable" },
    };
    for (auto& [name, value] : launchOnlySwitches) {
        if (g_getenv(name))
            continue;
        g_setenv(name, value, TRUE);
        engineOnlyVariables().push_back(name);
    }
    if (!gtk_init_check(&argc, &argv))
        return false;
    // First of all: the engine's processes start while the rest of the launch runs.
    if (options.sharedWebProcess)
        WebKitEngineFactory::startProcesses();
    // Sign-ins made through the HTTP client in earlier runs, before its first request.
    WebKitEngineFactory::keepHTTPCookiesWithWebsiteData();
    base::RunLoop::setMain(std::make_shared<GLibRunLoop>());
    MainLoopTrace::installIfAsked();
    ui::TextMeasurer::install(std::make_shared<PangoTextMeasurer>());
    ui::ImageDecoder::install(std::make_shared<PixbufImageDecoder>());
    auto host = std::make_shared<GtkWindowHost>();
    installedHost() = host;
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
        }),
            nullptr);
    }
    services::DesktopNotifier::install(std::make_shared<FreedesktopNotifier>("siteshell"));
    ui::ImageChooser::install(std::make_shared<GtkImageChooser>());
    // The camera and movies start GStreamer on first use, so a launch without them pays nothing
    // for it (a first start with a fresh user cache scans every plugin).
    services::Camera::install(std::make_shared<GstCamera>());
    ui::MoviePlaybackBackend::install(std::make_shared<GstMoviePlaybackBackend>());
    services::LocationSource::installFactory([] { return std::make_shared<GeoClueLocationSource>("siteshell"); });
    if (!options.screenshotPath.empty()) {
        auto& state = screenshot();
        state.path = options.screenshotPath;
        state.pending = true;
        state.paintTimeout = options.screenshotPaintTimeout;
        state.host = host;
        base::MainQueue::after(std::chrono::duration<double>(options.screenshotTimeout), [] {
            if (screenshot().pending)
                base::log("screenshot: no page finished loading in time; taking the window as it is");
            takeScreenshotAndQuit();
        });
    }
    return true;
}

void presentWindow()
{
    auto host = installedHost().lock();
    GtkWidget* toplevel = host ? host->toplevel() : nullptr;
    if (toplevel && GTK_IS_WINDOW(toplevel))
        gtk_window_present(GTK_WINDOW(toplevel));
}

void noteLoadFinished(WebKitWebView* view, bool inWindow)
{
    auto& state = screenshot();
    if (!view || !inWindow || !state.pending || state.waitingForPaint)
        return;
    state.waitingForPaint = true;
    state.unanswered = view;
    // The engine paints in its own process on its own schedule, which a busy machine stretches:
    // ask the page for two animation frames (the first one's paint has then been handed over),
    // but never wait for a page that draws no frame (a hung script) longer than the time-out.
    base::MainQueue::after(std::chrono::duration<double>(state.paintTimeout), [] {
        if (screenshot().pending && !screenshot().waitingForWindow) {
            base::log("screenshot: the page reported no painted frame in time; taking the window as it is");
            takeScreenshotAfterNextFrame();
        }
    });
    static const char* twoFrames = "await new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve))); return true;";
    webkit_web_view_call_async_javascript_function(
        view, twoFrames, -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer) {
            GUniqueOutPtr<GError> error;
            auto& state = screenshot();
            if (state.unanswered == WEBKIT_WEB_VIEW(source))
                state.unanswered.reset();
            // Only whether the page answered counts, not its value.
            adoptGRef(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, error.outPtr()));
            if (error)
                base::log(std::string("screenshot: the page could not report a painted frame: ") + error->message);
            takeScreenshotAfterNextFrame();
        },
        nullptr);
}

} // namespace gtkbackend

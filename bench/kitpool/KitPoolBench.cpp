// Time from asking for a kit web view to the end of its first load, on the real engine, for a
// web view lent by the pool (built and pre-warmed on the reuse page beforehand) against one
// built cold at the moment of asking; the same for a kit page, from creating the page to its
// first load finished; and what the pre-warm itself costs, which every launch pays: the main
// thread's time to build the idle kit web view and start its reuse page, and the time until
// that page shows. Run under Xvfb:
//
//     xvfb-run -a build/bench/kit-pool-bench [rounds]
//
// Both set-ups of the engine are measured, each in a process of its own: the app's (one web
// process shared by every web view) and one web process per web view. Each round serves one
// small page from a loopback server; the two kinds alternate so the machine's load falls on
// both alike. Prints the median of each and the ratio cold / pooled.
#include "config/KXConfig.h"
#include "base/Bundle.h"
#include "base/Log.h"
#include "gtk/GtkBackend.h"
#include "support/GtkTestLoop.h"
#include "support/LocalHttpServer.h"
#include "ui/Device.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"
#include "web/kit/WKWebView+ExternalNavigationDelegates.h"
#include "web/kit/ZBNWKWebViewPool.h"
#include "web/kit/ZBNWebViewController.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct LoadEnd : wk::NavigationDelegate {
    bool ended { false };
    void didFinishNavigation(wk::WebView&, const wk::Navigation&) override { ended = true; }
    void didFailProvisionalNavigation(wk::WebView&, const wk::Navigation&, const wk::Error&) override { ended = true; }
    void didFailNavigation(wk::WebView&, const wk::Navigation&, const wk::Error&) override { ended = true; }
};

struct Holder : ui::Object { };

// Loads the address in the web view and returns the milliseconds since `asked` at the load's
// end; a negative value when it did not end in time.
double loadFrom(Clock::time_point asked, ZBNWKWebView& webView, const std::string& address)
{
    auto end = std::make_shared<LoadEnd>();
    WKWebView_ExternalNavigationDelegates::useExternalNavigationDelegate(webView);
    WKWebView_ExternalNavigationDelegates::setMainNavigationDelegate(webView, end);
    webView.loadRequest(wk::URLRequest::withURL(address));
    if (!testsupport::runUntil([&] { return end->ended; }, 30))
        return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
}

void settle(double seconds)
{
    testsupport::runUntil([] { return false; }, seconds);
}

double cold(const std::string& address)
{
    auto asked = Clock::now();
    auto webView = ZBNWKWebView::make({});
    return loadFrom(asked, *webView, address);
}

// Has the pool build its idle web view and waits until it is ready, on its reuse page; then the
// app goes idle for a moment, as it would between launch and the first kit page.
void prewarm(ZBNWKWebViewPool& pool)
{
    pool._prepareReuseWebView();
    testsupport::runUntil([&] {
        auto idle = pool.reusableWebViewSet();
        return !idle.empty() && idle[0]->title() == "ZBNWebKit-Reuse" && idle[0]->estimatedProgress() >= 1.0;
    },
        30);
    settle(0.5);
}

double pooled(const std::string& address)
{
    ZBNWKWebViewPool pool;
    prewarm(pool);
    auto holder = std::make_shared<Holder>();
    auto asked = Clock::now();
    auto webView = pool.getReusedWebViewForHolder(holder);
    return loadFrom(asked, *webView, address);
}

struct PageLoadEnd : ZBNWebViewControllerDelegate {
    bool ended { false };
    void webViewControllerDidFinishLoad(ZBNWebViewController&) override { ended = true; }
    void didFailLoadWithError(ZBNWebViewController&, const wk::Error&) override { ended = true; }
};

// A kit page for the address, shown as the root of a navigation controller in a window: the
// milliseconds from creating the page to its first load finished; negative when it did not end
// in time. The page takes its web view from the shared pool, which holds one pre-warmed idle
// web view for `pooledView` and none otherwise.
double openKitPage(const std::string& address, bool pooledView)
{
    auto& pool = ZBNWKWebViewPool::sharedInstance();
    pool._clearReusableWebViews();
    if (pooledView)
        prewarm(pool);
    auto end = std::make_shared<PageLoadEnd>();
    auto asked = Clock::now();
    auto page = ZBNWebViewController::initWithURLString(address);
    page->setDelegate(end);
    auto window = ui::Window::make(ui::Screen::mainBounds());
    window->setRootViewController(ui::NavigationController::make(page));
    window->makeKeyAndVisible();
    bool ended = testsupport::runUntil([&] { return end->ended; }, 30);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
    window->setRootViewController(nullptr);
    return ended ? ms : -1;
}

struct PreWarm {
    double mainThread { 0 }; // building the web view and starting its reuse page
    double shown { -1 }; // until the reuse page shows
};

// What the pool's launch task does, timed.
PreWarm preWarm()
{
    PreWarm cost;
    auto start = Clock::now();
    auto webView = ZBNWKWebView::make({});
    webView->loadReusePage();
    cost.mainThread = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (testsupport::runUntil([&] { return webView->title() == "ZBNWebKit-Reuse" && webView->estimatedProgress() >= 1.0; }, 30))
        cost.shown = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return cost;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void printTimes(const char* name, const std::vector<double>& times)
{
    std::printf("%s (median)  %.1f ms  (min %.1f, max %.1f)\n", name, median(times), *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()));
}

int measure(int rounds, bool sharedWebProcess)
{
    base::setLogSink([](const std::string&) {});
    ::setenv("GDK_CORE_DEVICE_EVENTS", "1", 1);
    int argc = 1;
    static char name[] = "kit-pool-bench";
    static char* args[] = { name, nullptr };
    char** argv = args;
    gtkbackend::Options options;
    options.sharedWebProcess = sharedWebProcess;
    if (!gtkbackend::install(argc, argv, options)) {
        std::fprintf(stderr, "kit-pool-bench: no display (run under xvfb-run)\n");
        return 2;
    }
    base::Bundle::setMainBundle(SITESHELL_SOURCE_DIR "/resources");
    testsupport::LocalHttpServer server;
    server.setResponse("/page", testsupport::HttpResponse("<html><head><title>page</title></head><body><p>A small page.</p></body></html>"));
    const std::string address = server.url("/page");

    // One load first, so neither kind pays for the engine's process-wide start.
    cold(address);
    settle(0.5);

    std::vector<double> coldTimes;
    std::vector<double> pooledTimes;
    std::vector<double> preWarmMain;
    std::vector<double> preWarmShown;
    for (int round = 0; round < rounds; ++round) {
        bool coldFirst = round % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            bool isCold = (turn == 0) == coldFirst;
            double ms = isCold ? cold(address) : pooled(address);
            if (ms < 0) {
                std::fprintf(stderr, "kit-pool-bench: a load did not end in time\n");
                return 1;
            }
            (isCold ? coldTimes : pooledTimes).push_back(ms);
            settle(0.3);
        }
        auto cost = preWarm();
        if (cost.shown < 0) {
            std::fprintf(stderr, "kit-pool-bench: a reuse page did not show in time\n");
            return 1;
        }
        preWarmMain.push_back(cost.mainThread);
        preWarmShown.push_back(cost.shown);
        settle(0.3);
    }
    // The kit page: its own request is the one measured; its home load (the same address)
    // comes after.
    KXConfig::setSharedInstance(KXConfig::fromObject({ { "url", address } }));
    std::vector<double> coldPageTimes;
    std::vector<double> pooledPageTimes;
    for (int round = 0; round < rounds; ++round) {
        bool coldFirst = round % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            bool isCold = (turn == 0) == coldFirst;
            double ms = openKitPage(address, !isCold);
            if (ms < 0) {
                std::fprintf(stderr, "kit-pool-bench: a kit page's load did not end in time\n");
                return 1;
            }
            (isCold ? coldPageTimes : pooledPageTimes).push_back(ms);
            settle(0.3);
        }
    }

    std::printf("set-up            %s\n", sharedWebProcess ? "one web process for every web view (the app's)" : "one web process per web view");
    std::printf("rounds            %d\n", rounds);
    printTimes("cold  ", coldTimes);
    printTimes("pooled", pooledTimes);
    double pooledMedian = median(pooledTimes);
    std::printf("ratio cold/pooled %.2f\n", pooledMedian > 0 ? median(coldTimes) / pooledMedian : 0.0);
    printTimes("kit page, cold  ", coldPageTimes);
    printTimes("kit page, pooled", pooledPageTimes);
    double pooledPageMedian = median(pooledPageTimes);
    std::printf("kit page ratio cold/pooled %.2f\n", pooledPageMedian > 0 ? median(coldPageTimes) / pooledPageMedian : 0.0);
    printTimes("pre-warm, main thread   ", preWarmMain);
    printTimes("pre-warm, reuse page shown", preWarmShown);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 10;
    std::string setUp;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument.rfind("--set-up=", 0) == 0)
            setUp = argument.substr(9);
        else
            rounds = std::max(1, std::atoi(argv[i]));
    }
    if (setUp == "shared" || setUp == "per-view")
        return measure(rounds, setUp == "shared");
    // Each set-up needs a process of its own: whether web views share a web process is decided
    // when the engine starts.
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        std::fprintf(stderr, "kit-pool-bench: cannot find its own program\n");
        return 2;
    }
    int status = 0;
    for (const char* each : { "shared", "per-view" }) {
        std::string command = "'" + self.string() + "' " + std::to_string(rounds) + " --set-up=" + each;
        std::fflush(stdout);
        if (int result = std::system(command.c_str()); result != 0)
            status = 1;
        std::printf("\n");
    }
    return status;
}

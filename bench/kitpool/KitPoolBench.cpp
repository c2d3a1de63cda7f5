// Time from asking for a kit web view to the end of its first load, on the real engine, for a
// web view lent by the pool (built and pre-warmed on the reuse page beforehand) against one
// built cold at the moment of asking; and the same for a kit page, from creating the page to
// its first load finished, on a pooled web view against one built cold. Run under Xvfb:
//
//     xvfb-run -a build/bench/kit-pool-bench [rounds]
//
// Each round serves one small page from a loopback server; the two kinds alternate so the
// machine's load falls on both alike. Prints the median of each and the ratio cold / pooled.
#include "app/KXConfig.h"
#include "base/Bundle.h"
#include "base/Log.h"
#include "support/GtkTestLoop.h"
#include "support/LocalHttpServer.h"
#include "ui/NavigationController.h"
#include "ui/Device.h"
#include "ui/Window.h"
#include "web/kit/WKWebView+ExternalNavigationDelegates.h"
#include "web/kit/ZBNWKWebViewPool.h"
#include "web/kit/ZBNWebViewController.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// Has the pool build its idle web view and waits until it is ready, on its reuse page; then
// the app goes idle for a moment, as it would between launch and the first kit page.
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
// web view for `pooled` and none otherwise.
double openKitPage(const std::string& address, bool pooled)
{
    auto& pool = ZBNWKWebViewPool::sharedInstance();
    pool._clearReusableWebViews();
    if (pooled)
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    base::setLogSink([](const std::string&) {});
    if (!testsupport::installGtkBackend()) {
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
    }
    // The kit page: the page's own request is the one measured; its home load (the same
    // address) comes after.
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

    auto report = [](const char* what, const std::vector<double>& cold, const std::vector<double>& pooled) {
        double coldMedian = median(cold);
        double pooledMedian = median(pooled);
        std::printf("%s\n", what);
        std::printf("cold   (median)   %.1f ms  (min %.1f, max %.1f)\n", coldMedian,
            *std::min_element(cold.begin(), cold.end()), *std::max_element(cold.begin(), cold.end()));
        std::printf("pooled (median)   %.1f ms  (min %.1f, max %.1f)\n", pooledMedian,
            *std::min_element(pooled.begin(), pooled.end()), *std::max_element(pooled.begin(), pooled.end()));
        std::printf("ratio cold/pooled %.2f\n", pooledMedian > 0 ? coldMedian / pooledMedian : 0.0);
    };
    std::printf("rounds            %d\n", rounds);
    report("kit web view: asked for to first load finished", coldTimes, pooledTimes);
    report("kit page: created to first load finished", coldPageTimes, pooledPageTimes);
    return 0;
}

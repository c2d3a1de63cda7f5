// Time from asking for a kit web view to the end of its first load, on the real engine, for a
// web view lent by the pool (built and pre-warmed on the reuse page beforehand) against one
// built cold at the moment of asking. Run under Xvfb:
//
//     xvfb-run -a build/bench/kit-pool-bench [rounds]
//
// Each round serves one small page from a loopback server; the two kinds alternate so the
// machine's load falls on both alike. Prints the median of each and the ratio cold / pooled.
#include "base/Bundle.h"
#include "base/Log.h"
#include "support/GtkTestLoop.h"
#include "support/LocalHttpServer.h"
#include "web/kit/WKWebView+ExternalNavigationDelegates.h"
#include "web/kit/ZBNWKWebViewPool.h"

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

double pooled(const std::string& address)
{
    ZBNWKWebViewPool pool;
    pool._prepareReuseWebView();
    // The pre-warmed web view is ready once its reuse page is shown; then the app goes idle
    // for a moment, as it would between launch and the first kit page.
    testsupport::runUntil([&] {
        auto idle = pool.reusableWebViewSet();
        return !idle.empty() && idle[0]->title() == "ZBNWebKit-Reuse" && idle[0]->estimatedProgress() >= 1.0;
    },
        30);
    settle(0.5);
    auto holder = std::make_shared<Holder>();
    auto asked = Clock::now();
    auto webView = pool.getReusedWebViewForHolder(holder);
    return loadFrom(asked, *webView, address);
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
    double coldMedian = median(coldTimes);
    double pooledMedian = median(pooledTimes);
    std::printf("rounds            %d\n", rounds);
    std::printf("cold   (median)   %.1f ms  (min %.1f, max %.1f)\n", coldMedian,
        *std::min_element(coldTimes.begin(), coldTimes.end()), *std::max_element(coldTimes.begin(), coldTimes.end()));
    std::printf("pooled (median)   %.1f ms  (min %.1f, max %.1f)\n", pooledMedian,
        *std::min_element(pooledTimes.begin(), pooledTimes.end()), *std::max_element(pooledTimes.begin(), pooledTimes.end()));
    std::printf("ratio cold/pooled %.2f\n", pooledMedian > 0 ? coldMedian / pooledMedian : 0.0);
    return 0;
}

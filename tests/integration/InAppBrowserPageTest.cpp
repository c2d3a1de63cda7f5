// The in-app browser in the real engine does what a browser does with what no page shows and
// with slow or failing loads: a tel: link (or another app's link) the user clicks goes to the
// system and the page stays; a slow page shows the progress bar under the browser's bar until
// it has loaded; a load that fails shows the address and the reason in the page's place, and
// the log says the same.
#include "common/CapturedLog.h"
#include "common/CaseName.h"
#include "support/GtkTestLoop.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingOpener.h"
#include "support/Xdotool.h"

#include "base/RunLoop.h"
#include "gtk/GioURLOpener.h"
#include "ui/NavigationController.h"
#include "ui/ProgressView.h"
#include "ui/TextView.h"
#include "ui/URLOpener.h"
#include "ui/Window.h"
#include "wk/SafariViewController.h"
#include "wk/WebView.h"

#include <gtest/gtest.h>

using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

namespace {

// Builds a 375 x 667 window holding the in-app browser inside a navigation controller, with a
// recording URL opener installed so that links handed to the system are captured instead of
// launched. Each test opens an address, then runs the main loop with runUntil or runFor until the
// web view's title, the progress view or the failure view reaches the state it checks. TearDown
// clears the root controller before dropping the browser and window, and installs a GIO opener so
// that later tests in the process hand links to the system again.
class InAppBrowserPage : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a display (ctest runs under xvfb-run)";
        ASSERT_TRUE(testsupport::installGtkBackend());
        // Installed before any browser exists, so every hand-off a page makes lands in m_opener.
        ui::URLOpener::install(m_opener);
    }

    void TearDown() override
    {
        // The window is null when SetUp skipped or a test never called open.
        if (m_window)
            m_window->setRootViewController(nullptr);
        m_browser.reset();
        m_window.reset();
        ui::URLOpener::install(std::make_shared<gtkbackend::GioURLOpener>());
    }

    void open(const std::string& address)
    {
        m_browser = std::make_shared<wk::SafariViewController>(address);
        m_window = ui::Window::make({ 0, 0, 375, 667 });
        m_window->setRootViewController(ui::NavigationController::make(m_browser));
        m_window->makeKeyAndVisible();
        // Reading view makes the controller build its views now, before the tests read webView,
        // progressView or failureView.
        m_browser->view();
    }

    bool runUntil(const std::function<bool()>& done, double seconds = 20) { return testsupport::runUntil(done, seconds); }
    // Waits by scheduling a timer on the main queue and running the loop until it fires; the limit
    // of seconds + 10 keeps runUntil's own time-out from cutting the wait short, so 0.5 s runs
    // with a 10.5 s limit.
    void runFor(double seconds)
    {
        bool done = false;
        base::MainQueue::after(std::chrono::duration<double>(seconds), [&] { done = true; });
        testsupport::runUntil([&] { return done; }, seconds + 10);
    }

    std::shared_ptr<testsupport::RecordingOpener> m_opener = std::make_shared<testsupport::RecordingOpener>();
    std::shared_ptr<wk::SafariViewController> m_browser;
    std::shared_ptr<ui::Window> m_window;
};

struct HandOffCase {
    const char* name;
    const char* address;
};

class InAppBrowserHandOff : public InAppBrowserPage, public testing::WithParamInterface<HandOffCase> { };

// Clicked as a user would: a link over the whole page, below the browser's bar.
TEST_P(InAppBrowserHandOff, LinkGoesToTheSystemAndThePageStays)
{
    LocalHttpServer server;
    server.setResponse("/link.html", HttpResponse(std::string("<!doctype html><html><head><title>link</title></head><body style=\"margin:0\"><a href=\"")
        + GetParam().address + "\" style=\"position:fixed;left:0;top:0;width:100%;height:100%;display:block\">link</a></body></html>"));
    open(server.url("/link.html"));
    ASSERT_TRUE(runUntil([&] { return m_browser->webView()->title() == "link"; }));
    runFor(0.5);
    // The middle of the 375-wide window, below the browser's bar, where the full-page link is.
    ASSERT_TRUE(testsupport::driveOwnWindow(testsupport::pointerAt({ 187, 400 }) + "click 1"));
    ASSERT_TRUE(runUntil([&] { return !m_opener->opened().empty(); }));
    // The extra 0.3 s lets a second hand-off arrive, which the single-entry comparison below would
    // then catch.
    runFor(0.3);
    EXPECT_EQ(m_opener->opened(), std::vector<std::string> { GetParam().address });
    EXPECT_EQ(m_browser->webView()->URL(), server.url("/link.html")) << "the page did not navigate";
    EXPECT_TRUE(m_browser->failureView()->isHidden());
}

INSTANTIATE_TEST_SUITE_P(Links, InAppBrowserHandOff,
    testing::Values(HandOffCase { "Tel", "tel:+15550001" }, HandOffCase { "Mailto", "mailto:someone@example.test" }, HandOffCase { "Sms", "sms:+15550002" },
        HandOffCase { "AnotherApp", "weixin://dl/chat" }),
    testsupport::CaseName());

TEST_F(InAppBrowserPage, SlowPageShowsProgressUntilItHasLoaded)
{
    LocalHttpServer server;
    server.setResponse("/slow.html", HttpResponse("<html><head><title>slow</title></head><body>slow</body></html>").delayedBy(2));
    open(server.url("/slow.html"));
    // The server holds its answer for 2 s, so half a second after the request the page is still
    // loading and the progress bar must show.
    ASSERT_TRUE(runUntil([&] { return server.requests().size() == 1; }));
    runFor(0.5);
    EXPECT_FALSE(m_browser->progressView()->isHidden()) << "no progress while the page is slow";
    ASSERT_TRUE(runUntil([&] { return m_browser->webView()->title() == "slow"; }));
    ASSERT_TRUE(runUntil([&] { return m_browser->progressView()->isHidden(); }));
    EXPECT_TRUE(m_browser->failureView()->isHidden());
}

TEST_F(InAppBrowserPage, FailedLoadShowsTheAddressAndTheReasonInThePagesPlace)
{
    std::string address;
    {
        // The address comes from a server that is then stopped, so loading it fails.
        LocalHttpServer stopped;
        address = stopped.url("/gone.html");
        stopped.stop();
    }
    testsupport::CapturedLog log;
    open(address);
    ASSERT_TRUE(runUntil([&] { return !m_browser->failureView()->isHidden(); }));
    const std::string& text = m_browser->failureView()->text();
    EXPECT_NE(text.find("Cannot Open the Page"), std::string::npos) << text;
    EXPECT_NE(text.find(address), std::string::npos) << text;
    // Longer than the heading, four line breaks and the address together, so some reason text must
    // be present.
    EXPECT_GT(text.size(), std::string("Cannot Open the Page\n\n\n\n").size() + address.size()) << "no reason: " << text;
    EXPECT_TRUE(m_browser->progressView()->isHidden());
    // Exactly one log line per failed load, not one per retry or view update.
    EXPECT_EQ(log.countMentioning("web view: " + address + " did not load: "), 1u);
    EXPECT_FALSE(m_browser->failureView()->frame().isEmpty());
}

} // namespace

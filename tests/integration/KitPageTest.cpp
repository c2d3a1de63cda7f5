// The kit page on the real engine: kit-page as an embedder shows it (the first request with its
// cookies, a POST with its body, the configured chrome in the window's pixels), and the page
// in this process (an untitled script panel, a page covered by another and shown again).
#include "base/Bundle.h"
#include "support/Files.h"
#include "support/GtkTestLoop.h"
#include "support/KitHarness.h"
#include "support/LocalHttpServer.h"
#include "support/Png.h"
#include "support/ProgramFixture.h"
#include "support/ProgramRun.h"
#include "support/RunningProgram.h"
#include "support/Screenshot.h"
#include "support/WindowGrab.h"
#include "ui/AlertController.h"
#include "ui/ProgressView.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using testsupport::HttpResponse;
using testsupport::LocalHttpServer;
using testsupport::Rgb;
using testsupport::expectColour;
using testsupport::Screenshot;

namespace {

// A white page titled "own": served at /own and, delayed, at /slow, and the page whose white the
// chrome test samples below the navigation bar.
const char* whitePage = "<html><head><title>own</title></head><body style='margin:0;background:#ffffff'><p>own page</p></body></html>";

// Runs the kit-page program as a separate process against a local server, on a bundle under the
// fixture's root; each test writes the bundle's config first and then starts the program.
class KitPageProgram : public testsupport::ProgramFixture {
protected:
    void SetUp() override
    {
        // ProgramFixture's own set-up comes first, because it can skip the test; a skipped test
        // must not go on to copy files or serve pages.
        ProgramFixture::SetUp();
        if (IsSkipped())
            return;
        // The bar images go into the bundle before any run, so every test's program finds them.
        copyBarImages();
        m_server.setResponse("/own", HttpResponse(whitePage));
        m_server.setResponse("/form", HttpResponse("<html><head><title>posted</title></head><body>posted</body></html>"));
        // The configured home page (writeConfig points "url" at it); several tests replace it with
        // a 404 so that only the command line's address gives a page.
        m_server.setResponse("/home", HttpResponse("<html><head><title>home</title></head><body style='margin:0;background:#ffffff'>home</body></html>"));
    }

    // Takes the config by value and adds the home address; nlohmann's emplace does not overwrite,
    // so a config that already names a "url" keeps its own.
    void writeConfig(nlohmann::json config)
    {
        config.emplace("url", m_server.url("/home"));
        // The temporary stream truncates any earlier config and is flushed and closed at the end
        // of the statement, before the program is started.
        std::ofstream(m_root / "bundle" / "config.json") << config.dump();
    }

    // kit-page on the root's bundle until it exits after its screenshot; its exit status.
    int runKitPage(const std::vector<std::string>& arguments)
    {
        // Blocks until the program has taken its screenshot and exited; what it writes to its
        // error stream goes to errors.log, which errors() reads for the failure messages.
        return testsupport::runProgramWithScreenshot(KIT_PAGE_BINARY, m_root, 90, m_root / "errors.log", arguments);
    }
    std::string errors() const { return testsupport::readFile(m_root / "errors.log"); }

    LocalHttpServer m_server;
};

// The cookie given on the command line must travel on the very first request, not only on later
// ones.
TEST_F(KitPageProgram, TheFirstRequestCarriesTheCookies)
{
    writeConfig({ { "name", "Kit" } });
    ASSERT_EQ(runKitPage({ "--cookie", "a=1", m_server.url("/own") }), 0) << errors();
    auto own = m_server.requestsFor("/own");
    ASSERT_FALSE(own.empty()) << errors();
    EXPECT_EQ(own.front().method, "GET");
    // The whole header must be exactly "a=1": no other cookie can be in the store of a fresh root.
    EXPECT_EQ(own.front().header("Cookie"), "a=1");
}

// With the stored cookies or without, the POST keeps its method and body on the wire.
TEST_F(KitPageProgram, APostReachesTheSiteOnceWithItsBody)
{
    writeConfig({ { "name", "Kit" } });
    // Two runs against two paths, so that the second run's single POST is not counted together
    // with the first run's in the server's request log.
    for (bool cookieStorage : { false, true }) {
        SCOPED_TRACE(cookieStorage ? "with the cookie storage" : "without the cookie storage");
        m_server.setResponse(cookieStorage ? "/stored-form" : "/form", HttpResponse("<html><head><title>posted</title></head><body>posted</body></html>"));
        const std::string address = m_server.url(cookieStorage ? "/stored-form" : "/form");
        std::vector<std::string> arguments { "--post", "z=9" };
        if (cookieStorage)
            arguments.push_back("--cookie-storage");
        arguments.push_back(address);
        ASSERT_EQ(runKitPage(arguments), 0) << errors();
        auto form = m_server.requestsFor(cookieStorage ? "/stored-form" : "/form");
        // Exactly one request: a POST that was resent, or turned into a GET, would show up here as
        // a second entry.
        ASSERT_EQ(form.size(), 1u) << errors();
        EXPECT_EQ(form.front().method, "POST");
        EXPECT_EQ(form.front().body, "z=9");
    }
}

// Without a navigation bar the bar lies over the top of the page while the page loads.
TEST_F(KitPageProgram, TheProgressBarShowsWithoutANavigationBar)
{
    // Loading animation 1 in pure red, so the bar can be found by colour; with the action bar
    // turned off it has to sit at the very top.
    writeConfig({ { "name", "Kit" }, { "supportActionBar", false }, { "loadingAnimationType", 1 }, { "loadingAnimationColor", "#FF0000" },
        // The page stays on its own request while a real address that nothing gives is looked up.
        { "isLoadRealAddressByUrl", true } });
    m_server.setResponse("/home", HttpResponse("", 404, "text/plain"));
    // The page at /slow is held back by the server, so the window stays in its loading state long
    // enough to be photographed.
    m_server.setResponse("/slow", HttpResponse(whitePage).delayedBy(30));
    // Started directly rather than through runKitPage, so the window can be watched while the load
    // is still pending; the XDG directories under the root keep its settings and cache apart from
    // the user's.
    testsupport::RunningProgram app({ KIT_PAGE_BINARY, "--bundle", (m_root / "bundle").string(), m_server.url("/slow") },
        { { "XDG_CONFIG_HOME", (m_root / "config").string() }, { "XDG_CACHE_HOME", (m_root / "cache").string() } }, m_root / "app.txt");
    const bool seen = testsupport::waitForPictureOfProcess(app.pid(), (m_root / "shot.png").string(), [&](const Screenshot& shot) {
        // The window is measured in points of a 375-wide screen: a 750-pixel-wide shot gives scale
        // 2, so rows 0 to 139 are scanned and more than 20 red pixels are needed.
        const double scale = shot.width() / 375.0;
        int bar = 0;
        for (int y = 0; y < static_cast<int>(70 * scale); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const Rgb c = shot.at(x, y);
                // Strongly red pixels only, matching the configured #FF0000.
                bar += c.r > 200 && c.g < 60 && c.b < 60;
            }
        }
        return bar > 10 * scale;
    }, 20);
    EXPECT_TRUE(seen) << "no progress bar at the top of the page\n" << app.log();
    // The program must really have asked for the slow page, which shows that the bar was drawn
    // during that load.
    EXPECT_TRUE(m_server.waitForRequests("/slow", 1, 20)) << "the page was still waiting for its site";
}

// An address on a port the engine will not use ends as a failed load, named in the log.
TEST_F(KitPageProgram, AnAddressTheEngineRefusesEndsAsAFailure)
{
    writeConfig({ { "name", "Kit" }, { "loadingAnimationType", 1 }, { "isLoadRealAddressByUrl", true } });
    m_server.setResponse("/home", HttpResponse("", 404, "text/plain"));
    // The run itself still exits with status 0; the failure only shows in the log.
    ASSERT_EQ(runKitPage({ "http://127.0.0.1:6000/" }), 0) << errors();
    // The web view's line names the refused address, and the program's own line reports the failed
    // load.
    EXPECT_NE(errors().find("web view: http://127.0.0.1:6000/ did not load: "), std::string::npos) << errors();
    EXPECT_NE(errors().find("kit-page: load failed: "), std::string::npos) << errors();
}

// Launched in landscape, the guide is built portrait-shaped and turned, and covers the window.
TEST_F(KitPageProgram, TheGuideCoversTheScreenInLandscape)
{
    // One guide page is configured; its image is written at 2x the size of a 375x667 portrait
    // screen.
    writeConfig({ { "name", "Kit" }, { "guide", 1 }, { "supportActionBar", true } });
    testsupport::writeFile(m_root / "bundle" / "guide0@2x.png", testsupport::bilevelPng(750, 1334));
    // A landscape screen: the guide, built portrait-shaped, must be turned to fill it.
    ASSERT_EQ(runKitPage({ "--screen", "667x375", m_server.url("/own") }), 0) << errors();
    Screenshot shot((m_root / "shot.png").string());
    ASSERT_TRUE(shot.valid());
    ASSERT_GT(shot.width(), shot.height());
    const double scale = shot.width() / 667.0;
    int guide = 0;
    int all = 0;
    // Starts 20 points down, below the status bar, and samples every third pixel in each
    // direction; at scale 2 the first row scanned is y=40.
    for (int y = static_cast<int>(20 * scale); y < shot.height(); y += 3) {
        for (int x = 0; x < shot.width(); x += 3) {
            const Rgb c = shot.at(x, y);
            guide += c.r < 40 && c.g < 40 && c.b < 40;
            ++all;
        }
    }
    // More than 90% of the samples must be near-black; the integer division rounds the threshold
    // down, e.g. 1000 samples need more than 900.
    EXPECT_GT(guide, all * 9 / 10) << "the black guide covers " << guide * 100 / all << "% below the status bar";
}

TEST_F(KitPageProgram, ShowsTheConfiguredChrome)
{
    // Three tool-bar entries, each with the action "@" plus its icon name.
    nlohmann::json menu = nlohmann::json::array();
    for (const char* icon : { "back", "home", "refresh" })
        menu.push_back({ { "action", std::string("@") + icon }, { "text", icon }, { "icon", icon } });
    writeConfig({
        { "name", "Kit" },
        { "titleBarText", "Kit Title" },
        { "titleColor", "#FFFFFF" },
        { "actionBarColor", "#1E88E5" },
        { "statusBarColor", "#1565C0" },
        { "supportActionBar", true },
        { "supportNavigator", true },
        { "menuBackgroundColor", "#FAFAFA" },
        { "menuTextColor", "#1E88E5" },
        { "menu", menu },
        { "leftActionBarIcons", { { { "action", "@sideBar" }, { "icon", "home" } } } },
        { "sideBar", { { { "action", "@home" }, { "text", "Home" }, { "icon", "home" } } } },
        // The page stays on its own request while a real address that nothing gives is looked up.
        { "isLoadRealAddressByUrl", true },
    });
    // The home page fails, so what is seen under the chrome is the command line's /own page.
    m_server.setResponse("/home", HttpResponse("", 404, "text/plain"));
    ASSERT_EQ(runKitPage({ m_server.url("/own") }), 0) << errors();
    Screenshot image((m_root / "shot.png").string());
    ASSERT_TRUE(image.valid());
    // The shot must be a 375x667-point screen at some scale, within one point of height, for the
    // fixed point coordinates below to land on the intended bars.
    const double scale = image.width() / 375.0;
    ASSERT_NEAR(image.height() / scale, 667, 1);
    // Converts point coordinates to pixels by truncation, e.g. at scale 2 the point (187, 10)
    // becomes pixel (374, 20).
    auto at = [&](double x, double y) { return image.at(static_cast<int>(x * scale), static_cast<int>(y * scale)); };
    // Hands the rectangle, converted to pixels, and the expected background colour to drawnPixels;
    // the tests use the count as evidence that something is drawn on the bar.
    auto drawn = [&](double x0, double y0, double x1, double y1, const Rgb& background) {
        return image.drawnPixels(static_cast<int>(x0 * scale), static_cast<int>(y0 * scale), static_cast<int>(x1 * scale), static_cast<int>(y1 * scale), background);
    };

    const Rgb bar { 0x1E, 0x88, 0xE5 };
    // The status-bar strip at the top takes statusBarColor, not the bar's own colour.
    expectColour(at(187, 10), { 0x15, 0x65, 0xC0 }, "status-bar strip");
    expectColour(at(300, 24), bar, "navigation bar");
    // The title text lies in the middle of the navigation bar, which spans points 20 to 64 in
    // height.
    EXPECT_GT(drawn(120, 20, 255, 64, bar), 20) << "the title";
    // The left 60 points hold the button from leftActionBarIcons.
    EXPECT_GT(drawn(0, 20, 60, 64, bar), 10) << "the side-menu button";
    expectColour(at(3, 667 - 3), { 0xFA, 0xFA, 0xFA }, "tool bar");
    // The bottom 44 points are the tool bar holding the three menu buttons.
    EXPECT_GT(drawn(0, 667 - 44, 375, 667, { 0xFA, 0xFA, 0xFA }), 50) << "the tool-bar buttons";
    expectColour(at(30, 500), { 0xFF, 0xFF, 0xFF }, "the page");
    // The white page seen at (30, 500) is the requested /own page.
    EXPECT_FALSE(m_server.requestsFor("/own").empty());
}

TEST_F(KitPageProgram, RefusesABadCommandLine)
{
    struct Refusal {
        std::vector<std::string> arguments;
        const char* line;
    };
    // Each case pairs bad arguments with the first line the program must print to its error
    // stream; the "a=2" and "y" cases show that a second --cookie or --post is refused.
    const Refusal refusals[] = {
        { {}, "kit-page: a URL is needed" },
        { { "--cookie", "a" , "http://127.0.0.1/" }, "kit-page: --cookie: bad value \"a\"" },
        { { "--cookie", "a=1", "--cookie", "a=2", "http://127.0.0.1/" }, "kit-page: --cookie: bad value \"a=2\"" },
        { { "--post", "x", "--post", "y", "http://127.0.0.1/" }, "kit-page: --post: bad value \"y\"" },
        { { "http://127.0.0.1/a", "http://127.0.0.1/b" }, "kit-page: bad argument \"http://127.0.0.1/b\"" },
        { { "no-scheme" }, "kit-page: bad argument \"no-scheme\"" },
        { { "--open-url", "wx1://x", "http://127.0.0.1/" }, "kit-page: unknown option --open-url" },
        { { "--screen", "wide", "http://127.0.0.1/" }, "kit-page: --screen: bad value \"wide\"" },
        { { "javascript:alert(1)" }, "kit-page: bad argument \"javascript:alert(1)\"" },
        { { "JavaScript:void(0)" }, "kit-page: bad argument \"JavaScript:void(0)\"" },
        { { "--post", "z=9", "file:///tmp/form" }, "kit-page: --post needs an http or https URL, not \"file:///tmp/form\"" },
        { { "--post", "z=9", "kwebkit://reuse-webView" }, "kit-page: --post needs an http or https URL, not \"kwebkit://reuse-webView\"" },
    };
    for (const auto& refusal : refusals) {
        // Runs the program synchronously and collects its exit status and both output streams.
        auto run = testsupport::runCommand(KIT_PAGE_BINARY, refusal.arguments, true);
        // Every refusal exits with status 2, whereas --help exits with 0.
        EXPECT_EQ(run.status, 2) << refusal.line;
        // rfind at position 0 returning 0 means the error stream starts with the expected line.
        EXPECT_EQ(run.err.rfind(refusal.line, 0), 0u) << run.err;
        // After the reason, the usage text follows.
        EXPECT_NE(run.err.find("usage: kit-page [options]"), std::string::npos);
    }
    auto help = testsupport::runCommand(KIT_PAGE_BINARY, { "--help" }, true);
    EXPECT_EQ(help.status, 0);
    // The help goes to standard output and names the cookie option's form.
    EXPECT_NE(help.out.find("--cookie NAME=VALUE"), std::string::npos) << help.out;
}

// The page in this process, on the real engine.
class KitPageInWindow : public testing::Test {
protected:
    // Runs once for the suite; without a display every test of the suite fails here.
    static void SetUpTestSuite() { ASSERT_TRUE(testsupport::installGtkBackend()) << "no display"; }
    // Each test reads the resources from the source tree's bundle.
    void SetUp() override { base::Bundle::setMainBundle(SITESHELL_SOURCE_DIR "/resources"); }

    LocalHttpServer server;
};

TEST_F(KitPageInWindow, AScriptAlertIsUntitledWithOk)
{
    // The alert opens 50 ms after the page starts running; the title change afterwards only
    // happens once the alert has been answered.
    server.setResponse("/alert", HttpResponse("<html><body><script>setTimeout(function () { alert('hi'); document.title = 'answered'; }, 50);</script></body></html>"));
    auto harness = testsupport::KitHarnessPage::open(server.url("/alert"));
    ASSERT_TRUE(harness->waitForLoads(1));
    std::shared_ptr<ui::AlertController> alert;
    // Turns the loop until the page presents a controller, and only stops once it is an alert
    // controller.
    ASSERT_TRUE(testsupport::runUntil([&] {
        alert = std::dynamic_pointer_cast<ui::AlertController>(harness->page()->presentedViewController());
        return alert != nullptr;
    }));
    // A script alert has no title; only its message, "hi", is shown.
    EXPECT_FALSE(alert->alertTitle());
    EXPECT_EQ(alert->message(), "hi");
    ASSERT_EQ(alert->actions().size(), 1u);
    // A single button with the page's own OK text.
    EXPECT_EQ(alert->actions().front()->title(), "确定");
    // Pressing the button lets the script go on, so the new title proves that the alert returned
    // to the page.
    alert->performActionAtIndex(0);
    EXPECT_TRUE(testsupport::runUntil([&] { return harness->webView()->title() == "answered"; }));
    harness->close();
}

// Stopped by the page while it waits for the site, the load ends with the engine's own word
// for a cancelled load: the page hears the platform's cancel code, and its delegate and its
// bar hear of no failure.
TEST_F(KitPageInWindow, AStoppedLoadIsNoFailure)
{
    // Records the code of every failure the page reports to its delegate; the test expects none.
    struct FailureRecorder final : ZBNWebViewControllerDelegate {
        void didFailLoadWithError(ZBNWebViewController&, const wk::Error& error) override { codes.push_back(error.code); }
        std::vector<int> codes;
    };
    server.setResponse("/slow", HttpResponse("<html><body>late</body></html>").delayedBy(20));
    auto harness = testsupport::KitHarnessPage::open(server.url("/slow"));
    auto recorder = std::make_shared<FailureRecorder>();
    harness->page()->setDelegate(recorder);
    // Waits until the request is at the server (the response is held back), so the stop arrives
    // while the load is pending.
    ASSERT_TRUE(testsupport::runUntil([&] { return !server.requestsFor("/slow").empty(); }, 30));
    harness->page()->stopLoading();
    // The stopped load still ends, as a failed load at the harness level.
    ASSERT_TRUE(harness->waitForLoads(1));
    EXPECT_EQ(harness->failedLoads(), 1);
    // The harness sees the cancel code, which is not counted as an error further up.
    EXPECT_EQ(harness->lastErrorCode(), wk::Error::cancelledCode) << harness->lastError();
    EXPECT_TRUE(recorder->codes.empty());
    // The progress bar is not left at the value for a failed load.
    EXPECT_NE(harness->page()->progressView()->progress(), ZBNWebViewController::failedLoadProgress);
    harness->close();
}

TEST_F(KitPageInWindow, ACoveredPageKeepsItsPlace)
{
    std::string tall = "<html><head><title>tall</title></head><body style='margin:0'><div style='height:5000px'>top</div></body></html>";
    server.setResponse("/tall", HttpResponse(tall));
    auto harness = testsupport::KitHarnessPage::open(server.url("/tall"));
    ASSERT_TRUE(harness->waitForLoads(1));
    harness->evaluate("window.scrollTo(0, 800)");
    // Scrolling can happen asynchronously, so the loop runs until the page reports exactly 800.
    ASSERT_TRUE(testsupport::runUntil([&] { auto y = harness->evaluate("window.scrollY"); return y && y->is_number() && y->get<double>() == 800; }));
    // The number of requests before covering the page, to show afterwards that nothing was fetched
    // again.
    const size_t requests = server.requests().size();

    auto* navigation = harness->page()->navigationController();
    ASSERT_TRUE(navigation);
    // An empty controller is pushed over the page without animation; the loop is then run for 0.3
    // s with a condition that never holds, as a pause.
    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    testsupport::runUntil([] { return false; }, 0.3);
    navigation->popViewController(false);
    testsupport::runUntil([] { return false; }, 0.3);

    // The page kept its address and scroll position, made no new request and is still in a window.
    EXPECT_EQ(harness->webView()->URL(), server.url("/tall"));
    auto y = harness->evaluate("window.scrollY");
    ASSERT_TRUE(y && y->is_number());
    EXPECT_EQ(y->get<double>(), 800);
    EXPECT_EQ(server.requests().size(), requests) << "nothing loaded again";
    EXPECT_EQ(harness->page()->view()->window() != nullptr, true);
    harness->close();
}

} // namespace

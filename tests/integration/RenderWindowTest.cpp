// The desktop window host draws the view tree with Cairo, stacks web views between the chrome
// painted before and after them, paints the status-bar strip on top, follows window resizes and
// draws views beyond its edge ahead of their showing.
// Pixels are read back from the real window under Xvfb.
#include "base/RunLoop.h"
#include "gtk/GtkBackend.h"
#include "gtk/GtkWindowHost.h"
#include "gtk/ViewTreePainter.h"
#include "gtk/WebKitEngine.h"
#include "ui/Application.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Device.h"
#include "ui/GraphicsContext.h"
#include "ui/NavigationController.h"
#include "ui/Toolbar.h"
#include "ui/ViewController.h"
#include "ui/Window.h"
#include "common/ScratchFolder.h"
#include "support/GtkTestLoop.h"
#include "support/Screenshot.h"
#include "support/Xdotool.h"
#include "wk/WebView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

using gtkbackend::GtkWindowHost;
using testsupport::Rgb;
using testsupport::runUntil;
using testsupport::Screenshot;

constexpr Rgb kStrip { 0, 255, 0 };
constexpr Rgb kTopBar { 255, 0, 0 };
constexpr Rgb kBottomBar { 0, 0, 255 };
constexpr Rgb kWhite { 255, 255, 255 };
constexpr Rgb kPage { 255, 255, 0 };
// A page all in kPage's colour.
constexpr const char* kPageAddress = "data:text/html,<html><body style='margin:0;background:%23ffff00'></body></html>";
// The same colour over a page taller than the window, for scrolls.
constexpr const char* kTallPageAddress = "data:text/html,<html><body style='margin:0;height:3000px;background:%23ffff00'></body></html>";

ui::Color color(Rgb c) { return { c.r / 255.0, c.g / 255.0, c.b / 255.0, 1 }; }

// A one-line text view, as a label draws itself.
class TextView final : public ui::View {
public:
    TextView(ui::Rect frame, std::string text)
        : View(frame)
        , m_text(std::move(text))
    {
    }
    void draw(ui::GraphicsContext& context) const override
    {
        context.drawText(m_text, bounds(), ui::Font::boldSystemFont(20), ui::Color::black(), ui::TextAlignment::Center);
    }

private:
    std::string m_text;
};

class RenderWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(testsupport::installGtkBackend()) << "no display";
    }

    void SetUp() override
    {
        ui::Application::shared().reset();
        m_scratch.emplace("siteshell-render");
        m_path = (m_scratch->path() / "shot.png").string();
    }

    void TearDown() override
    {
        m_scratch.reset();
        // Back to the profile's portrait size for the next test.
        if (auto* h = host()) {
            auto size = ui::Device::current().screenSize;
            gtk_window_resize(GTK_WINDOW(h->toplevel()), static_cast<int>(size.width), static_cast<int>(size.height));
            runUntil([&] { return !m_window || (m_window->bounds().size == size && h->isSettled()); });
        }
    }

    static GtkWindowHost* host() { return dynamic_cast<GtkWindowHost*>(ui::WindowHost::current()); }

    // A window whose root view holds a red bar under the status bar, a blue bar at the
    // bottom and a line of text in between.
    std::shared_ptr<ui::View> showChrome()
    {
        auto bounds = ui::Screen::mainBounds();
        m_window = std::make_shared<ui::Window>(bounds);
        auto controller = std::make_shared<ui::ViewController>();
        auto root = controller->view();
        root->setBackgroundColor(color(kWhite));
        m_window->setRootViewController(controller);
        m_controller = controller;
        return root;
    }

    // A navigation bar (red, with a title) under the status bar and a tool bar (blue, two
    // items) at the bottom.
    void addBars(ui::View& root)
    {
        auto bounds = ui::Screen::mainBounds();
        auto navigationBar = std::make_shared<ui::NavigationBar>();
        navigationBar->setFrame({ 0, 20, bounds.size.width, ui::NavigationBar::height });
        navigationBar->setTranslucent(false);
        navigationBar->setBarTintColor(color(kTopBar));
        navigationBar->setTitle("Title");
        navigationBar->setAutoresizingMask(ui::View::FlexibleWidth | ui::View::FlexibleBottomMargin);
        root.addSubview(navigationBar);
        auto toolbar = ui::Toolbar::make({ 0, bounds.size.height - 49, bounds.size.width, 49 });
        toolbar->setTranslucent(false);
        toolbar->setBarTintColor(color(kBottomBar));
        toolbar->setItems({ ui::BarButtonItem::makeWithTitle("One", ui::BarButtonItem::Style::Plain, {}, ""),
            ui::BarButtonItem::makeWithTitle("Two", ui::BarButtonItem::Style::Plain, {}, "") });
        toolbar->setAutoresizingMask(ui::View::FlexibleWidth | ui::View::FlexibleTopMargin);
        root.addSubview(toolbar);
        root.layoutIfNeeded();
    }

    void show()
    {
        m_window->makeKeyAndVisible();
        ASSERT_TRUE(runUntil([] { return host()->isSettled(); }));
    }

    // Waits until the page's colour shows at (x, y) and the window has drawn all it was asked to.
    bool pageShowsAt(int x, int y)
    {
        return runUntil([&] {
            host()->writeScreenshot(m_path);
            Screenshot shot(m_path);
            return shot.valid() && shot.at(x, y) == kPage && host()->isSettled();
        });
    }

    Screenshot screenshot()
    {
        EXPECT_TRUE(host()->writeScreenshot(m_path));
        return Screenshot(m_path);
    }

    std::optional<testsupport::ScratchFolder> m_scratch;
    std::string m_path;
    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<ui::ViewController> m_controller;
};

// The resident size, in KiB, of the shared-memory segments this process has attached (Cairo sends
// images to the X server through them).
long sharedSegmentsKiB()
{
    std::ifstream maps("/proc/self/smaps");
    long total = 0;
    bool segment = false;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first.find('-') != std::string::npos && first.find(':') == std::string::npos) {
            segment = line.find("/SYSV") != std::string::npos;
        } else if (segment && first == "Rss:") {
            long kib = 0;
            words >> kib;
            total += kib;
        }
    }
    return total;
}

// Counts its drawings.
class CountingView final : public ui::View {
public:
    using View::View;
    void draw(ui::GraphicsContext&) const override { ++drawings; }
    mutable int drawings { 0 };
};

TEST_F(RenderWindowTest, PanelBeyondTheEdgeIsDrawnAheadOnceWhenTheLoopIsIdle)
{
    auto root = showChrome();
    auto panel = std::make_shared<CountingView>(ui::Rect { -230, 0, 230, 667 });
    panel->addSubview(std::make_shared<TextView>(ui::Rect { 50, 100, 170, 44 }, "Row 0"));
    root->addSubview(panel);
    show();
    ASSERT_EQ(panel->drawings, 0) << "the window does not draw what lies beyond its edge";

    m_window->drawAhead(*panel);
    m_window->drawAhead(*panel);
    EXPECT_EQ(panel->drawings, 0) << "not at once: when the main loop has nothing else to do";
    ASSERT_TRUE(runUntil([&] { return panel->drawings > 0; }));
    for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) { }
    EXPECT_EQ(panel->drawings, 1) << "asked twice before the loop was idle, drawn once";
    ASSERT_TRUE(host()->isSettled());
    auto shot = screenshot();
    EXPECT_EQ(shot.at(5, 300), kWhite) << "nothing of it shows in the window";
}

TEST_F(RenderWindowTest, DrawsBarsTextAndStatusStrip)
{
    ui::Application::shared().setStatusBarBackgroundColor(color(kStrip));
    auto root = showChrome();
    addBars(*root);
    root->addSubview(std::make_shared<TextView>(ui::Rect { 0, 300, 375, 40 }, "Hello, siteshell"));
    show();

    auto shot = screenshot();
    ASSERT_TRUE(shot.valid());
    ASSERT_EQ(shot.width(), 375);
    ASSERT_EQ(shot.height(), 667);
    struct Probe {
        int x, y;
        Rgb expected;
    } probes[] = {
        { 5, 5, kStrip },
        { 370, 15, kStrip },
        { 5, 25, kTopBar },
        { 200, 60, kTopBar },
        { 5, 625, kBottomBar },
        { 370, 660, kBottomBar },
        { 5, 200, kWhite },
        { 5, 320, kWhite },
    };
    for (auto& probe : probes)
        EXPECT_EQ(shot.at(probe.x, probe.y), probe.expected) << "at " << probe.x << ", " << probe.y;
    EXPECT_GT(shot.darkPixels(80, 300, 295, 340), 50) << "no text drawn";
    EXPECT_EQ(shot.darkPixels(0, 100, 375, 290), 0);
}

TEST_F(RenderWindowTest, RepaintsChangedViewsAndHiddenStrip)
{
    ui::Application::shared().setStatusBarBackgroundColor(color(kStrip));
    auto root = showChrome();
    addBars(*root);
    show();

    // The navigation bar turns blue; the status bar hides, leaving the white root view.
    static_cast<ui::NavigationBar&>(*root->subviews()[0]).setBarTintColor(color(kBottomBar));
    ui::Application::shared().setStatusBarHidden(true);
    ASSERT_TRUE(runUntil([] { return host()->isSettled(); }));
    auto shot = screenshot();
    ASSERT_TRUE(shot.valid());
    EXPECT_EQ(shot.at(5, 5), kWhite);
    EXPECT_EQ(shot.at(5, 30), kBottomBar);

    // A moved view leaves no trace where it was.
    root->subviews()[0]->setFrame({ 0, 200, 375, 44 });
    ASSERT_TRUE(runUntil([] { return host()->isSettled(); }));
    auto moved = screenshot();
    EXPECT_EQ(moved.at(5, 30), kWhite);
    EXPECT_EQ(moved.at(5, 220), kBottomBar);
}

TEST_F(RenderWindowTest, StacksWebContentBetweenChrome)
{
    ui::Application::shared().setStatusBarBackgroundColor(color(kStrip));
    auto root = showChrome();
    // Painted before the web view: covered by the page.
    auto under = ui::View::make({ 0, 300, 375, 40 });
    under->setBackgroundColor(color(kTopBar));
    root->addSubview(under);
    auto web = wk::WebView::make({ 0, 0, 375, 667 });
    root->addSubview(web);
    // Painted after it: over the page.
    auto bottom = ui::View::make({ 0, 618, 375, 49 });
    bottom->setBackgroundColor(color(kBottomBar));
    root->addSubview(bottom);
    web->loadRequest(wk::URLRequest::withURL(kPageAddress));
    show();
    EXPECT_EQ(host()->layerCount(), 2u);

    bool loaded = runUntil([&] {
        host()->writeScreenshot(m_path);
        Screenshot shot(m_path);
        return shot.valid() && shot.at(5, 200) == kPage;
    });
    ASSERT_TRUE(loaded) << "the page never showed";
    auto shot = screenshot();
    EXPECT_EQ(shot.at(5, 320), kPage);
    EXPECT_EQ(shot.at(5, 640), kBottomBar);
    EXPECT_EQ(shot.at(5, 5), kStrip);
    EXPECT_EQ(shot.at(5, 100), kPage);
}

// Each drawing of the page goes to the X server through shared memory that Cairo keeps; a part
// of it used for the first time faults its pages in during the frame, some milliseconds of the
// main thread, and a scroll's drawings, one a frame, use two or three parts at once (the last
// frame's may still be on its way). The window fills that memory once, after the page's first
// frame, when the loop is idle.
TEST_F(RenderWindowTest, UploadMemoryForThreeWholeWindowDrawingsIsReadyAfterThePagesFirstFrame)
{
    auto root = showChrome();
    auto web = wk::WebView::make({ 0, 20, 375, 647 });
    root->addSubview(web);
    web->loadRequest(wk::URLRequest::withURL(kTallPageAddress));
    show();
    ASSERT_TRUE(pageShowsAt(5, 30)) << "the page never showed";
    if (sharedSegmentsKiB() == 0)
        GTEST_SKIP() << "the X server takes no images through shared memory";
    ASSERT_TRUE(runUntil([] { return host()->uploadWarmUps() > 0; })) << "never made ready";

    const long wholeWindowKiB = static_cast<long>(m_window->bounds().width() * m_window->bounds().height() * 4 / 1024);
    EXPECT_GE(sharedSegmentsKiB(), 3 * wholeWindowKiB);
    // A scroll a frame at a time, as the wheel's smooth scrolling draws it.
    web->evaluateJavaScript("var n = 0; (function step() { window.scrollBy(0, 40); if (++n < 30) requestAnimationFrame(step); })()", {});
    ASSERT_TRUE(runUntil([&] { return web->scrollView()->contentOffset().y == 1200 && host()->isSettled(); }));
    EXPECT_EQ(host()->uploadWarmUps(), 1u) << "once in the window's life";
}

// A web view whose engine has let its drawing go (as it does in a window not in use) draws its
// whole page again for any pixel it is asked for: the strip's redraw, once a minute for the
// clock, must not ask it for the row below the strip.
TEST_F(RenderWindowTest, RedrawingTheStripLeavesTheWebViewBelowItAlone)
{
    ui::Application::shared().setStatusBarBackgroundColor(color(kStrip));
    auto root = showChrome();
    auto web = wk::WebView::make({ 0, 20, 375, 647 });
    root->addSubview(web);
    web->loadRequest(wk::URLRequest::withURL(kPageAddress));
    show();
    ASSERT_TRUE(pageShowsAt(5, 21)) << "the page never showed";

    int pageDraws = 0;
    GtkWidget* widget = gtkbackend::WebKitEngine::forView(*web)->widget();
    const gulong handler = g_signal_connect(widget, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer count) -> gboolean {
        ++*static_cast<int*>(count);
        return FALSE;
    }), &pageDraws);
    ui::Application::shared().setStatusBarBackgroundColor(color(kTopBar));
    ASSERT_TRUE(runUntil([] { return host()->isSettled(); }));
    g_signal_handler_disconnect(widget, handler);
    EXPECT_EQ(pageDraws, 0);

    auto shot = screenshot();
    EXPECT_EQ(shot.at(5, 5), kTopBar);
    EXPECT_EQ(shot.at(5, 19), kTopBar);
    EXPECT_EQ(shot.at(5, 21), kPage);
}

// The page draws its own scrolling, and GTK draws the layers again over each new drawing of the
// page: the status-bar strip above it, which none of that reaches, is not painted again.
TEST_F(RenderWindowTest, AScrollOfThePageLeavesTheStatusStripAlone)
{
    ui::Application::shared().setStatusBarBackgroundColor(color(kStrip));
    auto root = showChrome();
    auto web = wk::WebView::make({ 0, 64, 375, 603 });
    root->addSubview(web);
    web->loadRequest(wk::URLRequest::withURL(kTallPageAddress));
    show();
    ASSERT_TRUE(pageShowsAt(5, 70)) << "the page never showed";

    for (double y : { 400.0, 900.0, 0.0 }) {
        // The clock's minute may turn meanwhile: that paints the strip, and only that.
        const unsigned stripPaints = host()->statusBarPaints();
        const unsigned clockTurns = host()->clockTurns();
        web->evaluateJavaScript("window.scrollTo(0, " + std::to_string(static_cast<int>(y)) + ")", {});
        ASSERT_TRUE(runUntil([&] { return web->scrollView()->contentOffset().y == y && host()->isSettled(); })) << y;
        EXPECT_EQ(host()->statusBarPaints() - stripPaints, host()->clockTurns() - clockTurns) << y;
    }
    auto shot = screenshot();
    EXPECT_EQ(shot.at(5, 5), kStrip);
    EXPECT_EQ(shot.at(5, 300), kPage);
}

TEST_F(RenderWindowTest, ChromeTakesItsPressesOthersReachThePage)
{
    auto root = showChrome();
    auto web = wk::WebView::make({ 0, 0, 375, 667 });
    root->addSubview(web);
    // A plain view above the page that takes no touches.
    auto veil = ui::View::make({ 0, 250, 375, 100 });
    veil->setBackgroundColor(ui::Color { 0, 0, 0, 0.01 });
    veil->setUserInteractionEnabled(false);
    root->addSubview(veil);
    auto button = ui::Button::make({ 0, 500, 375, 60 });
    int taps = 0;
    button->addHandler([&](ui::Control&) { ++taps; }, ui::ControlEventTouchUpInside);
    root->addSubview(button);
    web->loadRequest(wk::URLRequest::withURL("data:text/html,<html><body style='margin:0;height:100vh;background:%23ffff00' "
                                             "onmouseup=\"document.body.style.background='%2300ff00'\"></body></html>"));
    show();
    ASSERT_TRUE(runUntil([&] {
        host()->writeScreenshot(m_path);
        Screenshot shot(m_path);
        return shot.valid() && shot.at(5, 100) == kPage;
    })) << "the page never showed";

    // Real clicks, placed by the X server: a press only sent to the window is dropped by GDK
    // whenever it does not yet count the pointer as inside the window, which depends on what
    // the display saw before.
    auto click = [&](double x, double y) { ASSERT_TRUE(testsupport::driveOwnWindow(testsupport::pointerAt({ x, y }) + "click 1")); };
    // The button takes its press: the page never sees it.
    click(180, 530);
    ASSERT_TRUE(runUntil([&] { return taps == 1; })) << "the button did not get the click";
    ASSERT_TRUE(runUntil([] { return host()->isSettled(); }));
    EXPECT_EQ(screenshot().at(5, 100), kPage);

    click(180, 300);
    EXPECT_TRUE(runUntil([&] {
        host()->writeScreenshot(m_path);
        Screenshot shot(m_path);
        return shot.valid() && shot.at(5, 100) == kStrip;
    })) << "the page did not see the click";
}

TEST_F(RenderWindowTest, ResizeBecomesSizeTransition)
{
    auto root = showChrome();
    auto web = wk::WebView::make({ 0, 64, 375, 554 });
    web->setAutoresizingMask(ui::View::FlexibleWidth | ui::View::FlexibleHeight);
    root->addSubview(web);
    addBars(*root);
    show();

    // Into landscape and back: the window's views and the web view's widget follow each size.
    for (ui::Size size : { ui::Size { 667, 375 }, ui::Size { 375, 667 } }) {
        gtk_window_resize(GTK_WINDOW(host()->toplevel()), static_cast<int>(size.width), static_cast<int>(size.height));
        ASSERT_TRUE(runUntil([&] { return m_window->bounds().size == size && host()->isSettled(); })) << size.width;
        EXPECT_EQ(ui::Screen::mainBounds().size, size);
        EXPECT_EQ(root->frame().size, size);

        GtkWidget* widget = gtkbackend::WebKitEngine::forView(*web)->widget();
        ASSERT_TRUE(runUntil([&] {
            GtkAllocation allocation;
            gtk_widget_get_allocation(widget, &allocation);
            return allocation.width == size.width && allocation.height == size.height - 64 - 49;
        })) << "the web view's widget kept its old size";

        auto shot = screenshot();
        ASSERT_TRUE(shot.valid());
        int right = static_cast<int>(size.width) - 5, bottom = static_cast<int>(size.height) - 5;
        EXPECT_EQ(shot.at(right, 25), kTopBar);
        EXPECT_EQ(shot.at(right, bottom), kBottomBar);
    }
}

// An animation steps at the start of a window's frame; a page that moves with it must be placed
// where its view is in that same frame, not a frame behind the chrome drawn around it.
TEST_F(RenderWindowTest, AnAnimatedPageIsPlacedInTheFrameThatDrawsItsViewMoved)
{
    auto root = showChrome();
    auto holder = ui::View::make({ 0, 0, 375, 667 });
    root->addSubview(holder);
    auto web = wk::WebView::make({ 0, 0, 375, 667 });
    holder->addSubview(web);
    web->loadRequest(wk::URLRequest::withURL(kPageAddress));
    show();
    ASSERT_TRUE(pageShowsAt(5, 200)) << "the page never showed";

    struct Watch {
        GtkWidget* widget;
        ui::Window* window;
        int frames = 0;
        int behind = 0;
    } watch { gtkbackend::WebKitEngine::forView(*web)->widget(), m_window.get() };
    GdkFrameClock* clock = gtk_widget_get_frame_clock(host()->toplevel());
    const gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
        auto& watch = *static_cast<Watch*>(data);
        auto placements = gtkbackend::ViewTreePainter::webViews(*watch.window);
        if (placements.empty())
            return;
        // The overlay moves a child's own window, so ask where the widget is in the window.
        int x = 0;
        int y = 0;
        gtk_widget_translate_coordinates(watch.widget, gtk_widget_get_toplevel(watch.widget), 0, 0, &x, &y);
        ++watch.frames;
        if (std::abs(x - placements.front().frame.x()) > 1)
            ++watch.behind;
    }), &watch);
    bool finished = false;
    ui::View::animateWithDuration(0.4, [&] { holder->setFrame({ 200, 0, 375, 667 }); }, [&](bool) { finished = true; });
    ASSERT_TRUE(runUntil([&] { return finished && host()->isSettled(); }));
    g_signal_handler_disconnect(clock, handler);
    EXPECT_GT(watch.frames, 5);
    EXPECT_EQ(watch.behind, 0) << "of " << watch.frames << " frames";
}

} // namespace

// The WebKit-style page on the test backend: its web view's configuration, the status bar on
// each appearance, the loading display by loading type driven by navigation events and
// progress values on the manual clock, the back item, and the long-press lookup.
#include "PageFixture.h"
#include "common/CaseName.h"

#include "base/Log.h"
#include "ui/BarButtonItem.h"
#include "ui/GestureRecognizer.h"
#include "ui/ProgressView.h"

using namespace pagetest;

namespace {

struct ConfigurationCase {
    const char* name;
    Json config;
    int systemMajor;
    bool script;
    bool scrollDefaults;
    bool customAgent;
};

class WebViewSetup : public PageTestWithParam<ConfigurationCase> { };

TEST_P(WebViewSetup, ConfiguresTheWebView)
{
    // Stored before launch because the web view reads it while it is built; only the BeforeNine
    // case, at system 8, expects the agent to stay empty.
    setDefault("CustomUserAgent", "agent-suffix");
    // The third argument of phone is the system major version, which the version-gated checks
    // below depend on.
    auto& page = launch(GetParam().config, phone({ 375, 667 }, 0, GetParam().systemMajor));
    auto webView = page.kxWebView();
    ASSERT_NE(webView, nullptr);
    EXPECT_EQ(webView->superview(), page.view());
    EXPECT_EQ(webView->navigationDelegate().get(), static_cast<wk::NavigationDelegate*>(&page));
    EXPECT_EQ(webView->uiDelegate().get(), static_cast<wk::UIDelegate*>(&page));
    EXPECT_TRUE(webView->configuration().allowsInlineMediaPlayback);
    // Picture-in-picture follows the system version and is on from 9, so only the BeforeNine case
    // at 8 expects it off.
    EXPECT_EQ(webView->configuration().allowsPictureInPictureMediaPlayback, GetParam().systemMajor >= 9);
    EXPECT_TRUE(webView->autoresizesSubviews());
    EXPECT_EQ(webView->autoresizingMask(), 18u);

    const auto& scripts = webView->configuration().userContentController->userScripts();
    // Defaults, Zoom and BeforeNine expect the script. LongPressCopy (isSupportLongPressCopy)
    // expects none, so turning on long-press copy leaves text selectable.
    if (GetParam().script) {
        ASSERT_EQ(scripts.size(), 1u);
        EXPECT_EQ(scripts[0].source, KXWkWebViewController::noSelectionScript());
        EXPECT_EQ(scripts[0].injectionTime, wk::UserScript::InjectionTime::AtDocumentEnd);
        EXPECT_TRUE(scripts[0].forMainFrameOnly);
    } else
        EXPECT_TRUE(scripts.empty());

    auto scrollView = webView->scrollView();
    // Only the Zoom case sets scrollDefaults. Zoom expects no forced vertical bounce, a horizontal
    // indicator and zoom bouncing; every other case expects the reverse of all three.
    EXPECT_EQ(scrollView->alwaysBounceVertical(), !GetParam().scrollDefaults);
    EXPECT_EQ(scrollView->showsHorizontalScrollIndicator(), GetParam().scrollDefaults);
    EXPECT_EQ(scrollView->bouncesZoom(), GetParam().scrollDefaults);

    EXPECT_EQ(webView->customUserAgent(), GetParam().customAgent ? "agent-suffix" : "");
    // Back and forward swipes follow supportForwardBackGesture and count as off when the key is
    // absent; only Zoom sets it.
    EXPECT_EQ(webView->allowsBackForwardNavigationGestures(), GetParam().config.value("supportForwardBackGesture", false));
}

INSTANTIATE_TEST_SUITE_P(Configurations, WebViewSetup, testing::Values(ConfigurationCase { "Defaults", Json::object(), 12, true, false, true }, ConfigurationCase { "LongPressCopy", Json::object({ { "isSupportLongPressCopy", true } }), 12, false, false, true }, ConfigurationCase { "Zoom", Json::object({ { "isSupportZoom", true }, { "supportForwardBackGesture", true } }), 12, true, true, true }, ConfigurationCase { "BeforeNine", Json::object(), 8, true, false, false }), testsupport::CaseName());

TEST(NoSelectionScript, IsTheFixedStyleScript)
{
    const std::string& script = KXWkWebViewController::noSelectionScript();
    // The exact length pins the whole script, and the two searches check its CSS rule and that it
    // appends the style element to the head.
    EXPECT_EQ(script.size(), 286u);
    EXPECT_NE(script.find("'*:not(input):not(textarea) { -webkit-user-select: none; -webkit-touch-callout: none; }'"), std::string::npos);
    EXPECT_NE(script.find(";        head.appendChild(style);"), std::string::npos);
}

// Expected outcome of one appearance: hidden is the status bar's visibility, painted the strip
// colour (nullopt when unpainted), insetsNever whether content-inset adjustment becomes Never, and
// edgesNone whether the extended-layout edges become 0.
struct StatusBarCase {
    const char* name;
    Json config;
    int systemMajor;
    bool hidden;
    ui::OptionalColor painted;
    bool insetsNever;
    bool edgesNone;
};

class StatusBarOnAppearance : public PageTestWithParam<StatusBarCase> { };

TEST_P(StatusBarOnAppearance, SetsTheStatusBarEachTime)
{
    auto& page = launch(GetParam().config, phone({ 375, 667 }, 0, GetParam().systemMajor));
    // Before each of the two appearances, the shared application, the inset behaviour and the
    // edges are reset to values the page must overwrite. The second pass therefore proves
    // viewWillAppear sets them again rather than keeping what the first left.
    for (int appearance = 0; appearance < 2; ++appearance) {
        ui::Application::shared().reset();
        page.kxWebView()->scrollView()->setContentInsetAdjustmentBehavior(ui::ScrollViewContentInsetAdjustment::Automatic);
        page.setEdgesForExtendedLayout(15);
        page.viewWillAppear(false);
        EXPECT_EQ(ui::Application::shared().isStatusBarHidden(), GetParam().hidden);
        // statusBarTextColorMode true selects the Default style; when it is absent or false the
        // page uses LightContent.
        EXPECT_EQ(ui::Application::shared().statusBarStyle(), GetParam().config.value("statusBarTextColorMode", false) ? ui::StatusBarStyle::Default : ui::StatusBarStyle::LightContent);
        EXPECT_EQ(ui::Application::shared().statusBarBackgroundColor(), GetParam().painted);
        EXPECT_EQ(page.kxWebView()->scrollView()->contentInsetAdjustmentBehavior() == ui::ScrollViewContentInsetAdjustment::Never, GetParam().insetsNever);
        EXPECT_EQ(page.edgesForExtendedLayout() == 0, GetParam().edgesNone);
    }
}

// Extended and FullScreen paint nothing even when statusBarColor is set, and they switch inset
// adjustment to Never. ExtendedBeforeEleven, at system 10, instead clears the edges and leaves the
// insets alone.
INSTANTIATE_TEST_SUITE_P(Configurations, StatusBarOnAppearance, testing::Values(StatusBarCase { "Painted", Json::object({ { "statusBarColor", "#FF0000" } }), 12, false, ui::Color { 1, 0, 0, 1 }, false, false }, StatusBarCase { "DarkText", Json::object({ { "statusBarColor", "#00FF00" }, { "statusBarTextColorMode", true } }), 12, false, ui::Color { 0, 1, 0, 1 }, false, false }, StatusBarCase { "Extended", Json::object({ { "statusBarColor", "#FF0000" }, { "isSupportStatusBarBackgroundExtend", true } }), 12, false, std::nullopt, true, false }, StatusBarCase { "ExtendedBeforeEleven", Json::object({ { "isSupportStatusBarBackgroundExtend", true } }), 10, false, std::nullopt, false, true }, StatusBarCase { "FullScreen", Json::object({ { "supportFullScreen", true }, { "statusBarColor", "#FF0000" } }), 12, true, std::nullopt, true, false }), testsupport::CaseName());

struct StripCase {
    const char* name;
    Json config;
    int systemMajor;
    double pageTop; // where the page's view and its web view begin in the window
};

class StatusBarStrip : public PageTestWithParam<StripCase> { };

// With the navigation bar hidden, the web content runs under the status-bar strip exactly when
// the page extends its background under it (from iOS 11 on) or the status bar is hidden; else it
// starts below the strip, which carries the status-bar colour.
TEST_P(StatusBarStrip, PageRunsUnderTheStripOnlyWhenExtended)
{
    auto& page = launch(GetParam().config, phone({ 375, 667 }, 0, GetParam().systemMajor));
    page.viewWillAppear(false);
    // Layout is forced so that the frames reflect what viewWillAppear set before they are read.
    m_window->layoutIfNeeded();
    // Worked values on this 667-point phone: Painted starts below a 20-point strip, at 20. The
    // navigation bar adds 44, giving 64. Extended at 12 and FullScreen start at 0, and the web
    // view always ends at the window's bottom, 667.
    EXPECT_DOUBLE_EQ(page.view()->frameInWindow().y(), GetParam().pageTop);
    EXPECT_DOUBLE_EQ(page.kxWebView()->frameInWindow().y(), GetParam().pageTop);
    EXPECT_DOUBLE_EQ(page.kxWebView()->frameInWindow().maxY(), 667);
}

INSTANTIATE_TEST_SUITE_P(Configurations, StatusBarStrip, testing::Values(StripCase { "Painted", Json::object({ { "statusBarColor", "#FF0000" } }), 12, 20 }, StripCase { "Extended", Json::object({ { "isSupportStatusBarBackgroundExtend", true } }), 12, 0 }, StripCase { "ExtendedBeforeEleven", Json::object({ { "isSupportStatusBarBackgroundExtend", true } }), 10, 20 }, StripCase { "ExtendedUnderANavigationBar", Json::object({ { "isSupportStatusBarBackgroundExtend", true }, { "supportActionBar", true } }), 12, 64 }, StripCase { "FullScreen", Json::object({ { "supportFullScreen", true } }), 12, 0 }), testsupport::CaseName());

// type selects the loading display: 0 shows the spinner overlay, 1 creates the progress bar and 2
// shows neither.
struct LoadingCase {
    const char* name;
    int type;
};

class LoadingDisplay : public PageTestWithParam<LoadingCase> {
protected:
    // Launches with the case's loading type and starts the first provisional navigation, which is
    // what brings up the display; each LoadingDisplay test begins here.
    KXWkWebViewController& start()
    {
        auto& page = launch(Json::object({ { "loadingAnimationType", GetParam().type } }));
        engine().startProvisionalNavigation("http://127.0.0.1:9/a");
        return page;
    }
    // The overlay is global state read through static calls; this is true only when it is visible
    // and of spinner kind.
    bool spinning() const { return ui::ProgressOverlay::isVisible() && ui::ProgressOverlay::kind() == ui::ProgressOverlay::Kind::Spinner; }
};

TEST_P(LoadingDisplay, ProvisionalStartShowsTheTypesDisplay)
{
    auto& page = start();
    EXPECT_EQ(spinning(), GetParam().type == 0);
    EXPECT_EQ(page.progressView() != nullptr, GetParam().type == 1);
    if (auto bar = page.progressView()) {
        EXPECT_FALSE(bar->isHidden());
        // While loading, the bar is drawn 1.5 times taller; the finish animation later shrinks it
        // from this scale.
        EXPECT_EQ(bar->transform(), ui::AffineTransform::scale(1.0, 1.5));
        // The bar is the view's last subview, so it is drawn above the web view.
        EXPECT_EQ(page.view()->subviews().back(), bar);
    }
}

TEST_P(LoadingDisplay, BarFollowsProgressThenShrinksAndHides)
{
    std::vector<std::string> lines;
    // Log lines are captured so the progress report can be found; the sink is removed once both
    // reports have been logged.
    base::setLogSink([&](const std::string& line) { lines.push_back(line); });
    auto& page = start();
    engine().setEstimatedProgress(0.5);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "loading pr======0.500000"), lines.end());
    auto bar = page.progressView();
    if (bar) {
        EXPECT_FLOAT_EQ(bar->progress(), 0.5f);
    }

    engine().setEstimatedProgress(1.0);
    base::setLogSink(nullptr);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "loading pr======1.000000"), lines.end());
    // Types 0 and 2 have no bar. For them only the spinner is checked: reaching 1.0 leaves it up
    // for type 0.
    if (!bar) {
        m_loop->advance(1);
        EXPECT_EQ(spinning(), GetParam().type == 0); // progress alone does not end the spinner
        return;
    }
    // Reaching 1.0 starts a pause and then the shrink. At 0.29 s the scale is unchanged; at 0.425
    // s it lies between 1.5 and 1.4; by 0.565 s it has settled at 1.4 and the bar is hidden.
    m_loop->advance(0.29);
    EXPECT_EQ(bar->transform(), ui::AffineTransform::scale(1.0, 1.5));
    m_loop->advance(0.135); // half-way through the 0.25-s shrink
    EXPECT_LT(bar->transform().d, 1.5);
    EXPECT_GT(bar->transform().d, 1.4);
    EXPECT_FALSE(bar->isHidden());
    m_loop->advance(0.14);
    EXPECT_EQ(bar->transform(), ui::AffineTransform::scale(1.0, 1.4));
    EXPECT_TRUE(bar->isHidden());

    // The next start brings the bar back at its full height.
    engine().startProvisionalNavigation("http://127.0.0.1:9/b");
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->transform(), ui::AffineTransform::scale(1.0, 1.5));
}

TEST_P(LoadingDisplay, BelowOneTheBarStays)
{
    auto& page = start();
    // Progress below 1.0 never starts the finish animation, so the bar is still shown after 2 s.
    engine().setEstimatedProgress(0.9);
    m_loop->advance(2);
    if (auto bar = page.progressView()) {
        EXPECT_FALSE(bar->isHidden());
    }
}

TEST_P(LoadingDisplay, FinishDismissesAndSetsTheBackItem)
{
    auto& page = start();
    engine().commitNavigation();
    engine().finishNavigation();
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
    // After the first finished load there is nothing to go back to, so the back item is disabled;
    // the second finished load enables it.
    EXPECT_FALSE(page.kxLeftBarItem()->isEnabled());

    engine().startProvisionalNavigation("http://127.0.0.1:9/b");
    engine().commitNavigation();
    engine().finishNavigation();
    EXPECT_TRUE(page.kxLeftBarItem()->isEnabled());
}

TEST_P(LoadingDisplay, ProvisionalFailureHidesTheBarAndDismisses)
{
    auto& page = start();
    // A failure during the provisional phase, here with a default-constructed error, hides the bar
    // at once and dismisses the overlay.
    engine().failNavigation(wk::Error {});
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
    if (auto bar = page.progressView()) {
        EXPECT_TRUE(bar->isHidden());
    }
}

TEST_P(LoadingDisplay, FailureAfterCommitDismissesTheOverlay)
{
    start();
    engine().commitNavigation();
    // A failure after commit also dismisses the overlay; the bar is not checked on this path.
    engine().failNavigation(wk::Error {});
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
}

INSTANTIATE_TEST_SUITE_P(Types, LoadingDisplay, testing::Values(LoadingCase { "Spinner", 0 }, LoadingCase { "Bar", 1 }, LoadingCase { "None", 2 }), testsupport::CaseName());

TEST_F(PageTest, ProgressObserverIsRemovedWithThePage)
{
    launch(Json::object({ { "loadingAnimationType", 1 } }));
    std::weak_ptr<KXWkWebViewController> weakPage = m_page;
    auto webView = m_page->kxWebView();
    // A raw pointer is kept because the fixture's engine is used again after every owner of the
    // page has been released.
    auto* scripted = &engine();
    services::Reachability::sharedManager().reset(); // the monitor's callback holds the page
    m_window->setRootViewController(nullptr);
    m_navigation.reset();
    m_page.reset();
    // Ownership is released one holder at a time, and the pending loop work is run, so the page's
    // expiry shows that nothing else keeps it alive.
    m_loop->runPending();
    ASSERT_TRUE(weakPage.expired());
    // Progress reports after the page went away reach nobody.
    scripted->setEstimatedProgress(0.5);
}

TEST_F(PageTest, LongPressAsksForTheSourceUnderTheFinger)
{
    auto& page = launch(Json::object({ { "supportLongPressSavePicture", true } }));
    // The first recogniser is pressed at the web view's point (10, 20), which is converted to
    // window coordinates because the recogniser is driven with window points.
    auto recognizer = page.kxWebView()->gestureRecognizers().at(0);
    const ui::Point inWindow = page.kxWebView()->convertToWindow({ 10, 20 });

    recognizer->touchBegan(inWindow);
    m_loop->advance(0.6); // the press is held: the recogniser begins
    // The script asks for the element at the web view's local point, formatted with six decimals.
    EXPECT_EQ(engine().evaluatedScripts(), (std::vector<std::string> { "document.elementFromPoint(10.000000, 20.000000).src" }));

    recognizer->touchEnded(inWindow);
    m_loop->runPending();
    EXPECT_EQ(engine().evaluatedScripts().size(), 1u); // the end of the press asks nothing
}

} // namespace

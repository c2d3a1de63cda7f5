// The legacy page on the test backend: its web view and set-up, the delegate's link answers as
// a table, the simulated progress bar tick by tick on the manual clock per loading type, the
// finished-load steps, and the edge swipes through the window's pointer routing.
#include "../BackendFixture.h"
#include "common/CaseName.h"
#include "common/HandOffSteps.h"
#include "common/PageInWindow.h"
#include "common/ScratchFolder.h"

#include "base/Log.h"
#include "base/UserDefaults.h"
#include "testing/ScriptedWebEngine.h"
#include "ui/AlertController.h"
#include "ui/BarButtonItem.h"
#include "ui/Device.h"
#include "ui/NavigationController.h"
#include "ui/ProgressView.h"
#include "ui/Window.h"
#include "web/KXUIWebViewController.h"
#include "web/KXWkWebViewController.h"

#include <filesystem>
#include <optional>

namespace {

using base::Json;

using TestLegacyPage = KXUIWebViewController;

// Fixture for the legacy controller: the backend test plus a page placed in a window, and a
// scratch folder per test for the user defaults file.
class LegacyPageFixture : public unittest::BackendTest, protected testsupport::PageInWindow<TestLegacyPage> {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // The defaults go to a file in this test's own scratch folder.
        m_scratch.emplace("legacy");
        base::UserDefaults::setStandardFile(m_scratch->path() / "defaults.json");
    }

    // Order matters. The page is closed and the loop drained while the scratch folder still
    // exists. Then the registered agent and the device profile are undone, the folder is dropped,
    // and the backend goes down last.
    void TearDown() override
    {
        closePage();
        m_loop->runPending();
        // Registering null for UserAgent undoes the agent LegacySetup registers, so it does not
        // reach later tests.
        base::UserDefaults::standardUserDefaults().registerDefaults({ { "UserAgent", nullptr } });
        ui::Device::setCurrent(ui::DeviceProfile {});
        m_scratch.reset();
        BackendTest::TearDown();
    }

    // Sets the device's system major version (12 unless given) before configuring and showing the
    // page. For example, the inset rule checked in LegacySetup differs below 11. It then drains
    // the loop and lays out the window before handing back the page.
    TestLegacyPage& launch(const Json& config, int systemMajor = 12)
    {
        ui::DeviceProfile device;
        device.systemMajor = systemMajor;
        ui::Device::setCurrent(device);
        configure(config);
        showPage();
        m_loop->runPending();
        m_window->layoutIfNeeded();
        return *m_page;
    }

    // One tick of the progress timer on the manual clock.
    void tick(int count = 1)
    {
        // Each step advances exactly progressTickInterval, one timer firing per call.
        for (int i = 0; i < count; ++i)
            m_loop->advance(KXUIWebViewController::progressTickInterval);
    }
    // True only while a progress timer exists and is still valid. After a load ends the page sets
    // it to null, which also reads as false.
    bool timerRuns() const { return m_page->webViewProgressTimer() && m_page->webViewProgressTimer()->isValid(); }
    // Only a visible overlay of Spinner kind counts, so info or error messages do not.
    bool spinning() const { return ui::ProgressOverlay::isVisible() && ui::ProgressOverlay::kind() == ui::ProgressOverlay::Kind::Spinner; }

    std::optional<testsupport::ScratchFolder> m_scratch;
};

// Set-up.

struct SetupCase {
    const char* name;
    bool gestures;
    int systemMajor;
};

class LegacySetup : public LegacyPageFixture, public testing::WithParamInterface<SetupCase> { };

TEST_P(LegacySetup, BuildsTheLegacyWebViewWithTheRegisteredAgent)
{
    // The agent is registered before launch. The page sets none on the web view, and the first
    // load must carry this one.
    base::UserDefaults::standardUserDefaults().registerDefaults({ { "UserAgent", "Engine/1-native_iOS-36" } });
    auto& page = launch(Json::object({ { "url", "https://home.test/" }, { "supportForwardBackGesture", GetParam().gestures } }), GetParam().systemMajor);
    auto* legacy = dynamic_cast<wk::LegacyWebView*>(page.kxWebView().get());
    ASSERT_NE(legacy, nullptr);
    EXPECT_EQ(legacy->superview(), page.view());
    // The page itself must be the web view's delegate.
    EXPECT_EQ(legacy->delegate().get(), static_cast<wk::LegacyWebViewDelegate*>(&page));
    // No agent of its own: the registered one goes to the engine.
    EXPECT_EQ(legacy->customUserAgent(), "");
    ASSERT_FALSE(engine().loads().empty());
    EXPECT_EQ(engine().loads().front().url, "https://home.test/");
    EXPECT_EQ(engine().loads().front().userAgent, "Engine/1-native_iOS-36");
    // The scroll inset adjustment must be Never exactly when the system major is 11 or above. The
    // iOS 10 row checks it is left otherwise.
    EXPECT_EQ(legacy->scrollView()->contentInsetAdjustmentBehavior() == ui::ScrollViewContentInsetAdjustment::Never, GetParam().systemMajor >= 11);

    // Collects the edge masks of the screen-edge recognizers. With gestures on there must be a
    // left one and then a right one; with gestures off, none.
    std::vector<unsigned> edges;
    for (auto& recognizer : legacy->gestureRecognizers()) {
        if (auto* edge = dynamic_cast<ui::ScreenEdgePanGestureRecognizer*>(recognizer.get()))
            edges.push_back(edge->edges());
    }
    const std::vector<unsigned> bothEdges { ui::ScreenEdgePanGestureRecognizer::EdgeLeft, ui::ScreenEdgePanGestureRecognizer::EdgeRight };
    EXPECT_EQ(edges, GetParam().gestures ? bothEdges : std::vector<unsigned> {});
}

INSTANTIATE_TEST_SUITE_P(Configurations, LegacySetup, testing::Values(SetupCase { "GesturesOn_iOS12", true, 12 }, SetupCase { "GesturesOff_iOS12", false, 12 }, SetupCase { "GesturesOff_iOS10", false, 10 }),
    testsupport::CaseName());

// With the bar type, the engine's progress never reaches estimatedProgress observers on the web
// view, and the web view keeps reporting 0.
TEST_F(LegacyPageFixture, TellsNoProgressOfItsOwn)
{
    auto& page = launch(Json::object({ { "url", "https://home.test/" }, { "loadingAnimationType", 1 } }));
    int reports = 0;
    page.kxWebView()->addObserver("estimatedProgress", [&](const std::string&, const Json&) { ++reports; });
    engine().startProvisionalNavigation("https://home.test/");
    engine().setEstimatedProgress(0.7);
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(page.kxWebView()->estimatedProgress(), 0.0);
}

// The link answers: the page goes on with every load; App Store links and declared schemes go
// to the system as well when something opens them and the load is the top document's or the
// user's. The web view itself hands "tel:", "mailto:" and "sms:" to the system under the same
// rule and never loads them.

enum class Origin { TopLevel,
    TopLevelByScript,
    FrameByScript,
    FrameByUserClick,
    FrameByScriptClick };

// One link row: the address, where the load comes from, whether the opener can open it, whether it
// must be handed to the system, and whether the web view allows the load.
struct LinkCase {
    const char* name;
    const char* address;
    Origin origin;
    bool canOpen;
    bool handedToSystem;
    // True unless the row gives false. The tel, sms and mailto rows do, since those are never
    // loaded.
    bool loads { true };
};

// Some rows pin edges. A telnet address is not tel, so it only loads. Capitals still match a
// prefix or scheme. A frame load by script is never handed over, and a tel one there is still not
// loaded. A frame load by a user click is handed over.
const LinkCase linkCases[] = {
    { "AppStore_CanOpen", "https://itunes.apple.com/app/id1", Origin::TopLevel, true, true },
    { "AppStore_CannotOpen", "https://itunes.apple.com/app/id1", Origin::TopLevel, false, false },
    { "AppStoreCapitals_CanOpen", "HTTPS://ITUNES.APPLE.COM/app/id1", Origin::TopLevel, true, true },
    { "DeclaredScheme_CanOpen", "weixin://dl/chat", Origin::TopLevel, true, true },
    { "DeclaredScheme_CannotOpen", "weixin://dl/chat", Origin::TopLevel, false, false },
    { "DeclaredSchemeCapitals_CanOpen", "ABC://x/y", Origin::TopLevel, true, true },
    { "DeclaredSchemeTopLevelByScript_CanOpen", "weixin://dl/chat", Origin::TopLevelByScript, true, true },
    { "AppStoreTopLevelByScript_CanOpen", "https://itunes.apple.com/app/id1", Origin::TopLevelByScript, true, true },
    { "Tel_CanOpen", "tel:+15550001", Origin::TopLevel, true, true, false },
    { "TelCapitals_CanOpen", "TEL:+15550001", Origin::TopLevel, true, true, false },
    { "Sms_CanOpen", "sms:+15550001", Origin::TopLevel, true, true, false },
    { "Mailto_CannotOpen", "mailto:someone@example.test", Origin::TopLevel, false, false, false },
    { "MailtoTopLevelByScript_CanOpen", "mailto:someone@example.test", Origin::TopLevelByScript, true, true, false },
    { "TelInFrameByScript_CanOpen", "tel:+15550001", Origin::FrameByScript, true, false, false },
    { "TelInFrameByUserClick_CanOpen", "tel:+15550001", Origin::FrameByUserClick, true, true, false },
    { "TelnetIsNoTel_CanOpen", "telnet://host.test", Origin::TopLevel, true, false },
    { "UndeclaredScheme_CanOpen", "undeclared://x", Origin::TopLevel, true, false },
    { "PlainPage_CanOpen", "https://plain.test/page", Origin::TopLevel, true, false },
    { "DeclaredSchemeInFrameByScript_CanOpen", "weixin://dl/chat", Origin::FrameByScript, true, false },
    { "DeclaredSchemeInFrameByScriptClick_CanOpen", "weixin://dl/chat", Origin::FrameByScriptClick, true, false },
    { "DeclaredSchemeInFrameByUserClick_CanOpen", "weixin://dl/chat", Origin::FrameByUserClick, true, true },
    { "AppStoreInFrameByScript_CanOpen", "https://itunes.apple.com/app/id1", Origin::FrameByScript, true, false },
};

class LegacyLinkPolicy : public LegacyPageFixture, public testing::WithParamInterface<LinkCase> { };

TEST_P(LegacyLinkPolicy, GoesOnAndHandsOver)
{
    auto& c = GetParam();
    auto& page = launch(Json::object({ { "url", "https://home.test/" } }));
    // Declares the App Store link prefix and two schemes as ones to hand to the system. The
    // capitals rows show the match ignores case.
    page.setNeedOpenPrefixs({ KXWebViewController::appStoreWebLinkPrefix, "weixin://", "abc://" });
    engine().completeNavigation("https://home.test/");
    // Forgets anything opened during launch, so only this action's hand-over is counted.
    m_opener->clear();
    // With canOpen false the opener handles no scheme, so nothing is handed over even for declared
    // prefixes.
    if (c.canOpen)
        m_opener->setHandledSchemes({ "tel", "sms", "mailto", "https", "abc", "weixin", "undeclared", "telnet" });

    wk::NavigationAction action;
    action.request = wk::URLRequest::withURL(c.address);
    // How an Origin becomes an action. FrameByScriptClick is a frame load of type LinkActivated
    // with no user gesture. TopLevelByScript is a top-level load of type Other with no gesture.
    // Only TopLevel and FrameByUserClick carry a gesture.
    const bool topLevel = c.origin == Origin::TopLevel || c.origin == Origin::TopLevelByScript;
    action.targetFrame = wk::FrameInfo { topLevel, action.request };
    const bool byScript = c.origin == Origin::FrameByScript || c.origin == Origin::TopLevelByScript;
    action.navigationType = byScript ? wk::NavigationType::Other : wk::NavigationType::LinkActivated;
    action.isUserGesture = c.origin == Origin::TopLevel || c.origin == Origin::FrameByUserClick;

    EXPECT_EQ(engine().decidePolicy(action), c.loads ? wk::NavigationActionPolicy::Allow : wk::NavigationActionPolicy::Cancel);
    EXPECT_EQ(m_opener->openedURLs(), c.handedToSystem ? std::vector<std::string> { c.address } : std::vector<std::string> {});
    // Nothing shows even when the opener refuses the address.
    EXPECT_FALSE(ui::ProgressOverlay::isVisible()) << "no message when nothing opens the address";
}

INSTANTIATE_TEST_SUITE_P(Links, LegacyLinkPolicy, testing::ValuesIn(linkCases), testsupport::CaseName());

// A page that sends itself to phone, mail or another app's address on a timer opens the
// handler once per interval, whether the page or the web view hands it over; the user's own
// clicks always go through.
TEST_F(LegacyPageFixture, HandOffsNoUserStartedAreRationedOnTheClock)
{
    auto& page = launch(Json::object({ { "url", "https://home.test/" } }));
    page.setNeedOpenPrefixs({ "abc://" });
    engine().completeNavigation("https://home.test/");
    m_opener->setHandledSchemes({ "tel", "mailto", "abc" });
    // Drives the shared table of rationed hand-offs on the manual clock, sending each action
    // through the engine's policy question.
    testsupport::expectHandOffs(*m_loop, *m_opener, testsupport::rationedHandOffs, [this](const wk::NavigationAction& action) { engine().decidePolicy(action); });
}

// The web view's own script panels: the app's panels over the window's root, titled with the
// page's host; each answers once, by the button tapped, or at once when something is already
// presented over the root.

enum class PanelKind { Alert,
    Confirm,
    Prompt };

struct PanelCase {
    const char* name;
    PanelKind kind;
    std::vector<std::string> buttons;
    // The button tapped; -1 taps none, with another controller already presented.
    int tapped;
    const char* typed; // the prompt's text before the tap, or null to leave the default
    // True only when Confirm's OK is tapped.
    bool confirmed;
    // The text the prompt returns. It is present only when a prompt's OK is tapped: the default
    // "given" unless something was typed.
    std::optional<std::string> text;
};

// Confirm and Prompt list Cancel and then OK, so index 1 is OK. The rows with no buttons tap
// nothing.
const PanelCase panelCases[] = {
    { "AlertOK", PanelKind::Alert, { "OK" }, 0, nullptr, false, std::nullopt },
    { "ConfirmOK", PanelKind::Confirm, { "Cancel", "OK" }, 1, nullptr, true, std::nullopt },
    { "ConfirmCancel", PanelKind::Confirm, { "Cancel", "OK" }, 0, nullptr, false, std::nullopt },
    { "PromptOKWithDefault", PanelKind::Prompt, { "Cancel", "OK" }, 1, nullptr, false, "given" },
    { "PromptOKTyped", PanelKind::Prompt, { "Cancel", "OK" }, 1, "typed", false, "typed" },
    { "PromptCancel", PanelKind::Prompt, { "Cancel", "OK" }, 0, "typed", false, std::nullopt },
    { "AlertOverAnotherPanel", PanelKind::Alert, {}, -1, nullptr, false, std::nullopt },
    { "ConfirmOverAnotherPanel", PanelKind::Confirm, {}, -1, nullptr, false, std::nullopt },
    { "PromptOverAnotherPanel", PanelKind::Prompt, {}, -1, nullptr, false, std::nullopt },
};

class LegacyPanels : public LegacyPageFixture, public testing::WithParamInterface<PanelCase> { };

TEST_P(LegacyPanels, ShowOverTheRootTitledWithTheHostAndAnswerOnce)
{
    auto& c = GetParam();
    launch(Json::object({ { "url", "https://home.test/" } }));
    // The panel's title keeps only the host of this address; port, path and query are dropped.
    engine().completeNavigation("https://shop.example.test:8080/cart?id=1");
    // A controller already presented over the navigation makes the page answer without showing a
    // panel.
    if (c.tapped < 0)
        m_navigation->presentViewController(std::make_shared<ui::ViewController>(), false);

    std::shared_ptr<testbackend::ScriptedWebEngine::PanelAnswer> answer;
    switch (c.kind) {
    case PanelKind::Alert:
        answer = engine().runAlert("Saved.");
        break;
    case PanelKind::Confirm:
        answer = engine().runConfirm("Delete?");
        break;
    case PanelKind::Prompt:
        answer = engine().runPrompt("Your name?", "given");
        break;
    }
    if (c.tapped < 0) {
        // In that case the answer is not given inside the run call but only once the loop has run.
        EXPECT_FALSE(answer->answered) << "no answer while the engine still asks";
        m_loop->runPending();
    } else {
        auto panel = std::dynamic_pointer_cast<ui::AlertController>(m_navigation->presentedViewController());
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->alertTitle(), "shop.example.test");
        std::vector<std::string> titles;
        for (auto& action : panel->actions())
            titles.push_back(action->title());
        EXPECT_EQ(titles, c.buttons);
        EXPECT_EQ(panel->textFields().size(), c.kind == PanelKind::Prompt ? 1u : 0u);
        if (c.typed)
            panel->textFields().front()->setText(c.typed);
        EXPECT_FALSE(answer->answered);
        // The tapped button must exist and act. The answer is not given before the tap.
        EXPECT_TRUE(panel->performActionAtIndex(static_cast<size_t>(c.tapped)));
    }
    // On either path the engine must have received its answer.
    EXPECT_TRUE(answer->answered);
    EXPECT_EQ(answer->confirmed, c.confirmed);
    EXPECT_EQ(answer->text, c.text);
}

INSTANTIATE_TEST_SUITE_P(Panels, LegacyPanels, testing::ValuesIn(panelCases), testsupport::CaseName());

// A new window's request loads in the web view itself, and the page is asked about that load as
// about the click that asked for it (once); a window opened without an address loads nothing.
TEST_F(LegacyPageFixture, NewWindowsLoadInTheSameView)
{
    // A delegate that records each request's address and type and allows every load.
    struct Asked : wk::LegacyWebViewDelegate {
        bool shouldStartLoadWithRequest(wk::LegacyWebView&, const wk::URLRequest& request, wk::WebViewNavigationType type) override
        {
            asked.emplace_back(request.url, type);
            return true;
        }
        std::vector<std::pair<std::string, wk::WebViewNavigationType>> asked;
    };
    auto& page = launch(Json::object({ { "url", "https://home.test/" } }));
    auto* legacy = dynamic_cast<wk::LegacyWebView*>(page.kxWebView().get());
    ASSERT_NE(legacy, nullptr);
    auto asked = std::make_shared<Asked>();
    // The recorder replaces the page as delegate, so the questions below are counted here.
    legacy->setDelegate(asked);
    engine().completeNavigation("https://home.test/");
    const auto loadsBefore = engine().loadedURLs().size();

    // A target=_blank link.
    EXPECT_EQ(engine().decidePolicy("https://home.test/blank", true), wk::NavigationActionPolicy::Cancel);
    // The request for the new window is cancelled and is not put to the delegate. Its load comes
    // on the next loop turn.
    EXPECT_TRUE(asked->asked.empty()) << "asked when the load happens, not for the window";
    m_loop->runPending();
    ASSERT_EQ(engine().loadedURLs().size(), loadsBefore + 1);
    EXPECT_EQ(engine().loadedURLs().back(), "https://home.test/blank");
    // The engine asks about the load it was given, as a load of no click.
    wk::NavigationAction load;
    load.request = wk::URLRequest::withURL("https://home.test/blank");
    load.targetFrame = wk::FrameInfo { true, load.request };
    // The same no-click load is asked about twice. The first answer carries the click's type,
    // LinkClicked, and the second is Other, so the click's type is used only once.
    EXPECT_EQ(engine().decidePolicy(load), wk::NavigationActionPolicy::Allow);
    EXPECT_EQ(engine().decidePolicy(load), wk::NavigationActionPolicy::Allow);
    using Legacy = wk::WebViewNavigationType;
    EXPECT_EQ(asked->asked, (std::vector<std::pair<std::string, Legacy>> { { "https://home.test/blank", Legacy::LinkClicked }, { "https://home.test/blank", Legacy::Other } }));

    // window.open: the engine asks for a web view; none is made, the address loads here.
    wk::NavigationAction opened;
    opened.request = wk::URLRequest::withURL("https://home.test/opened");
    opened.isUserGesture = true;
    opened.navigationType = wk::NavigationType::Other;
    // requestNewWindow makes no web view in either case. Loads grow by two in total, the blank
    // link and opened; the window with an empty address adds none.
    EXPECT_EQ(engine().requestNewWindow(opened), nullptr);
    opened.request = wk::URLRequest::withURL("");
    EXPECT_EQ(engine().requestNewWindow(opened), nullptr);
    m_loop->runPending();
    EXPECT_EQ(engine().loadedURLs().size(), loadsBefore + 2);
    EXPECT_EQ(engine().loadedURLs().back(), "https://home.test/opened");
}

// What the delegate is told: the navigation type in the older shape, and which document a load
// belongs to.
TEST_F(LegacyPageFixture, DelegateHearsTheOlderShape)
{
    // Records the main document address with each type, and refuses any url containing "blocked".
    // It also logs load events in order.
    struct Recorder : wk::LegacyWebViewDelegate {
        bool shouldStartLoadWithRequest(wk::LegacyWebView&, const wk::URLRequest& request, wk::WebViewNavigationType type) override
        {
            asked.emplace_back(request.mainDocumentURL, type);
            return request.url.find("blocked") == std::string::npos;
        }
        void webViewDidStartLoad(wk::LegacyWebView&) override { events.push_back("start"); }
        void webViewDidFinishLoad(wk::LegacyWebView&) override { events.push_back("finish"); }
        void didFailLoadWithError(wk::LegacyWebView&, const wk::Error& error) override { events.push_back("fail " + std::to_string(error.code)); }
        std::vector<std::pair<std::string, wk::WebViewNavigationType>> asked;
        std::vector<std::string> events;
    };
    auto recorder = std::make_shared<Recorder>();
    // A bare legacy web view, outside any page. The cast below relies on its engine being the
    // scripted one in this backend.
    auto legacy = wk::LegacyWebView::make({});
    legacy->setDelegate(recorder);
    auto& scripted = *static_cast<testbackend::ScriptedWebEngine*>(legacy->engine());
    scripted.completeNavigation("https://home.test/");

    // Builds an action whose target frame carries the same request as the action.
    auto action = [](const char* url, bool mainFrame, wk::NavigationType type, bool gesture) {
        wk::NavigationAction made;
        made.request = wk::URLRequest::withURL(url);
        made.targetFrame = wk::FrameInfo { mainFrame, made.request };
        made.navigationType = type;
        made.isUserGesture = gesture;
        return made;
    };
    using Legacy = wk::WebViewNavigationType;
    EXPECT_EQ(scripted.decidePolicy(action("https://home.test/a", true, wk::NavigationType::LinkActivated, true)), wk::NavigationActionPolicy::Allow);
    // This frame link, with no gesture, reaches the delegate as Other with the top document's
    // address, not the frame's. Since the delegate refuses it, the engine gets Cancel.
    EXPECT_EQ(scripted.decidePolicy(action("https://frame.test/blocked", false, wk::NavigationType::LinkActivated, false)), wk::NavigationActionPolicy::Cancel);
    EXPECT_EQ(scripted.decidePolicy(action("https://home.test/f", true, wk::NavigationType::FormSubmitted, true)), wk::NavigationActionPolicy::Allow);
    EXPECT_EQ(scripted.decidePolicy(action("https://home.test/b", true, wk::NavigationType::BackForward, false)), wk::NavigationActionPolicy::Allow);
    EXPECT_EQ(scripted.decidePolicy(action("https://home.test/r", true, wk::NavigationType::Reload, false)), wk::NavigationActionPolicy::Allow);
    EXPECT_EQ(scripted.decidePolicy(action("https://home.test/o", true, wk::NavigationType::Other, false)), wk::NavigationActionPolicy::Allow);
    EXPECT_EQ(recorder->asked, (std::vector<std::pair<std::string, Legacy>> {
                                   { "https://home.test/a", Legacy::LinkClicked },
                                   { "https://home.test/", Legacy::Other },
                                   { "https://home.test/f", Legacy::FormSubmitted },
                                   { "https://home.test/b", Legacy::BackForward },
                                   { "https://home.test/r", Legacy::Reload },
                                   { "https://home.test/o", Legacy::Other },
                               }));

    // Expected events: each start reports "start". A failure before commit and one after it both
    // report "fail" with their code. The completed load gives "start" then "finish".
    recorder->events.clear();
    scripted.startProvisionalNavigation("https://home.test/x");
    scripted.failNavigation(wk::Error { -1009, "NSURLErrorDomain", "offline" });
    scripted.startProvisionalNavigation("https://home.test/y");
    scripted.commitNavigation();
    scripted.failNavigation(wk::Error { -999, "NSURLErrorDomain", "cancelled" });
    scripted.completeNavigation("https://home.test/z");
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "start", "fail -1009", "start", "fail -999", "start", "finish" }));
}

// The simulated progress, tick by tick.

struct ProgressCase {
    const char* name;
    // 1 gives a bar, 0 a spinner, and 2 neither, as the checks below show.
    int type;
    int ticksBeforeEnd; // ticks between the start and the end of the load
    bool fails;
    float progressAtEnd; // the bar's progress when the load ends (bar type)
    int ticksAfterEnd; // ticks until the timer stops (bar type)
};

// Worked numbers: the bar moves 0.05 a tick, so 5 ticks give 0.25, and it holds at 0.95 from tick
// 19, so 40 ticks leave 0.95. After a successful end the timer runs 11 more ticks from 0, nine
// from 0.25 and two from 0.95. After a failure it stops at once.
const ProgressCase progressCases[] = {
    { "Bar_EndsAtOnce", 1, 0, false, 0.0f, 11 },
    { "Bar_EndsEarly", 1, 5, false, 0.25f, 9 },
    { "Bar_EndsLate", 1, 40, false, 0.95f, 2 },
    { "Bar_FailsEarly", 1, 5, true, 0.25f, 0 },
    { "Bar_FailsLate", 1, 40, true, 0.95f, 0 },
    { "Spinner_EndsLate", 0, 40, false, 0, 0 },
    { "Spinner_Fails", 0, 5, true, 0, 0 },
    { "NoDisplay_EndsEarly", 2, 5, false, 0, 0 },
    { "NoDisplay_Fails", 2, 5, true, 0, 0 },
};

class LegacyProgress : public LegacyPageFixture, public testing::WithParamInterface<ProgressCase> { };

TEST_P(LegacyProgress, TicksUntilTheBarIsFull)
{
    auto& c = GetParam();
    auto& page = launch(Json::object({ { "url", "https://home.test/" }, { "loadingAnimationType", c.type } }));
    auto bar = page.progressView();
    // Only the bar type gets a progress view.
    EXPECT_EQ(bar != nullptr, c.type == 1);

    engine().startProvisionalNavigation("https://home.test/");
    EXPECT_EQ(spinning(), c.type == 0);
    EXPECT_EQ(timerRuns(), c.type == 1) << "only a bar has a timer";
    if (bar) {
        EXPECT_FALSE(bar->isHidden());
        // The bar is stretched 1.5 times in height and must be the topmost subview of the page's
        // view.
        EXPECT_EQ(bar->transform(), ui::AffineTransform::scale(1.0, 1.5));
        EXPECT_EQ(page.view()->subviews().back(), bar);
        EXPECT_EQ(bar->progress(), 0.0f);
        EXPECT_DOUBLE_EQ(page.webViewProgressTimer()->interval(), 0.01667);
        // 0.05 a tick, held at 0.95 from the 19th tick on.
        for (int i = 1; i <= c.ticksBeforeEnd; ++i) {
            tick();
            // Ticks 18 and 19 pin where the hold begins: 18 × 0.05 = 0.9 is still below 0.95.
            if (i == 18) {
                EXPECT_LT(bar->progress(), 0.95f);
            }
            if (i >= 19) {
                EXPECT_EQ(bar->progress(), 0.95f) << "tick " << i;
            }
        }
        EXPECT_NEAR(bar->progress(), c.progressAtEnd, 1e-5);
    } else
        tick(c.ticksBeforeEnd);

    if (c.fails)
        engine().failNavigation(wk::Error { -1009, "NSURLErrorDomain", "offline" });
    else {
        engine().commitNavigation();
        engine().finishNavigation();
    }
    // True after a failure as well as after a success.
    EXPECT_TRUE(page.webViewFinishLoad());
    EXPECT_FALSE(spinning());
    if (bar) {
        EXPECT_TRUE(bar->isHidden()) << "the bar goes at the end of the load";
    }

    // Counts ticks until the timer stops. The cap of 50 ends the loop if the timer never stops,
    // and the count check then fails.
    int ticks = 0;
    while (timerRuns() && ticks < 50) {
        tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, c.ticksAfterEnd);
    // The timer is dropped, not only invalidated.
    EXPECT_EQ(page.webViewProgressTimer(), nullptr);
    // Only a successful load fills the bar; after a failure its progress is not checked.
    if (bar && !c.fails) {
        EXPECT_EQ(bar->progress(), 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Loads, LegacyProgress, testing::ValuesIn(progressCases), testsupport::CaseName());

// A second start invalidates the first timer, starts a new one and resets the bar to 0. One tick
// then gives 0.05; two live timers would give 0.10.
TEST_F(LegacyPageFixture, ANewStartRestartsTheOneTimerFromZero)
{
    auto& page = launch(Json::object({ { "url", "https://home.test/" }, { "loadingAnimationType", 1 } }));
    engine().startProvisionalNavigation("https://home.test/");
    tick(10);
    auto first = page.webViewProgressTimer();
    engine().startProvisionalNavigation("https://home.test/frame");
    EXPECT_FALSE(first->isValid());
    EXPECT_TRUE(timerRuns());
    EXPECT_EQ(page.progressView()->progress(), 0.0f);
    tick();
    EXPECT_NEAR(page.progressView()->progress(), 0.05f, 1e-6) << "one timer moves the bar, not two";
}

// After each finished load: the back item follows the history, and the no-selection style goes
// into the document unless long-press copying is on.
TEST_F(LegacyPageFixture, FinishedLoadsGetTheNoSelectionStyle)
{
    // Runs both settings in one test, calling TearDown and then SetUp between passes so each
    // launch starts fresh. The last SetUp is undone by the framework's own TearDown.
    for (bool copy : { false, true }) {
        SCOPED_TRACE(copy ? "copy on" : "copy off");
        auto& page = launch(Json::object({ { "url", "https://home.test/" }, { "isSupportLongPressCopy", copy } }));
        engine().completeNavigation("https://home.test/");
        // With one page in the history the back item is disabled; after a second page it is
        // enabled.
        EXPECT_FALSE(page.kxLeftBarItem()->isEnabled());
        engine().completeNavigation("https://home.test/two");
        EXPECT_TRUE(page.kxLeftBarItem()->isEnabled());
        auto scripts = engine().evaluatedScripts();
        // Each of the two finished loads adds the style once, hence 2 with copying off and none
        // with it on.
        EXPECT_EQ(std::count(scripts.begin(), scripts.end(), KXWkWebViewController::noSelectionScript()), copy ? 0 : 2);
        TearDown();
        SetUp();
    }
}

// Edge swipes through the window, as the pointer would make them over the page.
TEST_F(LegacyPageFixture, EdgeSwipesGoBackAndForward)
{
    auto& page = launch(Json::object({ { "url", "https://home.test/" }, { "supportForwardBackGesture", true } }));
    engine().completeNavigation("https://home.test/one");
    engine().completeNavigation("https://home.test/two");
    // One drag: a begin, a move to the horizontal midpoint, a move to the end, and an end, all
    // through the window's pointer routing at the same height.
    auto drag = [&](ui::Point from, ui::Point to) {
        m_window->handlePointer(ui::TouchPhase::Began, from);
        m_window->handlePointer(ui::TouchPhase::Moved, { (from.x + to.x) / 2, from.y });
        m_window->handlePointer(ui::TouchPhase::Moved, to);
        m_window->handlePointer(ui::TouchPhase::Ended, to);
    };
    // Starting at x 150 is near neither edge, so the page stays on the second address.
    drag({ 150, 300 }, { 300, 300 });
    EXPECT_EQ(page.kxWebView()->URL(), "https://home.test/two") << "a drag away from the edge is the page's";
    // From the left edge rightward goes back one page.
    drag({ 5, 300 }, { 200, 300 });
    EXPECT_EQ(page.kxWebView()->URL(), "https://home.test/one");
    // From the right edge leftward goes forward again.
    drag({ 370, 300 }, { 150, 300 });
    EXPECT_EQ(page.kxWebView()->URL(), "https://home.test/two");
    // A second forward swipe has nothing ahead, so the address stays the same.
    drag({ 370, 300 }, { 150, 300 });
    EXPECT_EQ(page.kxWebView()->URL(), "https://home.test/two") << "nothing ahead";
}

} // namespace

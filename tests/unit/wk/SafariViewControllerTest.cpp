// The in-app browser: which addresses it loads (and with which agent), its host in the bar, its
// "Done" only where there is something to be done with, and its reload, history and share items.
#include "base/Log.h"
#include "base/UserDefaults.h"
#include "common/CapturedLog.h"
#include "common/CaseName.h"
#include "common/LoadableAddresses.h"
#include "testing/ManualRunLoop.h"
#include "testing/RecordingURLOpener.h"
#include "testing/ScriptedWebEngine.h"
#include "testing/TestBackend.h"
#include "ui/ActivityViewController.h"
#include "ui/AlertController.h"
#include "ui/TextField.h"
#include "ui/Application.h"
#include "ui/BarButtonItem.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Toolbar.h"
#include "ui/Window.h"
#include "wk/SafariViewController.h"
#include "wk/WebView.h"

#include <gtest/gtest.h>

namespace {

// Shared by several gtest fixtures, each of which calls setUpBrowser in SetUp and tearDownBrowser
// in TearDown; show depends on m_loop, so it may only run after setUpBrowser.
class BrowserFixture {
protected:
    void setUpBrowser()
    {
        m_loop = testbackend::installDefaults();
        m_opener = testbackend::RecordingURLOpener::install();
        // Log lines are collected in m_log for the test to read; the previous sink is kept so
        // tearDownBrowser can put it back and later tests log as before.
        m_previousSink = base::setLogSink([this](const std::string& line) { m_log.push_back(line); });
        // The app's pages send this agent; the browser must not.
        base::UserDefaults::standardUserDefaults().registerDefaults({ { "UserAgent", "Engine/1.0-native_iOS-36" } });
    }
    // Restores the sink first, then releases window, navigation controller and browser in that
    // order, and finally runs whatever is still pending on the loop before the next test installs
    // new defaults.
    void tearDownBrowser()
    {
        base::setLogSink(m_previousSink);
        m_window.reset();
        m_navigation.reset();
        m_browser.reset();
        m_loop->runPending();
    }

    // The browser as the root of a navigation controller in a shown window.
    wk::SafariViewController& show(const std::string& url)
    {
        m_browser = std::make_shared<wk::SafariViewController>(url);
        m_navigation = ui::NavigationController::make(m_browser);
        m_window = ui::Window::make({ 0, 0, 375, 667 });
        m_window->setRootViewController(m_navigation);
        m_window->makeKeyAndVisible();
        // By the time show returns, the browser's first load has reached the engine; the address
        // tests count exactly one load right after this call.
        m_loop->runPending();
        m_window->layoutIfNeeded();
        return *m_browser;
    }
    testbackend::ScriptedWebEngine& engine()
    {
        m_browser->webView()->engine();
        // forView finds the scripted engine bound to the browser's own web view.
        return *testbackend::ScriptedWebEngine::forView(*m_browser->webView());
    }
    // "Done" counts as shown when the view behind its bar item is not hidden.
    bool doneShown() const { return !m_browser->doneItem()->barView()->isHidden(); }

    std::shared_ptr<testbackend::ManualRunLoop> m_loop;
    std::shared_ptr<testbackend::RecordingURLOpener> m_opener;
    base::LogSink m_previousSink;
    std::vector<std::string> m_log;
    std::shared_ptr<wk::SafariViewController> m_browser;
    std::shared_ptr<ui::NavigationController> m_navigation;
    std::shared_ptr<ui::Window> m_window;
};

class Browser : public testing::Test, protected BrowserFixture {
protected:
    void SetUp() override { setUpBrowser(); }
    void TearDown() override { tearDownBrowser(); }
};

// The address given to the browser, whether it should load as a URL, and the host expected in the
// bar (empty when it does not load).
struct AddressCase {
    const char* name;
    const char* address;
    bool loads;
    const char* host;
};

class BrowserAddress : public testing::TestWithParam<AddressCase>, protected BrowserFixture {
protected:
    void SetUp() override { setUpBrowser(); }
    void TearDown() override { tearDownBrowser(); }
};

// Each address yields exactly one load: the URL itself, or an empty HTML page plus one log line;
// either way with the engine's agent, not the registered UserAgent default.
TEST_P(BrowserAddress, LoadsWebAddressesWithTheEngineAgentElseShowsAnEmptyPage)
{
    const auto& param = GetParam();
    auto& browser = show(param.address);
    const auto& loads = engine().loads();
    ASSERT_EQ(loads.size(), 1u);
    if (param.loads) {
        EXPECT_EQ(loads[0].url, param.address);
        EXPECT_FALSE(loads[0].html.has_value());
        EXPECT_TRUE(m_log.empty());
    } else {
        // An empty page is an HTML string of "", which differs from a load with no HTML at all.
        EXPECT_EQ(loads[0].html, std::optional<std::string>(""));
        ASSERT_EQ(m_log.size(), 1u);
        EXPECT_NE(m_log[0].find("not an http or https address"), std::string::npos) << m_log[0];
    }
    // Never the registered agent of the app's pages: the engine's own.
    EXPECT_EQ(loads[0].userAgent, testbackend::ScriptedWebEngineFactory::engineUserAgent());
    EXPECT_EQ(browser.hostLabel()->text(), param.host);
    // On an empty page there is nothing to share or reload, so both items are disabled.
    EXPECT_EQ(browser.shareItem()->isEnabled(), param.loads);
    EXPECT_EQ(browser.reloadItem()->isEnabled(), param.loads);
}

// The browser loads what every other reader of an address would load, and only that.
class BrowserLoadableAddress : public testing::TestWithParam<testsupport::LoadableAddressCase>, protected BrowserFixture {
protected:
    void SetUp() override { setUpBrowser(); }
    void TearDown() override { tearDownBrowser(); }
};

TEST_P(BrowserLoadableAddress, LoadsOnlyALoadableWebAddress)
{
    show(GetParam().address);
    const auto& loads = engine().loads();
    ASSERT_EQ(loads.size(), 1u);
    // A loadable address is loaded unchanged with no HTML; an unloadable one gives an empty page
    // under some other URL.
    EXPECT_EQ(!loads[0].html.has_value(), GetParam().loadable);
    EXPECT_EQ(loads[0].url == GetParam().address, GetParam().loadable);
}

INSTANTIATE_TEST_SUITE_P(Addresses, BrowserLoadableAddress, testing::ValuesIn(testsupport::loadableAddressCases), testsupport::CaseName());

// Rejected: empty, no scheme, file, javascript, a scheme with no host, and ftp; the scheme is
// matched without regard to case, so HTTPS loads.
INSTANTIATE_TEST_SUITE_P(Addresses, BrowserAddress, testing::Values(AddressCase { "Http", "http://127.0.0.1:8417/index.html", true, "127.0.0.1" }, AddressCase { "HttpsWithUserAndPort", "HTTPS://user:pw@www.example.test:8443/a?b#c", true, "www.example.test" }, AddressCase { "Ipv6", "http://[::1]:8080/", true, "[::1]" }, AddressCase { "Empty", "", false, "" }, AddressCase { "NoScheme", "www.example.test", false, "" }, AddressCase { "File", "file:///etc/passwd", false, "" }, AddressCase { "Script", "javascript:alert(1)", false, "" }, AddressCase { "SchemeOnly", "http://", false, "" }, AddressCase { "Ftp", "ftp://example.test/", false, "" }), testsupport::CaseName());

TEST_F(Browser, HostFollowsThePageShown)
{
    auto& browser = show("http://one.example.test/");
    engine().completeNavigation("http://one.example.test/");
    EXPECT_FALSE(browser.backItem()->isEnabled());
    engine().load(wk::URLRequest::withURL("http://two.example.test/path"));
    engine().completeNavigation("http://two.example.test/path");
    EXPECT_EQ(browser.hostLabel()->text(), "two.example.test");
    EXPECT_TRUE(browser.backItem()->isEnabled());
    EXPECT_FALSE(browser.forwardItem()->isEnabled());

    // The label and item states are checked only after the three change notices below arrive.
    browser.backItem()->sendAction();
    // The engine reports the move as WebKit does.
    for (const char* keyPath : { "URL", "canGoBack", "canGoForward" })
        wk::WebView::Client::valueChanged(*browser.webView(), keyPath);
    EXPECT_EQ(browser.hostLabel()->text(), "one.example.test");
    EXPECT_TRUE(browser.forwardItem()->isEnabled());
}

TEST_F(Browser, NewWindowLinksOpenInTheBrowser)
{
    show("http://example.test/");
    struct Case {
        const char* url;
        bool loads;
    };
    // Each new-window request from a link returns no view; a web address loads in this same
    // browser, anything else leaves the load count unchanged.
    for (auto [url, loads] : { Case { "http://example.test/popup", true }, Case { "javascript:void(0)", false }, Case { "file:///etc/hosts", false } }) {
        wk::NavigationAction action;
        action.request = wk::URLRequest::withURL(url);
        action.navigationType = wk::NavigationType::LinkActivated;
        // Counted per case, so the check is relative to the initial load and to any earlier case.
        const size_t before = engine().loads().size();
        testsupport::CapturedLog log;
        EXPECT_EQ(engine().requestNewWindow(action), nullptr) << url;
        ASSERT_EQ(engine().loads().size(), before + (loads ? 1 : 0)) << url;
        if (loads) {
            EXPECT_EQ(engine().loads().back().url, url);
        }
        // A refused one is named in the log.
        EXPECT_EQ(log.has(std::string("browser: a new window for \"") + url + "\" is not opened; only http and https addresses load here"), !loads) << url;
    }
}

// A script panel, the action tapped (or none while a sheet covers the browser) and the answer
// the script gets.
struct PanelCase {
    // action is the index of the panel action to tap; typed is text to enter in a prompt's field
    // (null for none); confirmed and text are the answer the script must get.
    const char* name;
    enum class Kind { Alert,
        Confirm,
        Prompt } kind;
    bool covered;
    size_t action;
    const char* typed;
    bool confirmed;
    std::optional<std::string> text;
};

class BrowserPanel : public testing::TestWithParam<PanelCase>, protected BrowserFixture {
protected:
    void SetUp() override { setUpBrowser(); }
    void TearDown() override { tearDownBrowser(); }
};

TEST_P(BrowserPanel, AnswersTheScript)
{
    const auto& param = GetParam();
    auto& browser = show("http://shop.example.test/");
    engine().completeNavigation("http://shop.example.test/");
    // Presenting the share sheet first covers the browser, so the panel cannot be shown.
    if (param.covered)
        browser.shareItem()->sendAction();

    std::shared_ptr<testbackend::ScriptedWebEngine::PanelAnswer> answer;
    switch (param.kind) {
    case PanelCase::Kind::Alert:
        answer = engine().runAlert("Saved");
        break;
    case PanelCase::Kind::Confirm:
        answer = engine().runConfirm("Sure?");
        break;
    case PanelCase::Kind::Prompt:
        answer = engine().runPrompt("Name?", "default");
        break;
    }
    // Under a sheet no panel appears and the sheet stays; the script is still answered, with
    // confirmed false and no text.
    if (param.covered) {
        m_loop->runPending();
        EXPECT_NE(std::dynamic_pointer_cast<ui::ActivityViewController>(browser.presentedViewController()), nullptr);
    } else {
        // With a panel shown, the script waits until an action is tapped.
        EXPECT_FALSE(answer->answered);
        auto panel = std::dynamic_pointer_cast<ui::AlertController>(browser.presentedViewController());
        ASSERT_NE(panel, nullptr);
        // The panel's title is the page's host.
        EXPECT_EQ(panel->alertTitle(), std::optional<std::string>("shop.example.test"));
        if (param.typed) {
            ASSERT_EQ(panel->textFields().size(), 1u);
            EXPECT_EQ(panel->textFields()[0]->text(), "default");
            panel->textFields()[0]->setText(param.typed);
        }
        // In these cases index 0 cancels and 1 confirms for confirm and prompt panels, and an
        // alert's one action is at 0; a typed prompt answers text "typed" with confirmed false.
        ASSERT_TRUE(panel->performActionAtIndex(param.action));
    }
    EXPECT_TRUE(answer->answered);
    EXPECT_EQ(answer->confirmed, param.confirmed);
    EXPECT_EQ(answer->text, param.text);
}

INSTANTIATE_TEST_SUITE_P(Panels, BrowserPanel, testing::Values(PanelCase { "AlertOk", PanelCase::Kind::Alert, false, 0, nullptr, false, std::nullopt }, PanelCase { "ConfirmOk", PanelCase::Kind::Confirm, false, 1, nullptr, true, std::nullopt }, PanelCase { "ConfirmCancel", PanelCase::Kind::Confirm, false, 0, nullptr, false, std::nullopt }, PanelCase { "PromptTyped", PanelCase::Kind::Prompt, false, 1, "typed", false, "typed" }, PanelCase { "PromptCancel", PanelCase::Kind::Prompt, false, 0, nullptr, false, std::nullopt }, PanelCase { "AlertUnderASheet", PanelCase::Kind::Alert, true, 0, nullptr, false, std::nullopt }, PanelCase { "ConfirmUnderASheet", PanelCase::Kind::Confirm, true, 0, nullptr, false, std::nullopt }, PanelCase { "PromptUnderASheet", PanelCase::Kind::Prompt, true, 0, nullptr, false, std::nullopt }), testsupport::CaseName());

TEST_F(Browser, DoneHidesOnTheRootViewOnly)
{
    show("http://example.test/");
    EXPECT_FALSE(doneShown());

    // Presented: "Done" shows and dismisses it.
    auto presented = std::make_shared<wk::SafariViewController>("http://other.example.test/");
    // Presented over the navigation controller, the second browser is not a root view, so its
    // "Done" is visible.
    m_navigation->presentViewController(presented, false);
    m_window->layoutIfNeeded();
    EXPECT_FALSE(presented->doneItem()->barView()->isHidden());
    presented->doneItem()->sendAction();
    // Advancing the loop lets the dismissal finish before it is checked.
    m_loop->advance(1);
    EXPECT_EQ(m_navigation->presentedViewController(), nullptr);

    // Pushed over another page: "Done" shows and goes back.
    auto pushed = std::make_shared<wk::SafariViewController>("http://pushed.example.test/");
    m_navigation->pushViewController(pushed, false);
    m_window->layoutIfNeeded();
    EXPECT_FALSE(pushed->doneItem()->barView()->isHidden());
    pushed->doneItem()->sendAction();
    m_loop->advance(1);
    EXPECT_EQ(m_navigation->topViewController(), m_browser);

    // On the root view it does nothing.
    m_browser->doneItem()->sendAction();
    // On the root view there is nothing to dismiss or pop back to, so the top view is unchanged.
    EXPECT_EQ(m_navigation->topViewController(), m_browser);
}

TEST_F(Browser, ReloadShareAndOpenActOnTheCurrentAddress)
{
    auto& browser = show("http://example.test/start");
    engine().completeNavigation("http://example.test/start");
    engine().load(wk::URLRequest::withURL("http://example.test/next"));
    engine().completeNavigation("http://example.test/next");

    browser.reloadItem()->sendAction();
    // One tap gives one engine reload.
    EXPECT_EQ(engine().reloadCount(), 1);

    browser.openInBrowserItem()->sendAction();
    // Open in browser hands over the current address, /next, not the address the browser was made
    // with.
    EXPECT_EQ(m_opener->openedURLs(), std::vector<std::string> { "http://example.test/next" });

    browser.shareItem()->sendAction();
    auto sheet = std::dynamic_pointer_cast<ui::ActivityViewController>(browser.presentedViewController());
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->activityItems().size(), 1u);
    EXPECT_EQ(sheet->activityItems()[0].kind, ui::ActivityItem::Kind::URL);
    EXPECT_EQ(sheet->activityItems()[0].text, "http://example.test/next");
}

TEST_F(Browser, EmptyPageOffersNothingToShareOrOpen)
{
    // A mailto address loads an empty page, so share, open and reload all do nothing.
    auto& browser = show("mailto:someone@example.test");
    browser.shareItem()->sendAction();
    browser.openInBrowserItem()->sendAction();
    browser.reloadItem()->sendAction();
    EXPECT_EQ(browser.presentedViewController(), nullptr);
    EXPECT_TRUE(m_opener->openedURLs().empty());
    EXPECT_EQ(engine().reloadCount(), 0);
}

TEST_F(Browser, ControlsFrameTheWebView)
{
    auto& browser = show("http://example.test/");
    const ui::Rect page = browser.view()->bounds();
    // The bar takes barHeight at the top, the toolbar the bottom 44 points and the web view the
    // rest from y 44; for a page 600 high, the toolbar sits at y 556 and the web view is 512 high.
    EXPECT_EQ(browser.browserBar()->frame(), ui::Rect(0, 0, page.width(), wk::SafariViewController::barHeight));
    EXPECT_EQ(browser.browserToolbar()->frame(), ui::Rect(0, page.height() - 44, page.width(), 44));
    EXPECT_EQ(browser.webView()->frame(), ui::Rect(0, 44, page.width(), page.height() - 88));
}

} // namespace

// The chrome component on a page of its own, for the differences no web page of the app passes
// today: the side menus' order, the guide pinned to the navigation view, a tool bar that hides
// without a pinned web view, no push observer, and how the address after "@systemBrowser|" is
// read.
#include "../BackendFixture.h"
#include "common/CaseName.h"
#include "common/PageInWindow.h"
#include "common/ScratchFolder.h"

#include "web/KXContentViewController.h"
#include "config/KXTools.h"
#include "base/UserDefaults.h"
#include "chrome/KXRightMenuView.h"
#include "chrome/PQMLateralSpreadsMenu.h"
#include "chrome/VHGuidePageHUD.h"
#include "ui/Device.h"
#include "ui/LayoutConstraint.h"
#include "ui/Toolbar.h"
#include "web/KXPageChrome.h"
#include "wk/WebView.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace {

using base::Json;

// A page that owns a chrome with the differences of the case, makes its web view at its own
// size (the chrome does not pin it) and builds the tool bar, the observers and the side menus.
class ChromePage : public ui::ViewController, public KXPageChrome::Page, public ui::GestureRecognizerDelegate {
public:
    static inline KXPageChrome::Differences differences;

    ChromePage()
        : m_chrome(std::make_shared<KXPageChrome>(*this, this, differences))
    {
    }

    void viewDidLoad() override
    {
        ui::ViewController::viewDidLoad();
        m_webView = wk::WebView::make(view()->bounds());
        view()->addSubview(m_webView);
        m_chrome->placeToolbar();
        m_chrome->observeVideoAndPush();
        m_chrome->layoutSideMenus();
    }

    std::shared_ptr<wk::WebView> chromeWebView() const override { return m_webView; }
    KXPageChrome& chrome() { return *m_chrome; }

private:
    std::shared_ptr<KXPageChrome> m_chrome;
    std::shared_ptr<wk::WebView> m_webView;
};

// Percent-decoding of the kind a page may ask for: "%7E" and the like become their byte.
std::optional<std::string> decoded(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else
            out.push_back(text[i]);
    }
    return out;
}

const Json menuItems = Json::array({ { { "action", "@back" }, { "text", "a" } }, { { "action", "@home" }, { "text", "b" } } });
const Json sideItems = Json::array({ { { "action", "@home" }, { "text", "home" } } });

class PageChrome : public unittest::BackendTest, protected testsupport::PageInWindow<ChromePage> {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        m_scratch.emplace("page-chrome");
        base::UserDefaults::setStandardFile(m_scratch->path() / "defaults.json");
    }

    void TearDown() override
    {
        closePage();
        m_loop->runPending();
        ChromePage::differences = {};
        m_scratch.reset();
        BackendTest::TearDown();
    }

    ChromePage& launch(KXPageChrome::Differences differences, ui::Rect window = { 0, 0, 375, 667 })
    {
        ChromePage::differences = differences;
        configure({ { "supportNavigator", true }, { "menu", menuItems }, { "sideBar", sideItems }, { "guide", 2 } });
        showPage(window);
        m_loop->runPending();
        m_window->layoutIfNeeded();
        return *m_page;
    }

    std::optional<testsupport::ScratchFolder> m_scratch;
};

struct OrderCase {
    const char* name;
    KXPageChrome::SideMenuOrder order;
    bool rightAboveLeft;
};

class SideMenuOrder : public PageChrome, public testing::WithParamInterface<OrderCase> { };

// Both panels lie on the navigation view; the one built last lies above the other.
TEST_P(SideMenuOrder, LaysThePanelsInThePagesOrder)
{
    KXPageChrome::Differences differences;
    differences.sideMenuOrder = GetParam().order;
    auto& chrome = launch(differences).chrome();
    const auto& panels = m_navigation->view()->subviews();
    auto indexOf = [&](const std::shared_ptr<ui::View>& view) { return std::find(panels.begin(), panels.end(), view) - panels.begin(); };
    ASSERT_NE(chrome.sideSlipView(), nullptr);
    ASSERT_NE(chrome.rightMenuView(), nullptr);
    EXPECT_EQ(indexOf(chrome.rightMenuView()) > indexOf(chrome.sideSlipView()), GetParam().rightAboveLeft);
}

INSTANTIATE_TEST_SUITE_P(Orders, SideMenuOrder, testing::Values(OrderCase { "RightFirst", KXPageChrome::SideMenuOrder::RightFirst, false }, OrderCase { "LeftFirst", KXPageChrome::SideMenuOrder::LeftFirst, true }), testsupport::CaseName());

// A page whose web view the chrome did not pin keeps its web view's frame: only the tool bar
// slides out and back.
TEST_F(PageChrome, ToolbarHidesAloneWithoutAPinnedWebView)
{
    auto& page = launch({});
    auto& chrome = page.chrome();
    const double height = KXTools::barHeight();
    const ui::Rect webViewFrame = page.chromeWebView()->frame();
    ASSERT_NE(chrome.toolbarBottomConstraint(), nullptr);
    EXPECT_EQ(chrome.webviewBottomConstraint(), nullptr);

    chrome.hideToolbar(true);
    EXPECT_EQ(chrome.toolbarBottomConstraint()->constant(), height);
    m_loop->advance(0.26);
    EXPECT_EQ(chrome.kxWebViewToolBar()->frame().minY(), page.view()->bounds().maxY());
    EXPECT_EQ(page.chromeWebView()->frame(), webViewFrame);

    chrome.hideToolbar(false);
    EXPECT_EQ(chrome.toolbarBottomConstraint()->constant(), 0);
    m_loop->advance(0.26);
    EXPECT_EQ(chrome.kxWebViewToolBar()->frame().maxY(), page.view()->bounds().maxY());
    EXPECT_EQ(page.chromeWebView()->frame(), webViewFrame);
}

struct PushCase {
    const char* name;
    bool showsPushMessages;
};

class PushObserver : public PageChrome, public testing::WithParamInterface<PushCase> { };

TEST_P(PushObserver, ShowsTheMessagePageOnlyWhereAskedFor)
{
    KXPageChrome::Differences differences;
    differences.showsPushMessages = GetParam().showsPushMessages;
    launch(differences);
    base::NotificationCenter::defaultCenter().post("KXReceivedRemotePushNotification", Json::object({ { "aps", { { "alert", "hello" } } } }));
    m_loop->runPending();
    EXPECT_EQ(std::dynamic_pointer_cast<KXContentViewController>(m_navigation->topViewController()) != nullptr, GetParam().showsPushMessages);
}

INSTANTIATE_TEST_SUITE_P(Pages, PushObserver, testing::Values(PushCase { "Observed", true }, PushCase { "NotObserved", false }), testsupport::CaseName());

struct BrowserAddressCase {
    const char* name;
    std::optional<std::string> (*reader)(std::string_view);
    const char* opened;
};

class SystemBrowserAddress : public PageChrome, public testing::WithParamInterface<BrowserAddressCase> { };

// A side-menu row and a tool-bar button read the text after "@systemBrowser|" the page's way.
TEST_P(SystemBrowserAddress, IsReadThePagesWay)
{
    KXPageChrome::Differences differences;
    differences.systemBrowserAddress = GetParam().reader;
    auto& chrome = launch(differences).chrome();
    m_opener->addHandledScheme("https");
    chrome.stringToActions("@systemBrowser|https://open.test/%7Ex");
    m_loop->runPending();
    EXPECT_EQ(m_opener->openedURLs(), std::vector<std::string> { GetParam().opened });
}

INSTANTIATE_TEST_SUITE_P(Readers, SystemBrowserAddress, testing::Values(BrowserAddressCase { "AsWritten", systemBrowserAddressAsWritten, "https://open.test/%7Ex" }, BrowserAddressCase { "Decoded", decoded, "https://open.test/~x" }), testsupport::CaseName());

// Pinned to the navigation view's edges, the guide takes that view's size; unpinned, it keeps
// the screen's.
TEST_F(PageChrome, GuidePinnedToTheNavigationViewTakesItsSize)
{
    for (bool pinned : { false, true }) {
        SCOPED_TRACE(pinned ? "pinned" : "not pinned");
        base::UserDefaults::standardUserDefaults().setObject(false, "VFirstView");
        KXPageChrome::Differences differences;
        differences.pinGuideToNavigationEdges = pinned;
        auto& chrome = launch(differences, { 0, 0, 320, 480 }).chrome();
        chrome.showGuidePages();
        m_window->layoutIfNeeded();
        ASSERT_NE(chrome.guideView(), nullptr);
        const ui::Size expected = pinned ? m_navigation->view()->bounds().size : ui::Screen::mainBounds().size;
        EXPECT_EQ(chrome.guideView()->bounds().size, expected);
        closePage();
        m_loop->runPending();
    }
}

} // namespace

// The action vocabulary as one table: every action string through the tool bar (its handler
// name, sent by name with the button as sender) and through a side-menu row, and what the page
// then does.
#include "services/ServiceLog.h"
#include "PageFixture.h"
#include "common/CaseName.h"

#include "base/Bundle.h"
#include "base/HTTPCookieStorage.h"
#include "base/UserFolders.h"
#include "chrome/KXScanViewController.h"
#include "ui/Device.h"
#include "ui/ActivityViewController.h"
#include "ui/AlertController.h"
#include "ui/Image.h"
#include "ui/Runtime.h"
#include "web/KXActionVocabulary.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace actiontest;

namespace {

// One row of the vocabulary table: the action string, the handler name selStringForLink must give
// for it, and the text effects() must return after the tool-bar path and after the side-menu path.
// An empty effect ("" as for "@exit" from the side menu) means the row runs and nothing observable
// happens.
struct DispatchCase {
    const char* action;
    const char* toolBarHandler;
    const char* toolBarEffect;
    // Unlike null, an empty string still runs the side-menu test and expects no effect.
    const char* sideMenuEffect; // null: the row has no side-menu meaning
    int tag { -2 }; // -2: the button's tag is its index in "menu"
};

// Lets gtest print a failing parameter as its action and tag instead of the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const DispatchCase& c)
{
    return out << '"' << c.action << "\" tag " << c.tag;
}

// Every string of the vocabulary, then the tool bar's tags outside "menu".
const DispatchCase dispatchCases[] = {
    { "@home", "mainButtonClicked:", "load https://home.test/", "load https://home.test/" },
    { "@back", "backwardButtonClicked:", "at https://a.test/", "at https://a.test/" },
    { "@forward", "forwardButtonClicked:", "at https://c.test/", "at https://c.test/" },
    { "@refresh", "refreshButtonClicked:", "reload", "reload" },
    { "@share|app", "kxShareBarItemClicked:", "sheet 微信分享", "sheet 微信分享" },
    { "@share|system", "kxSystemShareBarItemClicked:", "activity", "activity" },
    { "@scan", "kxScanBarItemClicked:", "push scan", "push scan" },
    { "@clearCache", "clearCacheBarItemClicked:", "overlay 正在清理中...", "overlay 正在清理中..." },
    { "@sideBar", "urlButtonClicked:", "load @sideBar", "load @sideBar" },
    { "@exit", "urlButtonClicked:", "load @exit", "" },
    { "@systemBrowser|https://open.test/x?y=1", "urlButtonClicked:", "open https://open.test/x?y=1", "open https://open.test/x?y=1" },
    { "https://plain.test/page", "urlButtonClicked:", "load https://plain.test/page", "load https://plain.test/page" },
    { "@HOME", "urlButtonClicked:", "load @HOME", "load @HOME" },
    { "@share", "urlButtonClicked:", "load @share", "load @share" },
    { "@systemBrowser", "urlButtonClicked:", "load @systemBrowser", "load @systemBrowser" },
    { "https://plain.test/out-of-range", "urlButtonClicked:", "", nullptr, 99 },
    { "https://plain.test/negative", "urlButtonClicked:", "", nullptr, -1 },
};

// Each case shares one page whose "menu" lists every table action in table order, so a button tag
// equal to a case's index picks that case's own action.
class ActionDispatch : public PageTest, public testing::WithParamInterface<DispatchCase> {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        base::Json menu = base::Json::array();
        // The two tag cases are in "menu" too, so there are 17 entries (indices 0 to 16); their
        // tags 99 and -1 lie outside that range and are expected to do nothing.
        for (auto& c : dispatchCases)
            menu.push_back({ { "action", c.action }, { "icon", "x" } });
        configure({ { "url", "https://home.test/" }, { "name", "Demo" }, { "menu", menu } });
        makePage();
        m_opener->addHandledScheme("https");
        // History a, b, c with b showing: the page can go both ways.
        for (const char* url : { "https://a.test/", "https://b.test/", "https://c.test/" }) {
            // Each load is completed at once on the scripted engine so it enters the history
            // before the next one starts.
            m_page->kxWebView()->loadRequest(wk::URLRequest::withURL(url));
            engine().completeNavigation(url);
        }
        m_page->kxWebView()->goBack();
        // Baselines are taken after the setup's three loads and the goBack, so only what the
        // action itself causes is reported.
        m_loadsBefore = engine().loadedURLs().size();
        m_reloadsBefore = engine().reloadCount();
    }

    // What the page did, one effect a line.
    std::string effects()
    {
        // Lines are written in a fixed order, so a case that has several effects compares as one
        // exact string.
        std::ostringstream out;
        for (auto& url : newLoads())
            out << "load " << url << '\n';
        if (newReloads())
            out << "reload\n";
        if (engine().url() != "https://b.test/" && newLoads().empty())
            out << "at " << engine().url() << '\n';
        for (auto& url : m_opener->openedURLs())
            out << "open " << url << '\n';
        // The WeChat share is an alert sheet whose message the table expects as "微信分享"; the system
        // share is told apart by its own controller type.
        if (auto sheet = std::dynamic_pointer_cast<ui::AlertController>(m_page->presentedViewController()))
            out << "sheet " << sheet->message().value_or("") << '\n';
        if (std::dynamic_pointer_cast<ui::ActivityViewController>(m_page->presentedViewController()))
            out << "activity\n";
        // The scan screen is pushed onto the navigation stack rather than presented, so it is
        // looked for as the top view controller.
        if (dynamic_cast<KXScanViewController*>(m_navigation->topViewController().get()))
            out << "push scan\n";
        if (ui::ProgressOverlay::isVisible())
            out << "overlay " << ui::ProgressOverlay::status() << '\n';
        // The last newline is dropped so a single effect compares without it; with no effect the
        // result stays "".
        std::string text = out.str();
        if (!text.empty())
            text.pop_back();
        return text;
    }

    // The case's place in "menu" (gtest hands a copy of the case, so it is found by its action).
    static int index(const DispatchCase& c)
    {
        // Matching by the action text finds the case's row even in a copy; -1 when no row has that
        // action.
        for (size_t i = 0; i < std::size(dispatchCases); ++i) {
            if (std::string_view(dispatchCases[i].action) == c.action)
                return static_cast<int>(i);
        }
        return -1;
    }
};

TEST_P(ActionDispatch, ToolBarButtonReachesItsHandlerByName)
{
    // The handler name comes from selStringForLink, so a table mismatch fails here before anything
    // is sent.
    auto& c = GetParam();
    std::string handler = KXWebViewController::selStringForLink(c.action);
    EXPECT_EQ(handler, c.toolBarHandler);

    auto button = std::make_shared<ui::View>();
    // With the default -2, "@home" gets tag 0 and "@sideBar" tag 8, their places in "menu"; the
    // tag cases keep 99 or -1.
    button->setTag(c.tag == -2 ? index(c) : c.tag);
    // sendAction is given the name, the page and the button as sender; false means no handler of
    // that name is reachable on the page.
    ASSERT_TRUE(ui::Runtime::sendAction(handler, *m_page, button.get())) << handler << " is not reachable by name";
    EXPECT_EQ(effects(), c.toolBarEffect);
}

TEST_P(ActionDispatch, SideMenuRowDoesWhatItsActionSays)
{
    auto& c = GetParam();
    // stringToActions takes only the action text, so a case that differs by tag alone has nothing
    // to test on this path.
    if (!c.sideMenuEffect)
        GTEST_SKIP() << "a tool-bar tag case";
    m_page->stringToActions(c.action);
    EXPECT_EQ(effects(), c.sideMenuEffect);
}

INSTANTIATE_TEST_SUITE_P(Vocabulary, ActionDispatch, testing::ValuesIn(dispatchCases), testsupport::CaseName());

// At an end of the history "@back" and "@forward" each look at their own direction: the way
// that is open is taken, the closed one does nothing.
struct HistoryEndCase {
    const char* name;
    int backs; // steps back from the last of a, b, c
    const char* action;
    const char* expected; // the page shown after the action
};

class HistoryEnd : public PageTest, public testing::WithParamInterface<HistoryEndCase> { };

// From a, b, c loaded, two steps back show a, where only forward is open; no step leaves c
// showing, where only back is open.
TEST_P(HistoryEnd, ActionGoesOnlyWhereTheHistoryLeads)
{
    configure({ { "url", "https://home.test/" } });
    makePage();
    for (const char* url : { "https://a.test/", "https://b.test/", "https://c.test/" }) {
        m_page->kxWebView()->loadRequest(wk::URLRequest::withURL(url));
        engine().completeNavigation(url);
    }
    for (int i = 0; i < GetParam().backs; ++i)
        m_page->kxWebView()->goBack();
    const size_t loadsBefore = engine().loadedURLs().size();
    m_page->stringToActions(GetParam().action);
    EXPECT_EQ(engine().url(), GetParam().expected);
    // A history move is not a new load, and a closed direction must not fall back to loading
    // anything.
    EXPECT_EQ(engine().loadedURLs().size(), loadsBefore);
}

INSTANTIATE_TEST_SUITE_P(Ends, HistoryEnd,
    testing::Values(HistoryEndCase { "OnlyForwardOpenForwardGoes", 2, "@forward", "https://b.test/" },
        HistoryEndCase { "OnlyForwardOpenBackStays", 2, "@back", "https://a.test/" },
        HistoryEndCase { "OnlyBackOpenBackGoes", 0, "@back", "https://b.test/" },
        HistoryEndCase { "OnlyBackOpenForwardStays", 0, "@forward", "https://c.test/" }),
    testsupport::CaseName());

TEST(ActionNames, MissingActionGoesToTheFallback)
{
    // A null action and a number, neither of them a string, both go to the general URL handler.
    EXPECT_EQ(KXWebViewController::selStringForLink(base::Json()), "urlButtonClicked:");
    EXPECT_EQ(KXWebViewController::selStringForLink(base::Json(3)), "urlButtonClicked:");
}

// Every row of the page's table is reachable by its selector name on a page.
class ActionTablePage : public PageTest { };

TEST_F(ActionTablePage, EveryRowResolvesByName)
{
    makePage();
    // The whole table is checked first; the loop then names each selector that fails on its own.
    EXPECT_TRUE(KXWebViewController::actionHandlersResolve());
    for (const auto& row : KXWebViewController::actionVocabulary().rows) {
        // Rows with an empty selector have no handler to look up, like the side-menu-only "@x" row
        // of the sound table.
        if (!row.selector.empty()) {
            EXPECT_TRUE(ui::Runtime::respondsTo(*m_page, row.selector)) << row.selector;
        }
    }
}

namespace {

    // A page of its own handlers, to register tables that are sound and tables that are not.
    struct VocabularyTestPage : ui::Object {
        void first(ui::Object*) { calls.push_back("first"); }
        void second(ui::Object*) { calls.push_back("second"); }
        std::vector<std::string> calls;
    };

    std::optional<std::string> noAddress(std::string_view) { return std::nullopt; }

} // namespace

TEST(ActionTable, RegistrationChecksEverySelectorResolves)
{
    using Row = ActionRow<VocabularyTestPage>;
    // The sound table registers; a selector with no member, a member with no selector and one
    // selector bound to two members each make registerHandlers return false.
    struct {
        const char* name;
        std::vector<Row> rows;
        bool resolves;
    } cases[] = {
        { "sound", { { "@a", "vocabularyTestFirst:", &VocabularyTestPage::first, ActionPlace::ToolBar }, { "@a", "vocabularyTestSecond:", &VocabularyTestPage::second, ActionPlace::LeftBar }, { "@x", {}, nullptr, ActionPlace::SideMenu } }, true },
        { "selector without a member", { { "@a", "vocabularyTestMissing:", nullptr, ActionPlace::ToolBar } }, false },
        { "member without a selector", { { "@a", {}, &VocabularyTestPage::first, ActionPlace::ToolBar } }, false },
        { "one selector for two members", { { "@a", "vocabularyTestTwice:", &VocabularyTestPage::first, ActionPlace::ToolBar }, { "@b", "vocabularyTestTwice:", &VocabularyTestPage::second, ActionPlace::ToolBar } }, false },
    };
    for (const auto& c : cases) {
        // noAddress answers nullopt for every string, so only the rows' selectors and members
        // decide the result.
        ActionVocabulary<VocabularyTestPage> vocabulary { c.rows, noAddress };
        EXPECT_EQ(vocabulary.registerHandlers(), c.resolves) << c.name;
    }

    // The sound table's handlers run on their page, each under its own name.
    VocabularyTestPage page;
    // The names stay registered after the vocabulary object is gone: the sound table's handlers
    // still run here, while a selector that only failed registration cannot be sent.
    EXPECT_TRUE(ui::Runtime::sendAction("vocabularyTestFirst:", page, nullptr));
    EXPECT_TRUE(ui::Runtime::sendAction("vocabularyTestSecond:", page, nullptr));
    EXPECT_FALSE(ui::Runtime::sendAction("vocabularyTestMissing:", page, nullptr));
    EXPECT_EQ(page.calls, (std::vector<std::string> { "first", "second" }));
}

class PageActions : public PageTest { };

TEST_F(PageActions, ClearCacheShowsSuccessAfterOneSecondAndWipesStores)
{
    makePage();
    testbackend::ScriptedWebEngineFactory::websiteDataRemovals().clear();
    m_page->clearCacheBarItemClicked(nullptr);
    EXPECT_EQ(ui::ProgressOverlay::kind(), ui::ProgressOverlay::Kind::Spinner);
    EXPECT_EQ(ui::ProgressOverlay::status(), "正在清理中...");
    // At 0.95 s the spinner is still shown; after a further 0.5 s (1.45 s in all) it has turned
    // into success, so the switch comes between those times.
    m_loop->advance(0.95);
    EXPECT_EQ(ui::ProgressOverlay::status(), "正在清理中...");
    m_loop->advance(0.5);
    EXPECT_EQ(ui::ProgressOverlay::kind(), ui::ProgressOverlay::Kind::Success);
    EXPECT_EQ(ui::ProgressOverlay::status(), "清理成功");

    auto& removals = testbackend::ScriptedWebEngineFactory::websiteDataRemovals();
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].types, (std::set<wk::WebsiteDataType> { wk::WebsiteDataType::DiskCache, wk::WebsiteDataType::MemoryCache, wk::WebsiteDataType::Cookies }));
    // A default time_point is the clock's epoch, so the removal covers data of any age.
    EXPECT_EQ(removals[0].since, std::chrono::system_clock::time_point {});
}

TEST_F(PageActions, SystemShareSheetItemsAndExclusions)
{
    makePage();
    m_page->kxSystemShareBarItemClicked(nullptr);
    auto sheet = std::dynamic_pointer_cast<ui::ActivityViewController>(m_page->presentedViewController());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->excludedActivityTypes(), (std::vector<std::string> { ui::ActivityType::Print, ui::ActivityType::SaveToCameraRoll, ui::ActivityType::AddToReadingList, ui::ActivityType::Mail, ui::ActivityType::PostToFlickr, ui::ActivityType::PostToVimeo, ui::ActivityType::AirDrop }));
    // No "name" configured: the item list ends before its first item.
    EXPECT_TRUE(sheet->activityItems().empty());
    // The manual clock is advanced so the sheet's dismissal can finish before the page is checked
    // for a presented controller.
    sheet->cancel();
    m_loop->advance(0.5);
    EXPECT_EQ(m_page->presentedViewController(), nullptr);
}

TEST_F(PageActions, WeChatSheetActionsCallTheShares)
{
    makePage();
    m_page->kxShareBarItemClicked(nullptr);
    auto sheet = std::dynamic_pointer_cast<ui::AlertController>(m_page->presentedViewController());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->preferredStyle(), ui::AlertController::Style::ActionSheet);
    EXPECT_FALSE(sheet->alertTitle().has_value());
    std::vector<std::pair<std::string, ui::AlertAction::Style>> actions;
    for (auto& action : sheet->actions())
        actions.emplace_back(action->title(), action->style());
    // Order and style both count: the two shares come first as default actions and cancel comes
    // last as the cancel action.
    EXPECT_EQ(actions, (std::vector<std::pair<std::string, ui::AlertAction::Style>> { { "微信朋友圈", ui::AlertAction::Style::Default }, { "微信好友", ui::AlertAction::Style::Default }, { "取消", ui::AlertAction::Style::Cancel } }));
}

// Each button of the WeChat sheet sends its own scene: Moments (1) for "微信朋友圈", a friend
// chat (0) for "微信好友"; the cancel button sends nothing.
TEST_F(PageActions, WeChatSheetButtonsSendTheirScenes)
{
    makePage();
    // The weixin scheme is marked as handled so a share can go out and reach the service log.
    m_opener->addHandledScheme("weixin");
    const std::pair<const char*, const char*> cases[] = { { "微信朋友圈", "scene=1" }, { "微信好友", "scene=0" }, { "取消", nullptr } };
    for (const auto& [button, scene] : cases) {
        // The log is cleared each round, so only the lines of this round's button are counted.
        services::ServiceLog::clear();
        m_page->kxShareBarItemClicked(nullptr);
        auto sheet = std::dynamic_pointer_cast<ui::AlertController>(m_page->presentedViewController());
        ASSERT_NE(sheet, nullptr) << button;
        std::shared_ptr<ui::AlertAction> tapped;
        for (auto& action : sheet->actions()) {
            if (action->title() == button)
                tapped = action;
        }
        ASSERT_NE(tapped, nullptr) << button;
        EXPECT_TRUE(sheet->performAction(*tapped)) << button;
        m_loop->advance(0.5);
        std::vector<std::string> sent;
        for (auto& line : services::ServiceLog::lines()) {
            if (line.starts_with("WeChat.sendReq"))
                sent.push_back(line);
        }
        if (!scene) {
            EXPECT_TRUE(sent.empty()) << button;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << button;
        // The scene is looked for between spaces, so "scene=1" cannot match inside a longer value
        // such as "scene=10".
        EXPECT_NE(sent[0].find(std::string(" ") + scene + " "), std::string::npos) << button << ": " << sent[0];
    }
}

TEST_F(PageActions, RefreshReloadsOnceARealAddressIsKnown)
{
    makePage();
    // The configuration is set after the page is made, and a real address is set before the
    // refresh; the refresh must then reload once and start no new load.
    configure({ { "url", "https://home.test/" }, { "isLoadRealAddressByUrl", true }, { "loadingAnimationType", 1 } });
    m_page->setKxWebViewRealURL("https://real.test/");
    m_page->refreshButtonClicked(nullptr);
    EXPECT_EQ(newReloads(), 1);
    EXPECT_TRUE(newLoads().empty());
}

TEST_F(PageActions, BackForwardGestureFlag)
{
    struct {
        base::Json dictionary;
        bool enabled;
    } cases[] = {
        { base::Json::object({ { "KXBackForwardGesture", true } }), true },
        { base::Json::object({ { "KXBackForwardGesture", false } }), false },
        { base::Json::object({ { "KXBackForwardGesture", 1 } }), true },
        { base::Json::object({ { "KXBackForwardGesture", "YES" } }), true },
        { base::Json::object({ { "KXBackForwardGesture", "0" } }), false },
        { base::Json::object(), false },
        { base::Json(), false },
    };
    for (auto& c : cases)
        EXPECT_EQ(KXWebViewController::isBackForwardGestureEnabled(c.dictionary), c.enabled) << c.dictionary.dump();
}

TEST_F(PageActions, ColoredImageKeepsTheShapeInOneColour)
{
    // Opaque, half-transparent and clear pixels of a 2x scale image.
    ui::Image image(3, 1, 2, { 0xff102030u, 0x80000000u, 0x00000000u });
    auto colored = KXWebViewController::coloredImage(image, { 1, 0, 0, 1 });
    ASSERT_NE(colored, nullptr);
    EXPECT_EQ(colored->scale(), 2);
    // The shape keeps its alpha and takes the new colour scaled by it: 0xff alpha gives pure red
    // 0xffff0000, 0x80 alpha gives red 0x80 (0xff × 0x80 / 0xff), and the clear pixel stays 0.
    EXPECT_EQ(colored->pixels(), (std::vector<std::uint32_t> { 0xffff0000u, 0x80800000u, 0x00000000u }));
}

TEST_F(PageActions, SettingShowsTheWebViewKind)
{
    makePage();
    m_page->settingButtonClicked(nullptr);
    EXPECT_EQ(ui::ProgressOverlay::kind(), ui::ProgressOverlay::Kind::Info);
    EXPECT_EQ(ui::ProgressOverlay::status(), "wk 1, config 1");
}

} // namespace

namespace {

// Before version 9 the web view keeps its cookies in the app's Library folder, which is
// removed; nothing outside the app's own data folder is touched.
TEST_F(PageActions, OlderSystemsRemoveTheCookiesFolderOfTheAppOnly)
{
    makePage();
    // The main bundle is taken from the source tree's resources so it has a bundle identifier,
    // which the asserts below need.
    base::Bundle::setMainBundle(std::filesystem::path(SITESHELL_SOURCE_DIR) / "resources");
    std::string identifier = base::Bundle::mainBundle().bundleIdentifier();
    ASSERT_FALSE(identifier.empty());
    // TestMain points XDG_DATA_HOME at the run's temporary folder, so the Library folder made here
    // is not the user's own.
    std::filesystem::path data = std::getenv("XDG_DATA_HOME");
    // The one Library folder the kit's website-data wipe also reads.
    ASSERT_EQ(base::UserFolders::libraryDirectory(), std::optional<std::filesystem::path>(data / identifier / "Library"));
    auto cookies = data / identifier / "Library" / "Cookies";
    auto neighbour = data / "other.app" / "Library" / "Cookies";
    // Both folders get the same file, so only its location decides whether it is kept.
    for (auto& folder : { cookies, neighbour }) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Cookies.binarycookies") << "x";
    }
    base::HTTPCookieStorage::sharedHTTPCookieStorage().setCookie({ "a", "1", "cookie.test" });
    auto profile = ui::Device::current();
    auto older = profile;
    // A major version of 8 selects the older-system path of clearWebViewCaches.
    older.systemMajor = 8;
    ui::Device::setCurrent(older);
    testbackend::ScriptedWebEngineFactory::websiteDataRemovals().clear();

    m_page->clearWebViewCaches();
    // The profile is put back right after the call, so only clearWebViewCaches runs as the older
    // system.
    ui::Device::setCurrent(profile);

    EXPECT_FALSE(std::filesystem::exists(cookies));
    EXPECT_TRUE(std::filesystem::exists(data / identifier / "Library"));
    EXPECT_TRUE(std::filesystem::exists(neighbour / "Cookies.binarycookies"));
    // The older path removes the cookies folder itself instead of asking the engine to remove
    // website data, and the shared cookie storage is emptied as well.
    EXPECT_TRUE(testbackend::ScriptedWebEngineFactory::websiteDataRemovals().empty());
    EXPECT_TRUE(base::HTTPCookieStorage::sharedHTTPCookieStorage().cookies().empty());
    std::filesystem::remove_all(data / "other.app");
}

} // namespace

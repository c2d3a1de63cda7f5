// The WebKit page's link policy as a table of addresses with and without an app that opens
// them; new-window requests; and the script panels, each answered exactly once.
#include "PageFixture.h"
#include "common/CaseName.h"

#include "base/URL.h"
#include "common/CapturedLog.h"
#include "common/HandOffSteps.h"
#include "ui/AlertController.h"
#include "ui/AlertPanel.h"
#include "ui/TextView.h"
#include "ui/UserAction.h"
#include "ui/BarButtonItem.h"
#include "ui/Device.h"
#include "web/KXNavigationPolicy.h"

using namespace actiontest;

namespace {

using Policy = wk::NavigationActionPolicy;

// One row of the link-policy table: the address to decide on, whether the recording opener claims
// its scheme, the decision expected, whether the address must reach the opener, and whether the
// error overlay must show.
struct PolicyCase {
    const char* address;
    bool canOpen; // something on the system handles the address's scheme
    Policy expected;
    // True when the opener must have recorded exactly this one address; false when it must have
    // recorded nothing.
    bool handedToSystem;
    // True when the overlay must be visible, of the error kind and showing exactly the
    // not-installed status text.
    bool showsNotInstalled;
};

// Prints the address together with whether it can open, so that rows sharing an address, such as
// the two tel rows, stay apart in failure messages.
std::ostream& operator<<(std::ostream& out, const PolicyCase& c)
{
    return out << c.address << (c.canOpen ? " (can open)" : " (cannot open)");
}

// Declared schemes: weixin and abc; the App Store prefix comes first.
const PolicyCase policyCases[] = {
    { "tel:+15550001", true, Policy::Cancel, true, false },
    { "tel:+15550001", false, Policy::Cancel, false, false },
    { "sms:+15550002", true, Policy::Cancel, true, false },
    { "mailto:someone@example.test", true, Policy::Cancel, true, false },
    { "mailto:someone@example.test", false, Policy::Cancel, false, false },
    { "telnet://host.test", true, Policy::Cancel, true, false },
    { "TEL:+15550001", true, Policy::Allow, false, false },
    { "https://itunes.apple.com/app/id1", true, Policy::Cancel, true, false },
    { "https://itunes.apple.com/app/id1", false, Policy::Cancel, false, true },
    { "HTTPS://ITUNES.APPLE.COM/app/id1", true, Policy::Cancel, true, false },
    { "ABC://x/y", true, Policy::Cancel, true, false },
    { "abc://x/y", false, Policy::Cancel, false, true },
    { "weixin://dl/chat", true, Policy::Cancel, true, false },
    { "undeclared://x", true, Policy::Allow, false, false },
    { "undeclared://x", false, Policy::Allow, false, false },
    { "https://plain.test/page", true, Policy::Allow, false, false },
    { "https://plain.test/page", false, Policy::Allow, false, false },
};

// Every case gets a fresh page from makePage, which clears the opener's record and resets the
// overlay, so no earlier case's hand-off or message is seen.
class LinkPolicy : public PageTest, public testing::WithParamInterface<PolicyCase> {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        makePage();
    }
};

TEST_P(LinkPolicy, DecidesAndHandsOver)
{
    auto& c = GetParam();
    if (c.canOpen)
        m_opener->setHandledSchemes({ "tel", "sms", "mailto", "telnet", "https", "abc", "weixin", "undeclared" });
    // The scripted engine asks the page's navigation delegate, which makePage installed, for its
    // decision on a main-frame navigation to this address.
    EXPECT_EQ(engine().decidePolicy(c.address), c.expected);
    EXPECT_EQ(m_opener->openedURLs(), c.handedToSystem ? std::vector<std::string> { c.address } : std::vector<std::string> {});
    bool shown = ui::ProgressOverlay::isVisible() && ui::ProgressOverlay::kind() == ui::ProgressOverlay::Kind::Error
        && ui::ProgressOverlay::status() == "链接无法打开,未安装对应的应用!";
    EXPECT_EQ(shown, c.showsNotInstalled);
}

// The same address appears more than once, so the case names must also carry canOpen to stay
// unique.
INSTANTIATE_TEST_SUITE_P(Addresses, LinkPolicy, testing::ValuesIn(policyCases), testsupport::CaseName());

// The one policy with the WebKit page's rules and the kit page's, side by side: the kit hands
// system addresses over only with a prefix, loads what nothing opens, and exempts no prefix.
struct RulesCase {
    const char* name;
    const char* address;
    bool withPrefixes;
    bool canOpen;
    // The decision expected from wkRules.
    Policy wkPage;
    // The decision expected from kitRules.
    Policy kitPage;
};

// A trace for TelWithoutPrefixes: with no prefixes, wkRules still cancels and hands over tel,
// because it needs no prefix for system addresses. kitRules needs one, so it allows tel.
const KXNavigationPolicy wkRules { .systemAddressesNeedAPrefix = false, .refusesWhatNothingOpens = true,
    .neverOpenedPrefix = KXWkWebViewController::shoppingClickThroughPrefix };
// With no exempt prefix, the kit policy has no address it cancels without opening. In
// AppStoreNothingOpens it loads the address, where wkRules refuses it.
const KXNavigationPolicy kitRules { .systemAddressesNeedAPrefix = true, .refusesWhatNothingOpens = false, .neverOpenedPrefix = nullptr };

// There is no SetUp override and no makePage call, so no page decides here. The two policies are
// called directly, and only the fixture's opener is involved.
class NavigationRules : public PageTest, public testing::WithParamInterface<RulesCase> { };

TEST_P(NavigationRules, DecideByThePagesDifferences)
{
    const auto& c = GetParam();
    const std::vector<std::string> prefixes = c.withPrefixes ? std::vector<std::string> { KXWebViewController::appStoreWebLinkPrefix, "abc://" } : std::vector<std::string> {};
    // Either tel, abc and https all open, or nothing does, so each case differs only in the column
    // that names it.
    m_opener->setHandledSchemes(c.canOpen ? std::set<std::string> { "tel", "abc", "https" } : std::set<std::string> {});
    wk::NavigationAction action;
    action.request = wk::URLRequest::withURL(c.address);
    // The target frame is the main frame and carries the same request, so this is a top-level
    // navigation rather than a subframe one.
    action.targetFrame = wk::FrameInfo { true, action.request };
    // Each policy gets its own limiter, so a hand-off counted by the first decide call cannot
    // ration the second.
    KXHandOffLimiter wkLimiter;
    KXHandOffLimiter kitLimiter;
    EXPECT_EQ(wkRules.decide(action, prefixes, wkLimiter), c.wkPage);
    EXPECT_EQ(kitRules.decide(action, prefixes, kitLimiter), c.kitPage);
}

INSTANTIATE_TEST_SUITE_P(Addresses, NavigationRules,
    testing::Values(RulesCase { "TelWithPrefixes", "tel:+15550001", true, true, Policy::Cancel, Policy::Cancel },
        RulesCase { "TelWithoutPrefixes", "tel:+15550001", false, true, Policy::Cancel, Policy::Allow },
        RulesCase { "DeclaredSchemeThatOpens", "ABC://x", true, true, Policy::Cancel, Policy::Cancel },
        RulesCase { "DeclaredSchemeNothingOpens", "abc://x", true, false, Policy::Cancel, Policy::Allow },
        RulesCase { "AppStoreNothingOpens", "https://itunes.apple.com/app/id1", true, false, Policy::Cancel, Policy::Allow },
        RulesCase { "PlainAddress", "https://plain.test/", true, true, Policy::Allow, Policy::Allow }),
    testsupport::CaseName());

// Unlike the parameterised fixtures, these tests call makePage themselves, so a test can change
// the device or the prefixes before the page exists.
class Policies : public PageTest { };

TEST_F(Policies, ClickThroughPrefixIsNeverOpened)
{
    std::string prefix = KXWkWebViewController::shoppingClickThroughPrefix;
    std::string scheme = base::URL::schemeOf(prefix);
    // The test builds other addresses from the scheme, so it first checks the scheme, "://" and a
    // host form the prefix.
    ASSERT_TRUE(prefix.starts_with(scheme + "://")) << "the prefix is a scheme, \"://\" and a host";
    makePage();
    // Declaring the whole scheme as a prefix means any address of that scheme would be handed
    // over. This leaves only the click-through exemption to explain why the first address is not.
    m_page->setNeedOpenPrefixs({ KXWebViewController::appStoreWebLinkPrefix, scheme + "://" });
    m_opener->setHandledSchemes({ scheme });
    // The click-through address is cancelled but not opened, and no overlay appears.
    EXPECT_EQ(engine().decidePolicy(prefix + "?id=1"), Policy::Cancel);
    EXPECT_TRUE(m_opener->openedURLs().empty());
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
    // The same app's other links still open.
    EXPECT_EQ(engine().decidePolicy(scheme + "://other.host/x"), Policy::Cancel);
    EXPECT_EQ(m_opener->openedURLs(), std::vector<std::string> { scheme + "://other.host/x" });
}

// Only EXPECTs follow the profile change; makePage's ASSERT returns from makePage alone. The
// restore at the end is therefore always reached.
TEST_F(Policies, BeforeVersionTenTheOlderOpenIsUsed)
{
    auto profile = ui::Device::current();
    auto older = profile;
    older.systemMajor = 9;
    ui::Device::setCurrent(older);
    makePage();
    m_opener->setHandledSchemes({ "abc" });
    EXPECT_EQ(engine().decidePolicy("abc://x"), Policy::Cancel);
    EXPECT_EQ(m_opener->openedURLs(), std::vector<std::string> { "abc://x" });
    ui::Device::setCurrent(profile);
}

// Each address is tried twice in a subframe: first without a gesture, then after a noted user
// action.
TEST_F(Policies, SubframeWithoutGestureLaunchesNothing)
{
    makePage();
    m_opener->setHandledSchemes({ "tel", "abc" });
    for (const char* address : { "tel:+15550001", "abc://x" }) {
        wk::NavigationAction action;
        action.request = wk::URLRequest::withURL(address);
        action.targetFrame = wk::FrameInfo { false, wk::URLRequest::withURL("https://frame.test/") };
        action.isUserGesture = false;
        // Without a gesture the navigation is cancelled. The final check shows that nothing was
        // opened for it.
        EXPECT_EQ(engine().decidePolicy(action), Policy::Cancel) << address;
        // The user's click in the frame.
        ui::noteUserAction();
        // The user action is noted once per address, so each hand-off has its own click behind it.
        action.isUserGesture = true;
        EXPECT_EQ(engine().decidePolicy(action), Policy::Cancel) << address;
    }
    // Exactly one entry per address, in order, means only the gesture attempts reached the opener.
    EXPECT_EQ(m_opener->openedURLs(), (std::vector<std::string> { "tel:+15550001", "abc://x" }));
}

// A page that sends itself to phone, mail or another app's address on a timer opens the
// handler once per interval; a click of the user's lets the one hand-off it caused through.
TEST_F(Policies, HandOffsNoUserStartedAreRationedOnTheClock)
{
    makePage();
    m_opener->setHandledSchemes({ "tel", "mailto", "abc" });
    // The shared steps drive the clock and check the opener's record. This test supplies only how
    // a navigation is decided, and it requires that every decision cancels.
    testsupport::expectHandOffs(*m_loop, *m_opener, testsupport::rationedHandOffs,
        [this](const wk::NavigationAction& action) { EXPECT_EQ(engine().decidePolicy(action), Policy::Cancel); });
}

// The left item's enabled state is updated when a policy is decided. Before any load there is no
// history, so it stays disabled. After two completed loads the page can go back, and the next
// decision enables it.
TEST_F(Policies, BackItemFollowsCanGoBack)
{
    makePage();
    auto item = std::make_shared<ui::BarButtonItem>();
    m_page->setLeftBarItem(item);
    engine().decidePolicy("https://a.test/");
    EXPECT_FALSE(item->isEnabled());
    for (const char* url : { "https://a.test/", "https://b.test/" }) {
        m_page->kxWebView()->loadRequest(wk::URLRequest::withURL(url));
        engine().completeNavigation(url);
    }
    engine().decidePolicy("https://c.test/");
    EXPECT_TRUE(item->isEnabled());
}

TEST_F(Policies, NewWindowLoadsInThePage)
{
    makePage();
    wk::NavigationAction action;
    action.request = wk::URLRequest::withURL("https://new.test/window");
    action.isUserGesture = true;
    // Returning no web view means no new window is made. Instead the request shows up among the
    // page's own loads.
    EXPECT_EQ(engine().requestNewWindow(action), nullptr);
    EXPECT_EQ(newLoads(), std::vector<std::string> { "https://new.test/window" });
}

// The panels: title, actions in order, and the answer each action gives.
struct PanelCase {
    const char* kind;
    size_t actionIndex;
    const char* typed; // replaces the field's text when set
    // The confirm flag the script must receive.
    bool confirmed;
    // The text the script must receive; nullopt means no text at all.
    std::optional<std::string> text;
};

// An unset typed gives no suffix, "" gives "_cleared", and anything else gives "_typed". For
// example, the prompt case with "" becomes "prompt_button0_cleared".
std::string caseName(const PanelCase& c)
{
    std::string typed = !c.typed ? "" : *c.typed ? "_typed"
                                                 : "_cleared";
    return std::string(c.kind) + "_button" + std::to_string(c.actionIndex) + typed;
}

class Panels : public PageTest, public testing::WithParamInterface<PanelCase> {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        makePage();
    }

    // Any kind other than alert or confirm runs a prompt. The default text matches the field text
    // that AnswerReachesTheScript expects.
    std::shared_ptr<testbackend::ScriptedWebEngine::PanelAnswer> run(std::string_view kind, const std::string& defaultText = "默认")
    {
        if (kind == "alert")
            return engine().runAlert("Hello");
        if (kind == "confirm")
            return engine().runConfirm("Sure?");
        return engine().runPrompt("Name?", defaultText);
    }
};

TEST_P(Panels, AnswerReachesTheScript)
{
    auto& c = GetParam();
    auto answer = run(c.kind);
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(m_page->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->preferredStyle(), ui::AlertController::Style::Alert);
    // The panel is already presented, but the script stays unanswered until an action is
    // performed.
    EXPECT_FALSE(answer->answered);
    std::vector<std::pair<std::string, ui::AlertAction::Style>> actions;
    for (auto& action : alert->actions())
        actions.emplace_back(action->title(), action->style());
    std::string kind = c.kind;
    if (kind == "alert") {
        EXPECT_EQ(alert->alertTitle(), "Hello");
        EXPECT_EQ(actions, (decltype(actions) { { "OK", ui::AlertAction::Style::Cancel } }));
    } else if (kind == "confirm") {
        EXPECT_EQ(alert->alertTitle(), "Sure?");
        EXPECT_EQ(actions, (decltype(actions) { { "好", ui::AlertAction::Style::Default }, { "取消", ui::AlertAction::Style::Cancel } }));
    } else {
        EXPECT_EQ(alert->alertTitle(), "Name?");
        EXPECT_EQ(alert->message(), "");
        EXPECT_EQ(actions, (decltype(actions) { { "完成", ui::AlertAction::Style::Default } }));
        ASSERT_EQ(alert->textFields().size(), 1u);
        EXPECT_EQ(alert->textFields()[0]->text(), "默认");
        // Only a set typed changes the field. An empty string clears it, and the expected answer
        // is then an empty text rather than nullopt.
        if (c.typed)
            alert->textFields()[0]->setText(c.typed);
    }
    // Trace for confirm: index 0 is the default button and gives confirmed true, while index 1 is
    // the cancel button and gives false. A prompt always answers false and carries the field's
    // text.
    ASSERT_TRUE(alert->performActionAtIndex(c.actionIndex));
    EXPECT_TRUE(answer->answered);
    EXPECT_EQ(answer->confirmed, c.confirmed);
    EXPECT_EQ(answer->text, c.text);
    // Dismissal takes a clock step. Without it the panel would still be presented.
    m_loop->advance(0.5);
    EXPECT_EQ(m_page->presentedViewController(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Answers, Panels, testing::Values(PanelCase { "alert", 0, nullptr, false, std::nullopt }, PanelCase { "confirm", 0, nullptr, true, std::nullopt }, PanelCase { "confirm", 1, nullptr, false, std::nullopt }, PanelCase { "prompt", 0, nullptr, false, std::string("默认") }, PanelCase { "prompt", 0, "typed", false, std::string("typed") }, PanelCase { "prompt", 0, "", false, std::string() }), testsupport::CaseName());

TEST_F(Panels, AnsweredAtOnceWhenSomethingIsPresented)
{
    // The first alert stays presented, so the three panels that follow find something already
    // shown.
    auto first = run("alert");
    ASSERT_NE(m_page->presentedViewController(), nullptr);
    auto alert = run("alert");
    auto confirm = run("confirm");
    auto prompt = run("prompt");
    // The pre-empted panels are answered on the loop rather than inside run.
    m_loop->runPending();
    EXPECT_TRUE(alert->answered);
    EXPECT_TRUE(confirm->answered);
    EXPECT_FALSE(confirm->confirmed);
    EXPECT_TRUE(prompt->answered);
    // A pre-empted prompt answers an empty text, not nullopt. Escape on a shown prompt gives
    // nullopt.
    EXPECT_EQ(prompt->text, std::string());
    EXPECT_FALSE(first->answered);
}

// A page's panel with a megabyte of text: only the beginning of the text is laid out (the full
// length logged), the buttons lie in the window without any scrolling, and Escape answers the
// panel as a user's cancel would.
TEST_F(Panels, AMegabyteOfTextKeepsTheButtonsInReachAndEscapeAnswers)
{
    std::string huge;
    // The loop stops at the first whole repetition reaching 1 MiB, so the text is a little over a
    // mebibyte.
    while (huge.size() < (1u << 20))
        huge += "很长的消息 a long message ";
    // Each kind ends with Escape and a dismissal step. Without them the next panel would be
    // answered at once for finding one already presented.
    for (std::string kind : { "alert", "confirm", "prompt" }) {
        SCOPED_TRACE(kind);
        // A fresh log per kind, so the byte count must be logged exactly once per panel.
        testsupport::CapturedLog log;
        auto answer = kind == "alert" ? engine().runAlert(huge) : kind == "confirm" ? engine().runConfirm(huge)
                                                                                    : engine().runPrompt(huge, "默认");
        m_loop->advance(0.5);
        auto alert = std::dynamic_pointer_cast<ui::AlertController>(m_page->presentedViewController());
        ASSERT_NE(alert, nullptr);
        // Layout must run before frames are read, or the button and panel frames would not reflect
        // the huge text.
        m_window->layoutIfNeeded();
        // A depth-first search that returns the first panel view in pre-order. std::function lets
        // the lambda call itself.
        std::function<ui::AlertPanelView*(ui::View&)> find = [&](ui::View& view) -> ui::AlertPanelView* {
            if (auto* panel = dynamic_cast<ui::AlertPanelView*>(&view))
                return panel;
            for (auto& child : view.subviews()) {
                if (auto* found = find(*child))
                    return found;
            }
            return nullptr;
        };
        auto* panel = find(*alert->view());
        ASSERT_NE(panel, nullptr);
        std::string laidOut;
        for (auto& line : panel->titleLines())
            laidOut += line;
        // The three bytes beyond the cap are the UTF-8 encoding of the ellipsis that ends the cut
        // text.
        EXPECT_LE(laidOut.size(), ui::maximumLaidOutTextBytes + 3);
        EXPECT_TRUE(laidOut.ends_with("…")) << laidOut.substr(laidOut.size() - 20);
        EXPECT_EQ(log.countMentioning("a text of " + std::to_string(huge.size()) + " bytes"), 1u);

        EXPECT_TRUE(panel->isScrollable());
        EXPECT_EQ(panel->scrollOffset(), 0);
        // The panel lies within the window's height. Each button must lie inside the panel's
        // frame, with half a point of slack for rounding.
        const ui::Rect shown = panel->frameInWindow();
        EXPECT_LE(shown.maxY(), m_window->bounds().height());
        for (auto& button : panel->buttonViews()) {
            const ui::Rect frame = button->frameInWindow();
            EXPECT_GE(frame.minY(), shown.minY() - 0.5);
            EXPECT_LE(frame.maxY(), shown.maxY() + 0.5);
        }

        // Escape is handled as a cancel: not confirmed, and no text even for the prompt.
        EXPECT_TRUE(m_window->handleKey(ui::View::Key::Escape));
        EXPECT_TRUE(answer->answered);
        EXPECT_FALSE(answer->confirmed);
        EXPECT_EQ(answer->text, std::nullopt);
        m_loop->advance(0.5);
        EXPECT_EQ(m_page->presentedViewController(), nullptr);
    }
}

// A prompt's default text by its size: the field shows at most what a text is laid out with;
// the answer is the whole text when the user leaves the field as it was, and what the user
// made of it otherwise.
struct PromptSizeCase {
    const char* name;
    // The default text's length in bytes. Every size in the table is at least the six bytes of the
    // two-character prefix, so the subtraction below cannot wrap.
    size_t size;
    // Whether the field must show a cut text ending in an ellipsis.
    bool cut;
};

class PromptDefaultSizes : public PageTest, public testing::WithParamInterface<PromptSizeCase> {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        makePage();
    }
};

TEST_P(PromptDefaultSizes, FieldShowsTheCapAndTheAnswerKeepsTheWhole)
{
    // Trace for Short: 12 bytes are the 6-byte prefix followed by six 'x'.
    const std::string text = "默认" + std::string(GetParam().size - std::string("默认").size(), 'x');
    // Each size is tried untouched and edited. The untouched answer must be the whole text even
    // when the field shows a cut one.
    for (bool edited : { false, true }) {
        SCOPED_TRACE(edited ? "edited" : "left as it was");
        auto answer = engine().runPrompt("Name?", text);
        auto alert = std::dynamic_pointer_cast<ui::AlertController>(m_page->presentedViewController());
        ASSERT_NE(alert, nullptr);
        ASSERT_EQ(alert->textFields().size(), 1u);
        auto& field = *alert->textFields()[0];
        if (GetParam().cut) {
            EXPECT_LE(field.text().size(), ui::maximumLaidOutTextBytes + 3);
            EXPECT_TRUE(field.text().ends_with("…"));
        } else {
            EXPECT_EQ(field.text(), text);
        }
        if (edited)
            field.setText(field.text() + "!");
        // Edited, the answer is the field's own text: for a cut case, the cut text plus "!".
        // Untouched, it is the full original; for TenMegabytes, all 10 MiB.
        std::string expected = edited ? field.text() : text;
        ASSERT_TRUE(alert->performActionAtIndex(0));
        EXPECT_EQ(answer->text, expected);
        // The step dismisses the panel, so the second prompt is presented rather than answered at
        // once.
        m_loop->advance(0.5);
    }
}

// AtTheCap, at exactly the cap, is not cut; one byte more is. Names come from the cases' own
// names.
INSTANTIATE_TEST_SUITE_P(Sizes, PromptDefaultSizes, testing::Values(PromptSizeCase { "Short", 12, false }, PromptSizeCase { "AtTheCap", ui::maximumLaidOutTextBytes, false }, PromptSizeCase { "OneOver", ui::maximumLaidOutTextBytes + 1, true }, PromptSizeCase { "TenMegabytes", 10u << 20, true }),
    [](const testing::TestParamInfo<PromptSizeCase>& info) { return std::string(info.param.name); });

// With an empty default, performing the only action answers an empty text, not nullopt.
TEST_F(Panels, PromptWithoutDefaultAnswersEmptyText)
{
    auto answer = run("prompt", "");
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(m_page->presentedViewController());
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(alert->performActionAtIndex(0));
    EXPECT_EQ(answer->text, std::string());
}

} // namespace

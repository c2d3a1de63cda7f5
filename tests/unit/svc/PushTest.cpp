// A push notification on its road to the application delegate: which callbacks run on which
// system version, what the push client is handed, the badge, the presentation options, and the
// message page with its text; the push file's form; the message page's own look.
#include "common/CapturedLog.h"
#include "SvcFixture.h"

#include "app/AppDelegate.h"
#include "web/KXContentViewController.h"
#include "base/Log.h"
#include "services/Clients.h"
#include "services/UserNotifications.h"
#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

#include <optional>
#include <string>
#include <vector>

using namespace svctest;
using base::Json;

namespace {

// Shows nothing; keeps what it was asked to show and the activation of the last one.
class RecordingNotifier final : public services::DesktopNotifier {
public:
    // Joins title and body with "|", the same form that PushCase.desktop is compared against. Each
    // call replaces the stored activation, so only the latest notification can be activated later.
    void show(const std::string& title, const std::string& body, std::function<void()> activated) override
    {
        shown.push_back(title + "|" + body);
        lastActivation = std::move(activated);
    }
    // One entry per show call, in call order. PushRoad expects either no entry or exactly one.
    std::vector<std::string> shown;
    std::function<void()> lastActivation;
};

// The application, the notification centre and the desktop notifier are process-wide. SetUp
// therefore resets them and installs a new recorder for each test. TearDown undoes these steps and
// the device and window that launch sets, so one test's state cannot reach the next.
class PushFixture : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        ui::Application::shared().reset();
        services::UserNotificationCenter::current().reset();
        m_notifier = std::make_shared<RecordingNotifier>();
        services::DesktopNotifier::install(m_notifier);
        // Cleared last, so whatever the setup itself logged is not seen by logged().
        m_log.clear();
    }

    void TearDown() override
    {
        // Uninstalls the recorder that SetUp put in before the fixture's own pointer to it goes
        // away.
        services::DesktopNotifier::install(nullptr);
        services::UserNotificationCenter::current().reset();
        m_window.reset();
        m_delegate.reset();
        // Goes back to a default profile because launch and the MessagePage test each set their
        // own system version and insets.
        ui::Device::setCurrent(ui::DeviceProfile {});
        ui::Application::shared().reset();
        ServiceTest::TearDown();
    }

    // A launched application: the root page in a key window, the push client registered with
    // the delegate as at launch, the badge at 5.
    void launch(int systemMajor, const Json& config = Json::object())
    {
        ui::DeviceProfile device;
        device.systemMajor = systemMajor;
        // The system major version decides which delegate callbacks a delivery reaches. The
        // PushRoad table uses 12 and 9.
        ui::Device::setCurrent(device);
        // Applied before the delegate exists. PushRoad passes the name "App", which it then
        // expects as the message page's title.
        configure(config);
        m_delegate = std::make_shared<AppDelegate>();
        m_window = ui::Window::make(ui::Screen::mainBounds());
        // The message page is found later as a navigation controller presented over this root.
        m_root = ui::NavigationController::make(std::make_shared<ui::ViewController>());
        m_window->setRootViewController(m_root);
        m_window->makeKeyAndVisible();
        services::PushRegistrationEntity entity;
        entity.types = 7;
        services::PushServiceClient::shared().registerForRemoteNotificationConfig(entity, m_delegate.get());
        // Starting from 5 lets a case tell a cleared badge (0) from one that delivery left alone.
        ui::Application::shared().setApplicationIconBadgeNumber(5);
        // Both logs are emptied after launch, so pushCalls and logged report only what the
        // delivery or callback under test produced.
        services::ServiceLog::clear();
        m_log.clear();
    }

    // The trigger is Push for a remote notification and None for a local one. After handing the
    // envelope to the delegate, the loop advances 1 s so queued main-queue work, such as
    // presenting the page, has run before the checks.
    void deliver(bool remote, bool opened, const Json& payload)
    {
        services::PushEnvelope envelope;
        envelope.notification.request.content.userInfo = payload;
        envelope.notification.request.trigger = remote ? services::UserNotificationTrigger::Push : services::UserNotificationTrigger::None;
        envelope.opened = opened;
        services::deliverNotification(envelope, m_delegate.get());
        m_loop->advance(1);
    }

    std::shared_ptr<KXContentViewController> shownMessage() const
    {
        // Counts as a shown message only when the root has presented a navigation controller whose
        // top is a KXContentViewController. Any other presented controller, or none, gives
        // nullptr.
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(m_root->presentedViewController());
        return navigation ? std::dynamic_pointer_cast<KXContentViewController>(navigation->topViewController()) : nullptr;
    }

    std::vector<std::string> pushCalls() const
    {
        // rfind from position 0 only tests for a prefix. "PushService.setBadge 0" is kept, while
        // lines from other services are dropped.
        std::vector<std::string> calls;
        for (auto& line : services::ServiceLog::lines())
            if (line.rfind("PushService.", 0) == 0)
                calls.push_back(line);
        return calls;
    }

    bool logged(const std::string& line) const { return m_log.has(line); }

    std::shared_ptr<RecordingNotifier> m_notifier;
    std::shared_ptr<AppDelegate> m_delegate;
    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<ui::NavigationController> m_root;
    testsupport::CapturedLog m_log;
};

// The alert is the only content.
const Json plain = { { "aps", { { "alert", "A" } } } };
// extras sits inside aps. The cases expect its extras_content "B" to replace the alert "A" as the
// page text.
const Json withExtras = { { "aps", { { "alert", "A" }, { "extras", { { "extras_content", "B" } } } } } };

// One expected route for a delivery. fetchReportsNewData means that the line "remote notification
// fetch result: 0" was logged.
struct PushCase {
    const char* name;
    int system;
    bool remote;
    bool opened;
    Json payload;
    bool handedToClient; // the payload went to the push client
    long badge; // 5: untouched
    std::optional<std::string> desktop; // shown as a desktop notification ("title|body")
    std::optional<std::string> page; // the message page's text; none: no page
    bool fetchReportsNewData;
};

class PushRoad : public PushFixture, public testing::WithParamInterface<PushCase> { };

TEST_P(PushRoad, ReachesTheClientBadgeDesktopAndMessagePageAsItsSystemAndStateSay)
{
    auto& c = GetParam();
    // The name "App" is the title that the page check expects.
    launch(c.system, { { "name", "App" } });
    deliver(c.remote, c.opened, c.payload);

    // The expected order is the payload handed to the client first, then the badge reset. A badge
    // of 5 adds no setBadge call.
    std::vector<std::string> expectedCalls;
    if (c.handedToClient)
        expectedCalls.push_back("PushService.handleRemoteNotification " + c.payload.dump());
    if (c.badge == 0)
        expectedCalls.push_back("PushService.setBadge 0");
    EXPECT_EQ(pushCalls(), expectedCalls);
    EXPECT_EQ(ui::Application::shared().applicationIconBadgeNumber(), c.badge);
    // Either exactly the one expected "title|body" entry or nothing shown at all.
    EXPECT_EQ(m_notifier->shown, c.desktop ? std::vector<std::string> { *c.desktop } : std::vector<std::string> {});
    auto page = shownMessage();
    // ASSERT rather than EXPECT, so the page checks below run only when the page's presence
    // matches the case.
    ASSERT_EQ(page != nullptr, c.page.has_value());
    if (page) {
        // The stored push text and the text view's contents must agree.
        EXPECT_EQ(page->pushText().value_or(""), *c.page);
        EXPECT_EQ(page->pushContentText()->text(), *c.page);
        EXPECT_EQ(page->title(), "App");
    }
    // In the table this line appears only for the system-9 remote cases.
    EXPECT_EQ(logged("remote notification fetch result: 0"), c.fetchReportsNewData);
}

// The case name from each row becomes the test name. System-12 rows reset the badge to 0, while
// system-9 rows keep 5. A desktop notification appears only for an in-front system-12 delivery:
// "siteshell|A" for a text alert, and the alert's own title and body for a dictionary alert.
INSTANTIATE_TEST_SUITE_P(Notifications, PushRoad, testing::Values(
                                                      // From the system version 10 on, the push client passes both callbacks on.
                                                      PushCase { "Ios12RemoteInFront", 12, true, false, plain, true, 0, "siteshell|A", std::nullopt, false }, PushCase { "Ios12RemoteOpened", 12, true, true, plain, true, 0, std::nullopt, "A", false }, PushCase { "Ios12LocalInFront", 12, false, false, plain, false, 0, "siteshell|A", std::nullopt, false }, PushCase { "Ios12LocalOpened", 12, false, true, plain, false, 0, std::nullopt, "A", false }, PushCase { "Ios12ExtrasContentWins", 12, true, true, withExtras, true, 0, std::nullopt, "B", false }, PushCase { "Ios12ExtrasBesideApsIgnored", 12, true, true, { { "aps", { { "alert", "A" } } }, { "extras", { { "extras_content", "B" } } } }, true, 0, std::nullopt, "A", false }, PushCase { "Ios12DictionaryAlertShowsBody", 12, true, true, { { "aps", { { "alert", { { "title", "T" }, { "body", "Body" } } } } } }, true, 0, std::nullopt, "Body", false }, PushCase { "Ios12DictionaryAlertInFront", 12, true, false, { { "aps", { { "alert", { { "title", "T" }, { "body", "Body" } } } } } }, true, 0, "T|Body", std::nullopt, false },
                                                      // Before 10 a remote notification goes to the fetch callback, in front or opened alike, and
                                                      // a local one to nobody.
                                                      PushCase { "Ios9RemoteInFront", 9, true, false, withExtras, true, 5, std::nullopt, "B", true }, PushCase { "Ios9RemoteOpened", 9, true, true, plain, true, 5, std::nullopt, "A", true }, PushCase { "Ios9LocalOpened", 9, false, true, plain, false, 5, std::nullopt, std::nullopt, false },
                                                      // Values of another type than expected count as absent.
                                                      PushCase { "NoAps", 12, true, true, { { "other", 1 } }, true, 0, std::nullopt, "", false }, PushCase { "ApsIsText", 12, true, true, { { "aps", "x" } }, true, 0, std::nullopt, "", false }, PushCase { "AlertIsNumber", 12, true, true, { { "aps", { { "alert", 7 } } } }, true, 0, std::nullopt, "", false }, PushCase { "ExtrasIsText", 12, true, true, { { "aps", { { "alert", "A" }, { "extras", "B" } } } }, true, 0, std::nullopt, "A", false }, PushCase { "ExtrasContentIsNumber", 12, true, true, { { "aps", { { "alert", "A" }, { "extras", { { "extras_content", 3 } } } } } }, true, 0, std::nullopt, "A", false }, PushCase { "Ios9ApsIsArray", 9, true, true, { { "aps", Json::array({ 1, 2 }) } }, true, 5, std::nullopt, "", true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PushFixture, WillPresentCompletesWithTheAlertOptionOnly)
{
    launch(12);
    // Starts at 99, so the check fails if the completion never runs.
    unsigned options = 99;
    services::UserNotification notification;
    notification.request.content.userInfo = plain;
    notification.request.trigger = services::UserNotificationTrigger::Push;
    m_delegate->willPresentNotification(services::UserNotificationCenter::current(), notification, [&](unsigned value) { options = value; });
    EXPECT_EQ(options, services::UserNotificationOptionAlert);
    // The logged line carries the literal 123 before the payload dump.
    EXPECT_TRUE(logged("jpushNotificationCenter received msg 123 " + plain.dump()));
}

TEST_F(PushFixture, ActivatingTheDesktopNotificationOpensIt)
{
    launch(12);
    deliver(true, false, plain);
    ASSERT_TRUE(m_notifier->lastActivation);
    // An in-front delivery only shows the desktop notification. The page waits until that
    // notification is activated.
    EXPECT_FALSE(shownMessage());
    m_notifier->lastActivation();
    // Activation queues the presentation, so the loop must turn before the page is there.
    m_loop->advance(1);
    ASSERT_TRUE(shownMessage());
    EXPECT_EQ(shownMessage()->pushContentText()->text(), "A");
}

// Messages opened while the message page shows one wait behind it: "关闭" shows each in the
// order they came, on the same page and from its start, and closes the page after the last.
struct QueueCase {
    const char* name;
    int later; // messages opened after the first
    bool burst; // all of them before the run loop turns once; else the page is up and scrolled first
};

// Lets gtest print a failing case by its name.
void PrintTo(const QueueCase& c, std::ostream* out) { *out << c.name; }

class MessageQueue : public PushFixture, public testing::WithParamInterface<QueueCase> { };

TEST_P(MessageQueue, ShowsEachMessageInTurnAsThePreviousOneIsClosed)
{
    launch(12);
    // 3000 characters make the text taller than its view, so it can be scrolled and its offset
    // checked.
    const std::string longText(3000, 'x');
    // Unlike deliver, this does not advance the loop. In the burst case every message is therefore
    // queued before any page exists.
    auto open = [&](const std::string& text) {
        services::PushEnvelope envelope;
        envelope.notification.request.content.userInfo = { { "aps", { { "alert", text } } } };
        envelope.notification.request.trigger = services::UserNotificationTrigger::Push;
        envelope.opened = true;
        services::deliverNotification(envelope, m_delegate.get());
    };
    open(longText);
    if (!GetParam().burst)
        m_loop->advance(1);
    for (int i = 1; i <= GetParam().later; ++i) {
        open("M" + std::to_string(i));
        if (i == 1 && !GetParam().burst) {
            // The reader has scrolled the first message down when the second comes.
            auto text = shownMessage()->pushContentText();
            // Lays the text out first, so contentSize and bounds hold their laid-out values before
            // they are compared.
            shownMessage()->view()->layoutIfNeeded();
            ASSERT_GT(text->contentSize().height, text->bounds().height());
            // Scrolls to the very end: offset = content height − view height.
            text->setContentOffset({ 0, text->contentSize().height - text->bounds().height() });
        }
    }
    m_loop->advance(1);
    auto page = shownMessage();
    ASSERT_TRUE(page);
    auto text = page->pushContentText();
    EXPECT_EQ(text->text(), longText) << "the first message shows first";

    for (int i = 1; i <= GetParam().later; ++i) {
        // Taps the right bar item, which CloseDismissesThePage shows to be "关闭". The same page
        // object must stay presented and show the next message scrolled back to the top.
        page->rightButtonAction(page->navigationItem()->rightBarButtonItem().get());
        m_loop->advance(1);
        ASSERT_EQ(shownMessage(), page) << "after closing " << i;
        EXPECT_EQ(page->pushText().value_or(""), "M" + std::to_string(i));
        EXPECT_EQ(text->text(), "M" + std::to_string(i));
        EXPECT_DOUBLE_EQ(text->contentOffset().y, 0) << "read from its start";
    }
    // The page must not be dismissed while queued messages remain.
    EXPECT_FALSE(logged("diss miss"));
    page->rightButtonAction(page->navigationItem()->rightBarButtonItem().get());
    m_loop->advance(1);
    EXPECT_FALSE(m_root->presentedViewController());
    EXPECT_TRUE(logged("diss miss"));

    // The next message opens a page of its own.
    deliver(true, true, plain);
    ASSERT_TRUE(shownMessage());
    // A message that arrives after the page closed opens a new page object, not the old one.
    EXPECT_NE(shownMessage(), page);
    EXPECT_EQ(shownMessage()->pushContentText()->text(), "A");
}

INSTANTIATE_TEST_SUITE_P(Pushes, MessageQueue,
    testing::Values(QueueCase { "TwoWhileTheFirstIsOpenAndScrolled", 2, false }, QueueCase { "ABurstOfTen", 9, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PushFixture, CloseDismissesThePage)
{
    launch(12);
    deliver(true, true, plain);
    auto page = shownMessage();
    ASSERT_TRUE(page);
    auto close = page->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->title(), "关闭");
    // The close item uses the Done style.
    EXPECT_EQ(close->style(), ui::BarButtonItem::Style::Done);
    // Calls the button's action directly rather than tapping it.
    page->rightButtonAction(close.get());
    m_loop->advance(1);
    EXPECT_FALSE(m_root->presentedViewController());
    EXPECT_TRUE(logged("diss miss"));
}

TEST_F(PushFixture, DeviceTokenAndPlainRemoteCallbackGoToTheClient)
{
    launch(12);
    m_delegate->didRegisterForRemoteNotificationsWithDeviceToken(ui::Application::shared(), "a1b2");
    m_delegate->didReceiveRemoteNotification(ui::Application::shared(), plain);
    // The token and the payload reach the push client in arrival order.
    EXPECT_EQ(pushCalls(), (std::vector<std::string> { "PushService.registerDeviceToken a1b2", "PushService.handleRemoteNotification " + plain.dump() }));
    // Unlike a notification that was opened, this callback presents no page.
    EXPECT_FALSE(shownMessage());
}

// The message page's bar, title and text position.
struct PageCase {
    const char* name;
    Json config;
    // bottomInset is the device's bottom safe-area inset. In the table, a 34 inset moves the text
    // top from 44 to 83.
    double bottomInset;
    const char* title;
    ui::Color barTint;
    ui::Color titleColour;
    ui::BarStyle barStyle;
    ui::StatusBarStyle statusBar;
    double textTop;
};

class MessagePage : public PushFixture, public testing::WithParamInterface<PageCase> { };

// Builds the page directly in its own key window, without the app delegate or a delivery.
TEST_P(MessagePage, BarTitleAndTextPosition)
{
    auto& c = GetParam();
    ui::DeviceProfile device;
    device.systemMajor = 12;
    device.bottomSafeAreaInset = c.bottomInset;
    ui::Device::setCurrent(device);
    configure(c.config);
    auto window = ui::Window::make(ui::Screen::mainBounds());
    // The page's window is registered as the delegate window before the page loads.
    ui::Application::shared().setDelegateWindow(window);
    auto page = std::make_shared<KXContentViewController>();
    page->setPushText("text");
    auto navigation = ui::NavigationController::make(page);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    // Loads the view, so the title, the bar and the frames are set before they are read.
    page->view();

    EXPECT_EQ(page->title(), c.title);
    auto bar = navigation->navigationBar();
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_EQ(bar->barTintColor(), c.barTint);
    EXPECT_EQ(bar->titleColor(), c.titleColour);
    // The bar's tint and its title colour are both expected to equal the configured title colour.
    EXPECT_EQ(bar->tintColor(), c.titleColour);
    EXPECT_EQ(bar->barStyle(), c.barStyle);
    EXPECT_FALSE(bar->isTranslucent());
    EXPECT_EQ(ui::Application::shared().statusBarStyle(), c.statusBar);
    EXPECT_EQ(page->pushContentText()->frame().origin.y, c.textTop);
    // The text view starts at textTop and runs to the page's bottom, so its height is the rest of
    // the page.
    EXPECT_EQ(page->pushContentText()->frame().maxY(), page->view()->frame().height()) << "the text view ends at the page's bottom";
    EXPECT_FALSE(page->pushContentText()->isEditable());
    EXPECT_EQ(page->pushContentText()->text(), "text");
}

// With only a name, the bar is white with a black title, Black bar style and light status text.
// With supportActionBar and the hex colours, the bar takes red, the title takes green, and both
// styles are Default.
INSTANTIATE_TEST_SUITE_P(Configurations, MessagePage, testing::Values(PageCase { "NameAsTitleWhiteBar", { { "name", "Name" } }, 0, "Name", ui::Color::white(), ui::Color::black(), ui::BarStyle::Black, ui::StatusBarStyle::LightContent, 44 }, PageCase { "TitleBarTextColouredBar", { { "name", "Name" }, { "titleBarText", "Title" }, { "supportActionBar", true }, { "actionBarColor", "#FF0000" }, { "titleColor", "#00FF00" }, { "statusBarTextColorMode", true } }, 0, "Title", { 1, 0, 0, 1 }, { 0, 1, 0, 1 }, ui::BarStyle::Default, ui::StatusBarStyle::Default, 44 }, PageCase { "XSeriesTextLower", { { "name", "Name" } }, 34, "Name", ui::Color::white(), ui::Color::black(), ui::BarStyle::Black, ui::StatusBarStyle::LightContent, 83 }),
    [](const auto& info) { return std::string(info.param.name); });

struct EnvelopeCase {
    const char* name;
    const char* text;
    bool accepted;
    bool remote;
    bool opened;
};

// Only parses text, so it needs none of the fixture's shared state.
class PushFile : public testing::TestWithParam<EnvelopeCase> { };

TEST_P(PushFile, ReadsOrRefuses)
{
    auto& c = GetParam();
    std::string error;
    auto envelope = services::PushEnvelope::fromText(c.text, error);
    // Prints the parser's error when acceptance does not match the case.
    ASSERT_EQ(envelope.has_value(), c.accepted) << error;
    if (!envelope) {
        // Every refusal must come with a message.
        EXPECT_FALSE(error.empty());
        return;
    }
    EXPECT_EQ(envelope->notification.isRemote(), c.remote);
    EXPECT_EQ(envelope->opened, c.opened);
    std::string again;
    // Writing to JSON and reading back must keep the payload as it was.
    auto roundTrip = services::PushEnvelope::fromJson(envelope->toJson(), again);
    ASSERT_TRUE(roundTrip);
    EXPECT_EQ(roundTrip->notification.request.content.userInfo, envelope->notification.request.content.userInfo);
}

// With no kind or state, a file reads as remote and opened. Text that is not JSON, a non-object
// top level, a missing or non-object payload, an unknown kind and a non-text state are all
// refused.
INSTANTIATE_TEST_SUITE_P(Files, PushFile, testing::Values(EnvelopeCase { "Defaults", R"({"payload":{"aps":{"alert":"A"}}})", true, true, true }, EnvelopeCase { "LocalInFront", R"({"kind":"local","state":"front","payload":{}})", true, false, false }, EnvelopeCase { "NotJson", "aps: A", false, false, false }, EnvelopeCase { "NotAnObject", "[1]", false, false, false }, EnvelopeCase { "NoPayload", R"({"kind":"remote"})", false, false, false }, EnvelopeCase { "PayloadNotObject", R"({"payload":"A"})", false, false, false }, EnvelopeCase { "UnknownKind", R"({"kind":"silent","payload":{}})", false, false, false }, EnvelopeCase { "UnknownState", R"({"state":1,"payload":{}})", false, false, false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

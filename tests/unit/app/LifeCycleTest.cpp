// The desktop window's focus and iconified state as the application's life cycle: the
// delegate gets the platform's events in the platform's order, and the application delegate
// resets the badge and local notifications on every entry to the background and every return
// to the active state.
#include "app/AppDelegate.h"
#include "common/CaseName.h"
#include "testing/TestBackend.h"
#include "ui/Application.h"
#include "ui/ApplicationMain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the life-cycle events it gets, by name, with the state the application is in then.
class RecordingDelegate : public ui::Object, public ui::ApplicationDelegate {
public:
    void applicationWillResignActive(ui::Application&) override { note("willResignActive"); }
    void applicationDidEnterBackground(ui::Application&) override { note("didEnterBackground"); }
    void applicationWillEnterForeground(ui::Application&) override { note("willEnterForeground"); }
    void applicationDidBecomeActive(ui::Application&) override { note("didBecomeActive"); }

    std::vector<std::string> events;
    std::vector<ui::ApplicationState> states;

private:
    void note(const char* name)
    {
        events.push_back(name);
        states.push_back(ui::applicationState());
    }
};

struct WindowReport {
    bool focused;
    bool iconified;
};

struct LifeCycleCase {
    const char* name;
    std::vector<WindowReport> reports;
    std::vector<std::string> events;
    ui::ApplicationState finalState;
};

class WindowLifeCycle : public testing::TestWithParam<LifeCycleCase> {
protected:
    void SetUp() override { testbackend::installDefaults(); }
    void TearDown() override { ui::setApplicationDelegate(nullptr); }
};

constexpr WindowReport focused { true, false }, unfocused { false, false }, iconified { false, true }, iconifiedFocused { true, true };

} // namespace

TEST_P(WindowLifeCycle, SendsThePlatformsEventsInOrder)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    ui::setApplicationDelegate(delegate);
    // The launch ends in the first activation.
    ui::moveApplicationToState(ui::ApplicationState::Active);
    delegate->events.clear();
    delegate->states.clear();

    for (const auto& report : GetParam().reports)
        ui::hostWindowStateChanged(report.focused, report.iconified);

    EXPECT_EQ(delegate->events, GetParam().events);
    EXPECT_EQ(ui::applicationState(), GetParam().finalState);
}

INSTANTIATE_TEST_SUITE_P(Reports, WindowLifeCycle, testing::Values(LifeCycleCase { "FocusLostResignsActive", { unfocused }, { "willResignActive" }, ui::ApplicationState::Inactive }, LifeCycleCase { "FocusBackBecomesActive", { unfocused, focused }, { "willResignActive", "didBecomeActive" }, ui::ApplicationState::Active }, LifeCycleCase { "FocusedAgainSendsNothing", { focused, focused }, {}, ui::ApplicationState::Active }, LifeCycleCase { "IconifiedWhileActiveResignsThenEntersBackground", { iconified }, { "willResignActive", "didEnterBackground" }, ui::ApplicationState::Background }, LifeCycleCase { "IconifiedAfterFocusLossEntersBackgroundOnly", { unfocused, iconified }, { "willResignActive", "didEnterBackground" }, ui::ApplicationState::Background }, LifeCycleCase { "IconifiedKeepsTheBackgroundWhateverTheFocus", { iconified, iconifiedFocused }, { "willResignActive", "didEnterBackground" }, ui::ApplicationState::Background }, LifeCycleCase { "RestoredWithoutFocusEntersForegroundOnly", { iconified, unfocused }, { "willResignActive", "didEnterBackground", "willEnterForeground" }, ui::ApplicationState::Inactive }, LifeCycleCase { "RestoredWithFocusBecomesActive", { iconified, focused }, { "willResignActive", "didEnterBackground", "willEnterForeground", "didBecomeActive" }, ui::ApplicationState::Active }, LifeCycleCase { "RestoredThenFocused", { iconified, unfocused, focused }, { "willResignActive", "didEnterBackground", "willEnterForeground", "didBecomeActive" }, ui::ApplicationState::Active }),
    testsupport::CaseName());

TEST(WindowLifeCycleLaunch, ReportsBeforeTheFirstActivationAreDropped)
{
    testbackend::installDefaults();
    auto delegate = std::make_shared<RecordingDelegate>();
    ui::setApplicationDelegate(delegate);
    ui::hostWindowStateChanged(false, false);
    ui::hostWindowStateChanged(true, false);
    EXPECT_TRUE(delegate->events.empty());

    ui::moveApplicationToState(ui::ApplicationState::Active);
    ui::hostWindowStateChanged(false, false);
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "didBecomeActive", "willResignActive" }));
    // Each event is sent with the state it leads to already set.
    EXPECT_EQ(delegate->states, (std::vector<ui::ApplicationState> { ui::ApplicationState::Active, ui::ApplicationState::Inactive }));
    ui::setApplicationDelegate(nullptr);
}

// The application delegate's resets run on each entry to the background and each return to the
// active state that the window's changes bring, and on no other step.
TEST(WindowLifeCycleLaunch, ApplicationDelegateResetsTheBadgeOnBackgroundAndActive)
{
    testbackend::installDefaults();
    auto& application = ui::Application::shared();
    application.reset();
    ui::setApplicationDelegate(std::make_shared<AppDelegate>());
    ui::moveApplicationToState(ui::ApplicationState::Active);

    struct Step {
        const char* name;
        WindowReport report;
        bool resets;
    } steps[] = {
        { "focus lost", unfocused, false },
        { "focus back", focused, true },
        { "iconified", iconified, true },
        { "restored without focus", unfocused, false },
        { "focused", focused, true },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        application.setApplicationIconBadgeNumber(5);
        application.scheduleLocalNotification();
        ui::hostWindowStateChanged(step.report.focused, step.report.iconified);
        EXPECT_EQ(application.applicationIconBadgeNumber(), step.resets ? 0 : 5);
        EXPECT_EQ(application.scheduledLocalNotificationCount(), step.resets ? 0u : 1u);
        application.cancelAllLocalNotifications();
    }
    ui::setApplicationDelegate(nullptr);
    application.reset();
}

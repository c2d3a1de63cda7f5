#include "ui/ApplicationMain.h"

#include "base/Log.h"
#include "base/HttpClient.h"
#include "base/NotificationCenter.h"
#include "base/RunLoop.h"
#include "ui/Application.h"
#include "ui/Runtime.h"

#include <memory>

namespace ui {

static std::shared_ptr<Object>& delegateObject()
{
    static std::shared_ptr<Object> object;
    return object;
}

static ApplicationState& currentState()
{
    static ApplicationState state { ApplicationState::Inactive };
    return state;
}

// Whether the application has become active once since its delegate was set (the launch).
static bool& hasBeenActive()
{
    static bool active { false };
    return active;
}

ApplicationDelegate* applicationDelegate()
{
    return dynamic_cast<ApplicationDelegate*>(delegateObject().get());
}

void setApplicationDelegate(std::shared_ptr<Object> delegate)
{
    delegateObject() = std::move(delegate);
    currentState() = ApplicationState::Inactive;
    hasBeenActive() = false;
}

int ApplicationMain(int, char**, const std::string&, const std::string& delegateClassName, base::Json launchOptions)
{
    setApplicationDelegate(Runtime::makeObject(delegateClassName));
    auto* delegate = applicationDelegate();
    if (!delegate) {
        base::log("ApplicationMain: no application delegate class named " + delegateClassName);
        return 1;
    }
    base::MainQueue::async([delegate, launchOptions = std::move(launchOptions)] {
        delegate->didFinishLaunchingWithOptions(Application::shared(), launchOptions);
        base::NotificationCenter::defaultCenter().post("UIApplicationDidFinishLaunchingNotification");
        // The first activation follows the launch.
        moveApplicationToState(ApplicationState::Active);
    });
    int status = base::RunLoop::main().run();
    // The process is leaving: a transfer still waiting on a slow server must not hold it.
    base::HttpClient::cancelAllTransfers();
    return status;
}

void sendLifeCycleEvent(LifeCycleEvent event)
{
    auto* delegate = applicationDelegate();
    if (!delegate)
        return;
    auto& application = Application::shared();
    switch (event) {
    case LifeCycleEvent::WillResignActive:
        delegate->applicationWillResignActive(application);
        break;
    case LifeCycleEvent::DidEnterBackground:
        delegate->applicationDidEnterBackground(application);
        break;
    case LifeCycleEvent::WillEnterForeground:
        delegate->applicationWillEnterForeground(application);
        break;
    case LifeCycleEvent::DidBecomeActive:
        delegate->applicationDidBecomeActive(application);
        break;
    case LifeCycleEvent::WillTerminate:
        delegate->applicationWillTerminate(application);
        break;
    }
}

ApplicationState applicationState()
{
    return currentState();
}

void moveApplicationToState(ApplicationState target)
{
    if (target == ApplicationState::Active)
        hasBeenActive() = true;
    // One step at a time: each event is sent with the state it leads to already set, so a
    // delegate that asks sees where the application now stands.
    while (currentState() != target) {
        switch (currentState()) {
        case ApplicationState::Active:
            currentState() = ApplicationState::Inactive;
            sendLifeCycleEvent(LifeCycleEvent::WillResignActive);
            break;
        case ApplicationState::Inactive:
            currentState() = target;
            sendLifeCycleEvent(target == ApplicationState::Active ? LifeCycleEvent::DidBecomeActive : LifeCycleEvent::DidEnterBackground);
            break;
        case ApplicationState::Background:
            currentState() = ApplicationState::Inactive;
            sendLifeCycleEvent(LifeCycleEvent::WillEnterForeground);
            break;
        }
    }
}

void hostWindowStateChanged(bool focused, bool iconified)
{
    // The window shows (and takes the focus) while launching; the launch itself ends in the
    // first activation.
    if (!hasBeenActive())
        return;
    moveApplicationToState(iconified ? ApplicationState::Background : focused ? ApplicationState::Active
                                                                              : ApplicationState::Inactive);
}

bool deliverIncomingURL(const std::string& url)
{
    auto* opener = dynamic_cast<ApplicationOpenURLDelegate*>(delegateObject().get());
    if (!opener)
        return false;
    return opener->openURL(Application::shared(), url, base::Json::object());
}

} // namespace ui

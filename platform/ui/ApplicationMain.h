#pragma once

// The application event loop with its delegate: launch, life-cycle events and incoming URLs.
#include "base/Json.h"
#include "ui/Object.h"

#include <string>

namespace ui {

class Application;

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunchingWithOptions(Application&, const base::Json& launchOptions) { return true; }
    virtual void applicationWillResignActive(Application&) { }
    virtual void applicationDidEnterBackground(Application&) { }
    virtual void applicationWillEnterForeground(Application&) { }
    virtual void applicationDidBecomeActive(Application&) { }
    virtual void applicationWillTerminate(Application&) { }
};

// The three system entry points for an incoming URL; the platform calls the newest one the
// delegate answers to.
class ApplicationOpenURLDelegate {
public:
    virtual ~ApplicationOpenURLDelegate() = default;
    virtual bool openURL(Application&, const std::string& url, const base::Json& options) = 0;
    virtual bool openURL(Application&, const std::string& url, const base::Json& sourceApplication, const base::Json& annotation) = 0;
    virtual bool handleOpenURL(Application&, const std::string& url) = 0;
};

// Life-cycle events as a backend reports them.
enum class LifeCycleEvent { WillResignActive,
    DidEnterBackground,
    WillEnterForeground,
    DidBecomeActive,
    WillTerminate };

// Where the application stands in its life cycle (the platform's values).
enum class ApplicationState { Active = 0,
    Inactive = 1,
    Background = 2 };

// Makes the delegate by its class name, launches it on the main run loop, then runs the loop
// until the application quits. Returns the loop's status.
int ApplicationMain(int argc, char** argv, const std::string& principalClassName, const std::string& delegateClassName,
    base::Json launchOptions = base::Json::object());

ApplicationDelegate* applicationDelegate();
// Makes the object the application's delegate (ApplicationMain does it with the one it makes;
// tests with their own). The application is then not launched: inactive until it becomes
// active.
void setApplicationDelegate(std::shared_ptr<Object>);
// Delivers a life-cycle event to the delegate.
void sendLifeCycleEvent(LifeCycleEvent);

ApplicationState applicationState();
// Moves the application to a state, sending the delegate the events of the way there in the
// platform's order: active to background passes through inactive (will resign active, did
// enter background), background to active through the foreground (will enter foreground, did
// become active). Nothing is sent when the state stays.
void moveApplicationToState(ApplicationState);
// The desktop's window as the phone's life cycle: the launch leaves the application active;
// then a window with the input focus is active, one shown without the focus inactive, and an
// iconified (minimised) one in the background. Backends report each change of the window here;
// reports before the launch's first activation are dropped.
void hostWindowStateChanged(bool focused, bool iconified);
// Hands an incoming URL to the delegate through its newest entry point.
bool deliverIncomingURL(const std::string& url);

} // namespace ui

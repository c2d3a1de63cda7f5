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
enum class LifeCycleEvent { WillResignActive, DidEnterBackground, WillEnterForeground, DidBecomeActive, WillTerminate };

// Makes the delegate by its class name, launches it on the main run loop, then runs the loop
// until the application quits. Returns the loop's status.
int ApplicationMain(int argc, char** argv, const std::string& principalClassName, const std::string& delegateClassName,
    base::Json launchOptions = base::Json::object());

ApplicationDelegate* applicationDelegate();
// Delivers a life-cycle event to the delegate.
void sendLifeCycleEvent(LifeCycleEvent);
// Hands an incoming URL to the delegate through its newest entry point.
bool deliverIncomingURL(const std::string& url);

} // namespace ui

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

ApplicationDelegate* applicationDelegate()
{
    return dynamic_cast<ApplicationDelegate*>(delegateObject().get());
}

int ApplicationMain(int, char**, const std::string&, const std::string& delegateClassName, base::Json launchOptions)
{
    delegateObject() = Runtime::makeObject(delegateClassName);
    auto* delegate = applicationDelegate();
    if (!delegate) {
        base::log("ApplicationMain: no application delegate class named " + delegateClassName);
        return 1;
    }
    base::MainQueue::async([delegate, launchOptions = std::move(launchOptions)] {
        delegate->didFinishLaunchingWithOptions(Application::shared(), launchOptions);
        base::NotificationCenter::defaultCenter().post("UIApplicationDidFinishLaunchingNotification");
        // The first activation follows the launch.
        sendLifeCycleEvent(LifeCycleEvent::DidBecomeActive);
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
    case LifeCycleEvent::WillResignActive: delegate->applicationWillResignActive(application); break;
    case LifeCycleEvent::DidEnterBackground: delegate->applicationDidEnterBackground(application); break;
    case LifeCycleEvent::WillEnterForeground: delegate->applicationWillEnterForeground(application); break;
    case LifeCycleEvent::DidBecomeActive: delegate->applicationDidBecomeActive(application); break;
    case LifeCycleEvent::WillTerminate: delegate->applicationWillTerminate(application); break;
    }
}

bool deliverIncomingURL(const std::string& url)
{
    auto* opener = dynamic_cast<ApplicationOpenURLDelegate*>(delegateObject().get());
    if (!opener)
        return false;
    return opener->openURL(Application::shared(), url, base::Json::object());
}

} // namespace ui

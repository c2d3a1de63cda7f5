#pragma once

// The application delegate: the launch sequence (window, outside services, user agent, status
// bar, push, location, root page), the badge reset on life-cycle events, incoming URLs and
// share responses.
#include "app/PushProtocol.h"
#include "services/Clients.h"
#include "services/Social.h"
#include "ui/ApplicationMain.h"
#include "ui/ApplicationRemoteNotifications.h"
#include "ui/Window.h"

#include <memory>
#include <string>

class AppDelegate : public ui::Object, public ui::ApplicationDelegate, public ui::ApplicationOpenURLDelegate, public ui::ApplicationRemoteNotificationDelegate, public ui::ApplicationRemoteNotificationFetchDelegate, public services::PushServiceDelegate, public services::ShareResponseDelegate {
public:
    // "-native_iOS-36" and the numbers 0 to 100, 207 characters in all.
    static const std::string& userAgentSuffix();

    bool didFinishLaunchingWithOptions(ui::Application&, const base::Json& launchOptions) override;
    void applicationWillResignActive(ui::Application&) override { }
    void applicationDidEnterBackground(ui::Application&) override;
    void applicationWillEnterForeground(ui::Application&) override { }
    void applicationDidBecomeActive(ui::Application&) override;
    void applicationWillTerminate(ui::Application&) override { }

    bool openURL(ui::Application&, const std::string& url, const base::Json& options) override;
    bool openURL(ui::Application&, const std::string& url, const base::Json& sourceApplication, const base::Json& annotation) override;
    bool handleOpenURL(ui::Application&, const std::string& url) override;

    void onResp(const services::ShareResponse&) override;

    // Push notifications: the device token and payloads go to the push client; a notification
    // the user opened shows its text in the message page.
    void didRegisterForRemoteNotificationsWithDeviceToken(ui::Application&, const std::string& deviceToken) override;
    void didReceiveRemoteNotification(ui::Application&, const base::Json& userInfo) override;
    void didReceiveRemoteNotification(ui::Application&, const base::Json& userInfo, std::function<void(ui::BackgroundFetchResult)> completionHandler) override;
    void willPresentNotification(services::UserNotificationCenter&, const services::UserNotification&, std::function<void(unsigned options)> completionHandler) override;
    void didReceiveNotificationResponse(services::UserNotificationCenter&, const services::UserNotificationResponse&, std::function<void()> completionHandler) override;
    void receivedPushNotificationWithUserInfo(const base::Json& userInfo);

    std::shared_ptr<ui::Window> window() const { return m_window; }
    void setWindow(std::shared_ptr<ui::Window> window) { m_window = std::move(window); }

    // A slot for a push wrapper (FactoryManager makes them); nothing fills it at launch. Held
    // strongly: a wrapper is one live client connection and cannot be copied.
    std::shared_ptr<PushProtocol> factory() const { return m_factory; }
    void setFactory(std::shared_ptr<PushProtocol> factory) { m_factory = std::move(factory); }

    // The root page for the configured web-view type (null only if no page class exists).
    static std::shared_ptr<ui::ViewController> makeRootPage();
    // The page the launch puts in the navigation controller: makeRootPage() here; a program
    // that embeds the shell with a page of its own answers that page.
    virtual std::shared_ptr<ui::ViewController> rootPage() { return makeRootPage(); }

private:
    void resetBadgeAndLocalNotifications(ui::Application&);
    bool routeIncomingURL(const std::string& url);

    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<PushProtocol> m_factory;
};

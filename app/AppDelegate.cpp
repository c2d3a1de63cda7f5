#include "app/AppDelegate.h"

#include "config/KXConfig.h"
#include "web/KXContentViewController.h"
#include "app/KXLocation.h"
#include "base/Bundle.h"
#include "base/Log.h"
#include "base/URL.h"
#include "base/UserDefaults.h"
#include "services/ServiceLog.h"
#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/NavigationController.h"
#include "ui/ProgressOverlay.h"
#include "ui/Runtime.h"
#include "web/KXSafariViewController.h"
#include "web/KXUIWebViewController.h"
#include "web/KXWkWebViewController.h"
#include "wk/WebView.h"

namespace {

// The application delegate is made by its class name.
const bool registered = [] {
    ui::Runtime::registerClass("AppDelegate", [] { return std::make_shared<AppDelegate>(); });
    return true;
}();

// The crash reporter's application identifier is a setting of the bundle's property list.
constexpr const char* crashReporterAppIDKey = "KXCrashReporterAppID";

} // namespace

const std::string& AppDelegate::userAgentSuffix()
{
    static const std::string suffix = [] {
        std::string text = "-native_iOS-36";
        for (int i = 0; i <= 100; ++i)
            text += std::to_string(i);
        return text;
    }();
    return suffix;
}

namespace {

// The crash reporter, when the bundle's property list names its application. Returns that name.
std::string startCrashReporter()
{
    auto crashAppID = base::json::stringOr(base::Bundle::mainBundle().objectForInfoDictionaryKey(crashReporterAppIDKey));
    if (!crashAppID.empty())
        services::CrashReporter::shared().startWithAppId(crashAppID);
    return crashAppID;
}

// Said once the configuration is known good: a folder that is no bundle at all ends the
// launch with the configuration's own line, not with one about the crash reporter.
void tellWhyNoCrashReporter()
{
    if (base::Bundle::mainBundle().pathForResource("Info", "plist"))
        base::log(std::string("crash reporter not started: no ") + crashReporterAppIDKey + " in Info.plist");
    else
        base::log("crash reporter not started: the bundle has no Info.plist");
}

// WeChat, and QQ with no callback object.
void registerSocialClients(const KXConfig& config)
{
    services::WeChatClient::shared().registerApp(config.WXAppID());
    services::QQClient::shared().initWithAppId(config.QQAppID(), nullptr);
}

// Analytics, when a key is set.
void startAnalytics(const KXConfig& config)
{
    if (base::json::length(config.umengAppKey()) == 0)
        return;
    services::AnalyticsConfiguration analytics;
    analytics.appKey = config.umengAppKey();
    analytics.channelId = "App Store";
    services::Analytics::shared().startWithConfigure(analytics);
}

// The user agent: the engine's own, then the fixed suffix. The engine's settings hold the agent
// its pages report in navigator.userAgent, so no throw-away web view (and no web process of its
// own) is needed to learn it.
void registerUserAgent()
{
    std::string agent = wk::WebViewEngineFactory::current().defaultUserAgent() + AppDelegate::userAgentSuffix();
    auto& defaults = base::UserDefaults::standardUserDefaults();
    defaults.setObject(agent, "CustomUserAgent");
    defaults.registerDefaults({ { "UserAgent", agent } });
    defaults.synchronize();
}

// Status-bar visibility and style, and the scroll views' inset adjustment.
void setStatusBarLook(ui::Application& application, const KXConfig& config)
{
    bool fullScreen = config.supportFullScreen();
    application.setStatusBarHidden(fullScreen);
    if ((fullScreen || config.isSupportStatusBarBackgroundExtend()) && ui::Device::systemVersionAtLeast(11))
        application.setScrollViewAppearanceInsetAdjustment(ui::ScrollViewContentInsetAdjustment::Never);
    application.setStatusBarStyle(config.statusBarTextColorMode() ? ui::StatusBarStyle::Default : ui::StatusBarStyle::LightContent);
}

// Push, when a key is set.
void registerForPush(const KXConfig& config, const base::Json& launchOptions, services::PushServiceDelegate* delegate)
{
    if (base::json::length(config.JPushAppKey()) == 0)
        return;
    services::PushRegistrationEntity entity;
    entity.types = services::PushRegistrationTypeBadge | services::PushRegistrationTypeSound | services::PushRegistrationTypeAlert;
    auto& push = services::PushServiceClient::shared();
    push.registerForRemoteNotificationConfig(entity, delegate);
    std::string advertisingIdentifier = services::AdvertisingIdentifier::shared().uuidString();
    push.setupWithOption(launchOptions, config.JPushAppKey(), config.channel(), true, advertisingIdentifier);
}

// The pages that load the configured home address say here what is wrong with it; the in-app
// browser says itself what it cannot open, and an embedding program's page has its own address.
void tellWhatIsWrongWithHome(const std::shared_ptr<ui::ViewController>& page, const KXConfig& config)
{
    if (!std::dynamic_pointer_cast<KXWkWebViewController>(page) && !std::dynamic_pointer_cast<KXUIWebViewController>(page))
        return;
    const auto& home = config.webViewURLString();
    if (!home.is_string())
        base::log("no home address: the configuration has no \"url\" text");
    else if (!base::isLoadableWebAddress(home.get_ref<const std::string&>()))
        base::log("home address \"" + home.get<std::string>() + "\" is not an absolute http or https address");
}

} // namespace

bool AppDelegate::didFinishLaunchingWithOptions(ui::Application& application, const base::Json& launchOptions)
{
    (void)registered;

    m_window = std::make_shared<ui::Window>(ui::Screen::mainBounds());
    application.setDelegateWindow(m_window);

    auto crashAppID = startCrashReporter();
    // The first use of the configuration reads the file (or ends the process).
    auto& config = KXConfig::sharedInstance();
    if (crashAppID.empty())
        tellWhyNoCrashReporter();
    registerSocialClients(config);
    ui::ProgressOverlay::setDefaultStyle(ui::ProgressOverlay::Style::Dark);
    startAnalytics(config);
    registerUserAgent();
    setStatusBarLook(application, config);
    registerForPush(config, launchOptions, this);
    if (config.isSupportLocation())
        KXLocation::sharedInstance()->startLocation();

    // The root page, inside a navigation controller; the window shows the app's own name.
    auto page = rootPage();
    tellWhatIsWrongWithHome(page, config);
    if (page)
        m_window->setRootViewController(ui::NavigationController::make(page));
    application.setName(base::json::stringOr(config.appName()));
    m_window->makeKeyAndVisible();
    return true;
}

std::shared_ptr<ui::ViewController> AppDelegate::makeRootPage()
{
    auto& config = KXConfig::sharedInstance();
    if (config.isUIWebViewType())
        return std::make_shared<KXUIWebViewController>();
    if (config.isSafariWebViewType()) {
        if (ui::Device::systemVersionAtLeast(9))
            return std::make_shared<KXSafariViewController>(base::json::stringOr(config.webViewURLString()));
        return std::make_shared<KXWkWebViewController>();
    }
    if (config.isWKWebViewType())
        return std::make_shared<KXWkWebViewController>();
    // A type outside 0 to 2 names no page. An empty window helps nobody: say so and show the
    // WKWebView page, the type an absent key gives.
    base::log("webViewType " + std::to_string(config.webViewType()) + " is not a page type (0, 1 or 2); showing the WKWebView page");
    return std::make_shared<KXWkWebViewController>();
}

void AppDelegate::resetBadgeAndLocalNotifications(ui::Application& application)
{
    application.setApplicationIconBadgeNumber(0);
    application.cancelAllLocalNotifications();
}

void AppDelegate::applicationDidEnterBackground(ui::Application& application)
{
    resetBadgeAndLocalNotifications(application);
}

void AppDelegate::applicationDidBecomeActive(ui::Application& application)
{
    resetBadgeAndLocalNotifications(application);
}

bool AppDelegate::routeIncomingURL(const std::string& url)
{
    auto& config = KXConfig::sharedInstance();
    std::string search = "tencent" + base::json::description(config.QQAppID());
    if (url.find(search) != std::string::npos)
        return services::QQClient::shared().handleOpenURL(url, this);
    return services::WeChatClient::shared().handleOpenURL(url, this);
}

bool AppDelegate::openURL(ui::Application&, const std::string& url, const base::Json&)
{
    return routeIncomingURL(url);
}

bool AppDelegate::openURL(ui::Application&, const std::string& url, const base::Json&, const base::Json&)
{
    return routeIncomingURL(url);
}

bool AppDelegate::handleOpenURL(ui::Application&, const std::string& url)
{
    return routeIncomingURL(url);
}

void AppDelegate::onResp(const services::ShareResponse& response)
{
    bool success = response.kind == services::ShareResponse::Kind::WeChat
        ? response.errCode == 0
        : base::json::string(response.result) == "0";
    ui::ProgressOverlay::showInfoWithStatus(success ? "分享成功" : "分享失败");
    ui::ProgressOverlay::dismissWithDelay(1.0);
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(ui::Application&, const std::string& deviceToken)
{
    services::PushServiceClient::shared().registerDeviceToken(deviceToken);
}

void AppDelegate::didReceiveRemoteNotification(ui::Application&, const base::Json& userInfo)
{
    services::PushServiceClient::shared().handleRemoteNotification(userInfo);
}

void AppDelegate::didReceiveRemoteNotification(ui::Application&, const base::Json& userInfo, std::function<void(ui::BackgroundFetchResult)> completionHandler)
{
    base::log("didReceiveRemoteNotification received msg 22222 " + base::json::description(userInfo));
    receivedPushNotificationWithUserInfo(userInfo);
    services::PushServiceClient::shared().handleRemoteNotification(userInfo);
    completionHandler(ui::BackgroundFetchResult::NewData);
}

void AppDelegate::willPresentNotification(services::UserNotificationCenter&, const services::UserNotification& notification, std::function<void(unsigned)> completionHandler)
{
    const base::Json& userInfo = notification.request.content.userInfo;
    base::log("jpushNotificationCenter received msg 123 " + base::json::description(userInfo));
    auto& push = services::PushServiceClient::shared();
    if (ui::Device::systemVersionAtLeast(10)) {
        if (notification.isRemote())
            push.handleRemoteNotification(userInfo);
        // Shown as an alert, without sound or badge.
        completionHandler(services::UserNotificationOptionAlert);
    }
    ui::Application::shared().setApplicationIconBadgeNumber(0);
    push.setBadge(0);
}

void AppDelegate::didReceiveNotificationResponse(services::UserNotificationCenter&, const services::UserNotificationResponse& response, std::function<void()> completionHandler)
{
    const base::Json& userInfo = response.notification.request.content.userInfo;
    base::log("didReceiveNotificationResponse received msg 123 11111" + base::json::description(userInfo));
    auto& push = services::PushServiceClient::shared();
    if (ui::Device::systemVersionAtLeast(10) && response.notification.isRemote())
        push.handleRemoteNotification(userInfo);
    completionHandler();
    ui::Application::shared().setApplicationIconBadgeNumber(0);
    push.setBadge(0);
    base::log("didReceiveNotificationResponse received msg 123 22222 " + base::json::description(userInfo));
    receivedPushNotificationWithUserInfo(userInfo);
}

void AppDelegate::receivedPushNotificationWithUserInfo(const base::Json& userInfo)
{
    base::log("received msg 123 " + base::json::description(userInfo));
    base::log("系统要求执行这个方法-" + base::json::description(base::json::member(base::json::member(userInfo, "aps"), "alert")));
    std::optional<std::string> text = KXContentViewController::messageTextFromPayload(userInfo);

    auto window = ui::Window::keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (!root) {
        base::log("push message: no window to show it in");
        return;
    }
    // The message goes over whatever is shown now. A message page already on top keeps the
    // new message waiting behind its own: closing one shows the next, in the order they came.
    std::shared_ptr<ui::ViewController> top = root;
    while (auto presented = top->presentedViewController())
        top = presented;
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(top)) {
        if (auto shown = std::dynamic_pointer_cast<KXContentViewController>(navigation->topViewController())) {
            shown->queuePushText(std::move(text));
            return;
        }
    }

    auto message = std::make_shared<KXContentViewController>();
    message->setPushText(std::move(text));
    top->presentViewController(ui::NavigationController::make(message), true, [] { base::log("cccc"); });
}

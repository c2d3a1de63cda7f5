/*
 * The process-wide application object keeps the status bar, badge, notification count and
 * scroll-view appearance in plain fields. Every status-bar setter ends in statusBarChanged, which
 * calls the single host observer and then each token-keyed observer. The desktop identity (display
 * name, window class, icon) is read from the main bundle, and URLs go through the shared
 * URLOpener, with a log line when nothing can open one. reset returns every field to its default
 * except the observers and the token counter.
 */
#include "ui/Application.h"

#include "base/Bundle.h"
#include "base/Log.h"
#include "base/URL.h"
#include "ui/Device.h"
#include "ui/URLOpener.h"

namespace ui {

Application& Application::shared()
{
    // A function-local static, so it is built on the first call and only one instance exists for
    // the process.
    static Application application;
    return application;
}

// A non-empty string of the property list, or nothing.
static std::string infoString(std::string_view key)
{
    auto value = base::Bundle::mainBundle().objectForInfoDictionaryKey(key);
    // A missing key or a non-string value gives an empty string, which displayName's loop skips.
    return value.is_string() ? value.get<std::string>() : std::string();
}

std::string Application::displayName() const
{
    // The first non-empty name wins. For example, with no display name key, setName("Shop") gives
    // "Shop" even when a bundle name exists.
    for (const auto& name : { infoString("CFBundleDisplayName"), m_name, infoString("CFBundleName") }) {
        if (!name.empty())
            return name;
    }
    return "siteshell";
}

std::string Application::windowClass() const
{
    std::string identifier = base::Bundle::mainBundle().bundleIdentifier();
    return identifier.empty() ? "siteshell" : identifier;
}

std::optional<std::filesystem::path> Application::iconPath() const
{
    return base::Bundle::mainBundle().pathForResource(iconResourceName);
}

void Application::setStatusBarHidden(bool hidden)
{
    m_statusBarHidden = hidden;
    // The observers run on every set, even when the value does not change.
    statusBarChanged();
}

void Application::setStatusBarStyle(StatusBarStyle style)
{
    m_statusBarStyle = style;
    statusBarChanged();
}

void Application::setStatusBarBackgroundColor(OptionalColor color)
{
    m_statusBarBackground = color;
    statusBarChanged();
}

double Application::statusBarFrameHeight() const
{
    return m_statusBarHidden ? 0 : Device::current().statusBarHeight();
}

void Application::setApplicationIconBadgeNumber(long badge)
{
    // There is no icon badge on this desktop; the number is kept and logged.
    m_badge = badge;
    base::log("application icon badge: " + std::to_string(badge));
}

void Application::cancelAllLocalNotifications()
{
    // Only the counter is kept, so cancelling just brings the scheduled count back to zero.
    m_localNotifications = 0;
}

void Application::setScrollViewAppearanceInsetAdjustment(ScrollViewContentInsetAdjustment value)
{
    m_scrollAppearance = value;
    // The flag tells an explicitly set Automatic apart from the default Automatic.
    m_scrollAppearanceSet = true;
}

// A link or an item whose address nothing here opens would otherwise do nothing at all: the
// log says which kind of address lacks a program.
static bool canOpenOrSay(const std::string& url)
{
    if (URLOpener::shared().canOpenURL(url))
        return true;
    const std::string scheme = base::URL::schemeOf(url);
    if (scheme.empty())
        base::log("openURL: \"" + url + "\" has no scheme; nothing opens it");
    else
        base::log("openURL: no program on this system opens " + scheme + ": addresses; \"" + url + "\" is not opened");
    return false;
}

void Application::openURL(const std::string& url, const base::Json& options, std::function<void(bool)> completion)
{
    // The answer is not used here; only the log matters. The opener still gets the URL, and the
    // completion reports the outcome.
    canOpenOrSay(url);
    URLOpener::shared().openURL(url, options, std::move(completion));
}

bool Application::openURL(const std::string& url)
{
    // The older form answers at once: whether something can open the URL, which is then handed over.
    if (!canOpenOrSay(url))
        return false;
    URLOpener::shared().openURL(url, base::Json::object(), {});
    return true;
}

bool Application::canOpenURL(const std::string& url)
{
    return URLOpener::shared().canOpenURL(url);
}

void Application::reset()
{
    // The observers and the token counter are copied before the assignment replaces every field,
    // then restored. The host and the windows keep being notified, and tokens given out earlier
    // are never issued again.
    auto observer = m_statusBarObserver;
    auto observers = m_statusBarObservers;
    auto next = m_nextObserverToken;
    *this = Application();
    m_statusBarObserver = observer;
    m_statusBarObservers = observers;
    m_nextObserverToken = next;
}

size_t Application::addStatusBarObserver(std::function<void()> observer)
{
    // Tokens start at 1 and only increase.
    size_t token = m_nextObserverToken++;
    m_statusBarObservers.emplace_back(token, std::move(observer));
    return token;
}

void Application::removeStatusBarObserver(size_t token)
{
    // An unknown token removes nothing.
    std::erase_if(m_statusBarObservers, [token](auto& entry) { return entry.first == token; });
}

void Application::statusBarChanged()
{
    if (m_statusBarObserver)
        m_statusBarObserver();
    // The list is copied so an observer that adds or removes observers during the call does not
    // disturb the loop. One removed mid-loop still runs this time.
    auto observers = m_statusBarObservers;
    for (auto& [token, observer] : observers)
        observer();
}

} // namespace ui

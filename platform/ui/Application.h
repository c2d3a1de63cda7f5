#pragma once

// The shared application: its delegate's window, the status bar (hidden, style, background
// colour), the icon badge, local notifications, and the scroll views' appearance default.
#include "base/Json.h"
#include "ui/Color.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ui {

class Window;

enum class StatusBarStyle { Default = 0,
    LightContent = 1 };
enum class ScrollViewContentInsetAdjustment { Automatic = 0,
    ScrollableAxes = 1,
    Never = 2,
    Always = 3 };

class Application {
public:
    static Application& shared();

    bool isStatusBarHidden() const { return m_statusBarHidden; }
    void setStatusBarHidden(bool);
    StatusBarStyle statusBarStyle() const { return m_statusBarStyle; }
    void setStatusBarStyle(StatusBarStyle);
    // The window's status-bar strip colour; none leaves the strip to the page below it.
    OptionalColor statusBarBackgroundColor() const { return m_statusBarBackground; }
    void setStatusBarBackgroundColor(OptionalColor);
    // The height the strip takes at the top of the window (0 when hidden).
    double statusBarFrameHeight() const;

    long applicationIconBadgeNumber() const { return m_badge; }
    void setApplicationIconBadgeNumber(long);
    void cancelAllLocalNotifications();
    size_t scheduledLocalNotificationCount() const { return m_localNotifications; }
    void scheduleLocalNotification() { ++m_localNotifications; }

    // How the desktop shows the app, as the phone's home screen does: the name under its icon
    // (the property list's display name, else the name the app gives itself, else the bundle's
    // name), the identifier its windows are known by (the bundle identifier, "siteshell" when
    // there is none) and the icon file (the bundle's app icon).
    std::string displayName() const;
    void setName(std::string name) { m_name = std::move(name); }
    std::string windowClass() const;
    std::optional<std::filesystem::path> iconPath() const;
    static constexpr const char* iconResourceName = "AppIcon60x60@3x.png";

    // The network-activity spinner of the status bar; the desktop's strip shows none, the
    // state is kept for those who ask.
    bool isNetworkActivityIndicatorVisible() const { return m_networkActivityIndicatorVisible; }
    void setNetworkActivityIndicatorVisible(bool value) { m_networkActivityIndicatorVisible = value; }

    // The delegate's window (the one `isIPhoneXSeries` reads), set by the application delegate.
    std::shared_ptr<Window> delegateWindow() const { return m_delegateWindow.lock(); }
    void setDelegateWindow(std::shared_ptr<Window> window) { m_delegateWindow = window; }

    // The scroll views' appearance proxy: what new scroll views take as their inset adjustment.
    ScrollViewContentInsetAdjustment scrollViewAppearanceInsetAdjustment() const { return m_scrollAppearance; }
    bool scrollViewAppearanceInsetAdjustmentWasSet() const { return m_scrollAppearanceSet; }
    void setScrollViewAppearanceInsetAdjustment(ScrollViewContentInsetAdjustment);

    // Opening a URL with the system, through the installed URL opener.
    void openURL(const std::string& url, const base::Json& options, std::function<void(bool)> completion);
    bool openURL(const std::string& url);
    bool canOpenURL(const std::string& url);

    // Called whenever the status bar changes, so the host repaints its strip.
    void setStatusBarObserver(std::function<void()> observer) { m_statusBarObserver = std::move(observer); }
    // More observers of the status bar (windows relay their layout); removeStatusBarObserver
    // takes the returned token.
    size_t addStatusBarObserver(std::function<void()> observer);
    void removeStatusBarObserver(size_t token);

    // Restores the launch state (tests).
    void reset();

private:
    void statusBarChanged();

    std::string m_name;
    bool m_statusBarHidden { false };
    bool m_networkActivityIndicatorVisible { false };
    StatusBarStyle m_statusBarStyle { StatusBarStyle::Default };
    OptionalColor m_statusBarBackground;
    long m_badge { 0 };
    size_t m_localNotifications { 0 };
    std::weak_ptr<Window> m_delegateWindow;
    ScrollViewContentInsetAdjustment m_scrollAppearance { ScrollViewContentInsetAdjustment::Automatic };
    bool m_scrollAppearanceSet { false };
    std::function<void()> m_statusBarObserver;
    std::vector<std::pair<size_t, std::function<void()>>> m_statusBarObservers;
    size_t m_nextObserverToken { 1 };
};

} // namespace ui

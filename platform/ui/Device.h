#pragma once

// The device profile the app runs as: idiom, system version, screen size, bottom safe-area
// inset and status-bar height. Set once at start from the command line; tests set their own.
#include "ui/Geometry.h"

#include <string>

namespace ui {

enum class UserInterfaceIdiom { Phone = 0,
    Pad = 1 };

struct DeviceProfile {
    UserInterfaceIdiom idiom { UserInterfaceIdiom::Phone };
    int systemMajor { 12 };
    int systemMinor { 0 };
    Size screenSize { 375, 667 };
    double bottomSafeAreaInset { 0 };
    double scale { 2 };

    // The status-bar strip: 44 points on the X-series phones (a phone on iOS 11 or later with
    // a bottom safe-area inset), 20 on every other device.
    double statusBarHeight() const { return idiom == UserInterfaceIdiom::Phone && systemMajor >= 11 && bottomSafeAreaInset > 0 ? 44 : 20; }

    // Parses "phone" or "pad", "12.1", "375x667".
    static bool parseIdiom(std::string_view, UserInterfaceIdiom&);
    static bool parseVersion(std::string_view, int& major, int& minor);
    static bool parseSize(std::string_view, Size&);
};

class Device {
public:
    static const DeviceProfile& current();
    static void setCurrent(const DeviceProfile&);

    static UserInterfaceIdiom userInterfaceIdiom() { return current().idiom; }
    // True when the system version is at least major.minor ("iOS 9 and later").
    static bool systemVersionAtLeast(int major, int minor = 0);

    // While at least one begin is not matched by an end, the window posts
    // orientationDidChangeNotification each time it turns between portrait and landscape.
    static void beginGeneratingDeviceOrientationNotifications();
    static void endGeneratingDeviceOrientationNotifications();
    static bool isGeneratingDeviceOrientationNotifications();
    // Begins not yet ended.
    static int orientationNotificationBegins();
    static void resetOrientationNotifications();
    static constexpr const char* orientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";
};

// The main screen: its bounds follow the profile's size, and turn when the window is resized
// into landscape.
class Screen {
public:
    static Rect mainBounds();
    static void setMainSize(Size);
};

} // namespace ui

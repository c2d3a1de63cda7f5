#pragma once

// The device profile the app runs as: idiom, system version, screen size, bottom safe-area
// inset and status-bar height. Set once at start from the command line; tests set their own.
#include "ui/Geometry.h"

#include <string>

namespace ui {

enum class UserInterfaceIdiom { Phone = 0, Pad = 1 };

struct DeviceProfile {
    UserInterfaceIdiom idiom { UserInterfaceIdiom::Phone };
    int systemMajor { 12 };
    int systemMinor { 0 };
    Size screenSize { 375, 667 };
    double bottomSafeAreaInset { 0 };
    double statusBarHeight { 20 };
    double scale { 2 };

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
};

// The main screen: its bounds follow the profile's size, and turn when the window is resized
// into landscape.
class Screen {
public:
    static Rect mainBounds();
    static void setMainSize(Size);
};

} // namespace ui

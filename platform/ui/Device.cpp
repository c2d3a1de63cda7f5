/*
 * Keeps the device profile, the main screen's size and a count of orientation begins in
 * function-local statics, and parses the command-line forms of idiom, version and size. The screen
 * size starts as the profile's and follows every setCurrent, while setMainSize changes only the
 * screen size.
 */
#include "ui/Device.h"

#include <charconv>

namespace ui {

static DeviceProfile& profile()
{
    static DeviceProfile current;
    return current;
}

static Size& screenSize()
{
    // Initialised from the profile only on first use.
    static Size size = profile().screenSize;
    return size;
}

const DeviceProfile& Device::current() { return profile(); }

void Device::setCurrent(const DeviceProfile& value)
{
    profile() = value;
    screenSize() = value.screenSize;
}

bool Device::systemVersionAtLeast(int major, int minor)
{
    auto& p = profile();
    // Compares major first, then minor: on 12.0, (11, 3) and (12, 0) hold and (12, 1) does not.
    return p.systemMajor > major || (p.systemMajor == major && p.systemMinor >= minor);
}

static int& orientationBegins()
{
    static int begins = 0;
    return begins;
}

void Device::beginGeneratingDeviceOrientationNotifications() { ++orientationBegins(); }

void Device::endGeneratingDeviceOrientationNotifications()
{
    // An end without a begin is ignored, so the count never drops below zero.
    if (orientationBegins() > 0)
        --orientationBegins();
}

bool Device::isGeneratingDeviceOrientationNotifications() { return orientationBegins() > 0; }

int Device::orientationNotificationBegins() { return orientationBegins(); }

void Device::resetOrientationNotifications() { orientationBegins() = 0; }

bool DeviceProfile::parseIdiom(std::string_view text, UserInterfaceIdiom& idiom)
{
    if (text == "phone")
        idiom = UserInterfaceIdiom::Phone;
    else if (text == "pad")
        idiom = UserInterfaceIdiom::Pad;
    else
        return false;
    return true;
}

static bool parseNumber(std::string_view text, int& out)
{
    if (text.empty())
        return false;
    // The whole text must be digits: from_chars stops at anything else, the end check rejects
    // trailing characters and out >= 0 rejects a minus sign.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && out >= 0;
}

bool DeviceProfile::parseVersion(std::string_view text, int& major, int& minor)
{
    // "12" reads as 12.0, while "12." and "12.1.3" fail because the minor part is empty or not all
    // digits; major and minor change only on success.
    auto dot = text.find('.');
    int ma = 0, mi = 0;
    if (!parseNumber(text.substr(0, dot), ma))
        return false;
    if (dot != std::string_view::npos && !parseNumber(text.substr(dot + 1), mi))
        return false;
    major = ma;
    minor = mi;
    return true;
}

bool DeviceProfile::parseSize(std::string_view text, Size& size)
{
    auto x = text.find('x');
    int w = 0, h = 0;
    // A lowercase x must be present and both sides positive, so "375x0" and "375X667" fail.
    if (x == std::string_view::npos || !parseNumber(text.substr(0, x), w) || !parseNumber(text.substr(x + 1), h) || w == 0 || h == 0)
        return false;
    size = { static_cast<double>(w), static_cast<double>(h) };
    return true;
}

Rect Screen::mainBounds() { return { 0, 0, screenSize().width, screenSize().height }; }

void Screen::setMainSize(Size size) { screenSize() = size; }

} // namespace ui

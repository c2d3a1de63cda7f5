/*
 * Formats a size as "{width, height}", each number printed with printf's %g, so a width of 375
 * becomes "375".
 */
#include "ui/Geometry.h"

#include <cstdio>

namespace ui {

static std::string number(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string stringFromSize(Size size)
{
    return "{" + number(size.width) + ", " + number(size.height) + "}";
}

} // namespace ui

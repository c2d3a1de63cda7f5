#pragma once

// Drives this test process's own window with xdotool, as a user would, while the main loop
// keeps turning (so timers such as a long press's fire while a button is held).
//
//     ASSERT_TRUE(testsupport::driveOwnWindow(testsupport::pointerAt(point) + "click 1"));
#include "ui/Geometry.h"

#include <gtest/gtest.h>
#include <string>

namespace testsupport {

// The xdotool step that moves the pointer to a point of the window ("%1" is the window found).
std::string pointerAt(ui::Point inWindow);

// Runs "xdotool search --sync --onlyvisible --pid <this process> '' <steps>"; fails when it
// does not end within the time-out or ends with another status than 0.
testing::AssertionResult driveOwnWindow(const std::string& steps, double timeoutSeconds = 30);

} // namespace testsupport

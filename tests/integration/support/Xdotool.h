#pragma once

// Drives a window with xdotool, as a user would: this test process's own while the main loop
// keeps turning (so timers such as a long press's fire while a button is held), or the window
// of a program the test started.
//
//     ASSERT_TRUE(testsupport::driveOwnWindow(testsupport::pointerAt(point) + "click 1"));
#include "ui/Geometry.h"

#include <gtest/gtest.h>
#include <string>

namespace testsupport {

// The xdotool step that moves the pointer to a point of the window ("%1" is the window found).
std::string pointerAt(ui::Point inWindow);

// Runs "xdotool search --sync --onlyvisible --all --pid <this process> '' <steps>"; fails when it
// does not end within the time-out or ends with another status than 0.
testing::AssertionResult driveOwnWindow(const std::string& steps, double timeoutSeconds = 30);

// Runs the same search for the window of the process `pid` and waits for it to end; fails when
// it ends with another status than 0.
testing::AssertionResult driveWindowOf(int pid, const std::string& steps);

} // namespace testsupport

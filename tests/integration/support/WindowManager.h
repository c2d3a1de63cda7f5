#pragma once

// A window manager on the test's display for as long as the object lives, as a desktop has one:
// it gives a newly shown window the keyboard focus and activates windows on request. Tests of
// keyboard input start one, so keys reach the app the way they do on a desktop. A display that
// already has a window manager keeps it; none is started then.
#include "RunningProgram.h"

#include <filesystem>
#include <memory>

namespace testsupport {

class WindowManager {
public:
    // Starts one (its messages go to the file) and waits until it manages the display.
    explicit WindowManager(const std::filesystem::path& log);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // True once a window manager manages the display (ours or one that was already there).
    bool isRunning() const { return m_running; }

    // Whether some window manager manages the display now.
    static bool displayIsManaged();

private:
    std::unique_ptr<RunningProgram> m_program;
    bool m_running { false };
};

} // namespace testsupport

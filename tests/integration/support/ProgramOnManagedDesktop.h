#pragma once

// The real program on a bus of the test's own and on a display that a window manager manages, as
// a user's desktop is: its window takes the focus, keys and sizes the way the user's would. The
// app goes before the manager of its window.
#include "Files.h"
#include "ProgramOnBus.h"
#include "RunningProgram.h"
#include "Screenshot.h"
#include "WindowGrab.h"
#include "WindowManager.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace testsupport {

class ProgramOnManagedDesktop : public ProgramOnBus {
protected:
    void SetUp() override
    {
        ProgramOnBus::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_windowManager.emplace(m_root / "window-manager.txt");
        ASSERT_TRUE(m_windowManager->isRunning()) << readFile(m_root / "window-manager.txt");
    }

    void TearDown() override
    {
        m_app.reset();
        m_windowManager.reset();
    }

    // Whether the app's window shows what `seen` looks for within `seconds`.
    bool waitFor(const std::function<bool(const Screenshot&)>& seen, double seconds = 20)
    {
        return waitForPictureOfProcess(m_app->pid(), (m_root / "shot.png").string(), seen, seconds);
    }

    std::optional<WindowManager> m_windowManager;
    std::optional<RunningProgram> m_app;
};

} // namespace testsupport

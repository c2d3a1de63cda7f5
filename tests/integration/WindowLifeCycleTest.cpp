// The real window's iconified state and focus drive the application's life cycle: iconifying
// the window sends the app to the background and giving it the focus back makes it active, and
// the application delegate resets the badge on each (it logs every badge change).
#include "support/Files.h"
#include "support/ProgramFixture.h"
#include "support/RunningProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class DesktopLifeCycle : public testsupport::ProgramFixture { };

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

bool waitForCount(const testsupport::RunningProgram& app, const std::string& what, size_t expected)
{
    for (int i = 0; i < 100; ++i) {
        if (count(app.log(), what) >= expected)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace

TEST_F(DesktopLifeCycle, IconifyAndFocusResetTheBadge)
{
    testsupport::writeFile(m_root / "bundle/config.json", R"({ "name": "LifeCycle", "url": "http://127.0.0.1:9/" })");
    testsupport::RunningProgram app({ SITESHELL_BINARY, "--bundle", (m_root / "bundle").string() },
        { { "XDG_CONFIG_HOME", (m_root / "config").string() }, { "XDG_CACHE_HOME", (m_root / "cache").string() } }, m_root / "app.txt");
    const std::string reset = "application icon badge: 0";
    // The launch's first activation.
    ASSERT_TRUE(app.waitForLog(reset)) << app.log();
    std::string window;
    if (FILE* search = ::popen(("xdotool search --sync --all --onlyvisible --pid " + std::to_string(app.pid()) + " --class com.example.siteshell.demo | head -1").c_str(), "r")) {
        char line[64] = {};
        if (std::fgets(line, sizeof line, search))
            window = std::to_string(std::strtoul(line, nullptr, 10));
        ::pclose(search);
    }
    ASSERT_FALSE(window.empty() || window == "0");
    auto xdotool = [&](const std::string& command) {
        std::string line = "xdotool " + command + " " + window;
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
    };
    // Without a window manager the focus follows the pointer once no window holds it: keep the
    // pointer off the window and give the window the focus, so that only the steps below move
    // it. Where that took the focus away first, the app is active again now; count from here.
    ASSERT_EQ(std::system("xdotool mousemove 1270 1010"), 0);
    xdotool("windowfocus --sync");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const size_t active = count(app.log(), reset);

    // Without a window manager, a window unmapped from outside reads as iconified.
    xdotool("windowunmap --sync");
    EXPECT_TRUE(waitForCount(app, reset, active + 1)) << "background: " << app.log();
    // Shown again without the focus: back in the foreground, not yet active.
    xdotool("windowmap --sync");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(count(app.log(), reset), active + 1) << app.log();
    xdotool("windowfocus --sync");
    EXPECT_TRUE(waitForCount(app, reset, active + 2)) << "active again: " << app.log();
}

#include "Xdotool.h"

#include "GtkTestLoop.h"

#include <atomic>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {

    std::string searchAndDrive(int pid, const std::string& steps)
    {
        // The empty pattern only ends the search's arguments; --all keeps the process id a
        // condition, for without it any window whose name matches the pattern (every one) is
        // found too, a window manager's own frames among them.
        return "xdotool search --sync --onlyvisible --all --pid " + std::to_string(pid) + " '' " + steps;
    }

} // namespace

std::string pointerAt(ui::Point p)
{
    return "mousemove --window %1 " + std::to_string(static_cast<int>(p.x)) + " " + std::to_string(static_cast<int>(p.y)) + " ";
}

testing::AssertionResult driveOwnWindow(const std::string& steps, double timeoutSeconds)
{
    std::string command = searchAndDrive(::getpid(), steps);
    std::atomic<bool> finished { false };
    int status = -1;
    std::thread runner([&] {
        status = std::system(command.c_str());
        finished = true;
    });
    bool ended = runUntil([&] { return finished.load(); }, timeoutSeconds);
    runner.join();
    if (!ended)
        return testing::AssertionFailure() << "did not end in time: " << command;
    if (status != 0)
        return testing::AssertionFailure() << "status " << status << ": " << command;
    return testing::AssertionSuccess();
}

testing::AssertionResult driveWindowOf(int pid, const std::string& steps)
{
    std::string command = searchAndDrive(pid, steps);
    if (int status = std::system(command.c_str()); status != 0)
        return testing::AssertionFailure() << "status " << status << ": " << command;
    return testing::AssertionSuccess();
}

} // namespace testsupport

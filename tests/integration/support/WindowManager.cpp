#include "WindowManager.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace testsupport {

namespace {

    std::string output(const std::string& command)
    {
        std::FILE* out = ::popen(command.c_str(), "r");
        if (!out)
            return {};
        std::string text;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, out))
            text += buffer;
        ::pclose(out);
        return text;
    }

    // The window named by "NAME(WINDOW): window id # 0x..." in xprop's answer, or "".
    std::string namedWindow(const std::string& answer)
    {
        const auto mark = answer.find("window id # ");
        if (mark == std::string::npos)
            return {};
        const auto start = mark + 12;
        return answer.substr(start, answer.find_first_not_of("0123456789abcdefx", start) - start);
    }

} // namespace

bool WindowManager::displayIsManaged()
{
    // A window manager names its check window on the root window, and the check window names
    // itself (EWMH). A manager that has gone leaves the root's property behind, naming a window
    // that no longer exists.
    const std::string check = namedWindow(output("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null"));
    return !check.empty() && namedWindow(output("xprop -id " + check + " _NET_SUPPORTING_WM_CHECK 2>/dev/null")) == check;
}

WindowManager::WindowManager(const std::filesystem::path& log)
{
    if (displayIsManaged()) {
        m_running = true;
        return;
    }
    m_program = std::make_unique<RunningProgram>(std::vector<std::string> { "/usr/bin/openbox", "--sm-disable" }, RunningProgram::Environment {}, log);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(m_running = displayIsManaged()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

WindowManager::~WindowManager()
{
    if (!m_program)
        return;
    m_program->stop();
    // The next test meets a display without one, as it would have without this test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (displayIsManaged() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

} // namespace testsupport

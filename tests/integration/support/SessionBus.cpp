/*
 * Starts a dbus-daemon that forks into the background, reads its address and pid from the two
 * lines it prints, and sends it SIGTERM on destruction.
 */
#include "SessionBus.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace testsupport {

PrivateSessionBus::PrivateSessionBus()
{
    // Both --print options write to fd 1, the address first and then the pid.
    std::FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
    if (!out)
        return;
    char line[512];
    std::string address;
    std::string pid;
    if (std::fgets(line, sizeof line, out))
        address = line;
    if (std::fgets(line, sizeof line, out))
        pid = line;
    ::pclose(out);
    // Only the address is trimmed; stoi stops at the pid's trailing newline.
    while (!address.empty() && (address.back() == '\n' || address.back() == '\r'))
        address.pop_back();
    // When either line is missing, valid() stays false and m_pid stays 0, so the destructor sends
    // nothing.
    if (address.empty() || pid.empty())
        return;
    m_address = address;
    m_pid = std::stoi(pid);
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (m_pid > 0)
        ::kill(m_pid, SIGTERM);
}

} // namespace testsupport

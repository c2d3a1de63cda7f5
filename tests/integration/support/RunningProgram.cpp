/*
 * Starts programs as forked children with extra environment variables and standard error
 * redirected to a log file, then watches them by polling. The RunningProgram constructor and
 * runProgram both use spawn. waitForLog re-reads the whole log every 50 ms. stop and waitForExit
 * both reap the child, so it does not stay a zombie.
 */
#include "RunningProgram.h"

#include "Files.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {

    int spawn(const std::vector<std::string>& arguments, const RunningProgram::Environment& environment, const std::filesystem::path& errorLog)
    {
        pid_t pid = ::fork();
        // The parent returns here. A failed fork gives -1, which stop() treats as nothing to end.
        if (pid != 0)
            return pid;
        // The third argument 1 overwrites any inherited value; only the child's environment
        // changes.
        for (auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        std::FILE* err = std::freopen(errorLog.c_str(), "w", stderr);
        (void)err;
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }

} // namespace

RunningProgram::RunningProgram(const std::vector<std::string>& arguments, const Environment& environment, std::filesystem::path errorLog)
    : m_errorLog(std::move(errorLog))
{
    m_pid = spawn(arguments, environment, m_errorLog);
}

bool RunningProgram::waitForLog(const std::string& text, double timeoutSeconds) const
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        // The log is checked before the exit check, and again after it, because the program may
        // write the text just before it ends.
        if (log().find(text) != std::string::npos)
            return true;
        if (m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            // Once the child is reaped, -1 keeps stop() from signalling or waiting for that pid
            // again.
            m_pid = -1;
            return log().find(text) != std::string::npos;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string RunningProgram::log() const
{
    return readFile(m_errorLog);
}

void RunningProgram::stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
    // Setting -1 makes a later stop(), such as the destructor's call after an explicit one, do
    // nothing.
    m_pid = -1;
}

int runProgram(const std::vector<std::string>& arguments, const RunningProgram::Environment& environment, const std::filesystem::path& errorLog, double timeoutSeconds)
{
    return waitForExit(spawn(arguments, environment, errorLog), timeoutSeconds, std::chrono::milliseconds(20));
}

int waitForExit(int pid, double timeoutSeconds, std::chrono::milliseconds poll)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child is still running.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        // Example: a 2 s time-out with a 50 ms poll checks about 40 times, then sends SIGKILL and
        // reaps the child with a blocking wait.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(poll);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace testsupport

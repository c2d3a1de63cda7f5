#pragma once

// The real program running in the background for a test: started with its arguments and extra
// environment, its standard error kept in a file, ended (and waited for) by stop() or the
// destructor.
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class RunningProgram {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    RunningProgram(const std::vector<std::string>& arguments, const Environment&, std::filesystem::path errorLog);
    ~RunningProgram() { stop(); }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    int pid() const { return m_pid; }
    // Waits until standard error holds the text; false when the time-out passes or the program ends first.
    bool waitForLog(const std::string& text, double timeoutSeconds = 30) const;
    std::string log() const;
    void stop();

private:
    mutable int m_pid { -1 };
    std::filesystem::path m_errorLog;
};

// Runs the program to its end; its exit status, or -1 when it had to be killed after the time-out.
int runProgram(const std::vector<std::string>& arguments, const RunningProgram::Environment&, const std::filesystem::path& errorLog, double timeoutSeconds = 30);

// Waits for the started process to end, looking every `poll`; its exit status, or -1 when it did
// not exit normally or had to be killed after the time-out.
int waitForExit(int pid, double timeoutSeconds, std::chrono::milliseconds poll);

} // namespace testsupport

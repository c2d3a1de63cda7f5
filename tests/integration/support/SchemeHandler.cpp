/*
 * Builds a temporary XDG data and config home in which a shell script is the default handler for
 * one URL scheme, and runs this test binary again inside it. The constructor writes the script,
 * its desktop entry and the MIME-apps lists. runChild passes their locations to a child through
 * the environment and waits for it. The destructor deletes the whole folder and ignores errors.
 */
#include "SchemeHandler.h"

#include "Files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace testsupport {

// The process id in the name keeps parallel test processes apart, e.g. scheme "mailto" in process
// 4242 uses siteshell-mailto-handler-4242.
SchemeHandler::SchemeHandler(const std::string& scheme)
    : m_root(fs::temp_directory_path() / ("siteshell-" + scheme + "-handler-" + std::to_string(::getpid())))
    , m_received(m_root / "received.txt")
    , m_environment(m_root / "environment.txt")
{
    fs::remove_all(m_root);
    fs::path handler = m_root / "handler.sh";
    // The script overwrites environment.txt on each start and appends its first argument, one per
    // line, to received.txt; both paths are single-quoted for the shell.
    writeFile(handler, "#!/bin/sh\nenv > '" + m_environment.string() + "'\nprintf '%s\\n' \"$1\" >> '" + m_received.string() + "'\n");
    // Gives the owner read, write and execute, and no one else any access.
    fs::permissions(handler, fs::perms::owner_all);
    std::string desktopFile = "siteshell-" + scheme + "-handler.desktop";
    writeFile(m_root / "data/applications" / desktopFile,
        "[Desktop Entry]\nType=Application\nName=siteshell " + scheme + " handler\nNoDisplay=true\nExec=" + handler.string()
            + " %u\nMimeType=x-scheme-handler/" + scheme + ";\n");
    std::string defaults = "[Default Applications]\nx-scheme-handler/" + scheme + "=" + desktopFile + "\n";
    writeFile(m_root / "data/applications/mimeapps.list", defaults);
    // The same defaults are written to both homes, so a lookup in either list finds the script.
    writeFile(m_root / "config/mimeapps.list", defaults);
}

SchemeHandler::~SchemeHandler()
{
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

std::optional<int> SchemeHandler::runChild(const std::string& gtestFilter, const std::string& marker) const
{
    // The child's environment and arguments are made before the fork: between fork and exec
    // only exec runs.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        // rfind(prefix, 0) is 0 only when the entry starts with the prefix, so this keeps every
        // entry except the two XDG homes and anything starting with the marker text; fresh values
        // are added below.
        if (text.rfind("XDG_DATA_HOME=", 0) && text.rfind("XDG_CONFIG_HOME=", 0) && text.rfind(marker, 0))
            environment.push_back(text);
    }
    environment.push_back("XDG_DATA_HOME=" + (m_root / "data").string());
    environment.push_back("XDG_CONFIG_HOME=" + (m_root / "config").string());
    environment.push_back(marker + "=" + m_received.string());
    std::vector<char*> envp;
    // These pointers point into `environment`, which lives until this function returns, past the
    // exec.
    for (auto& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    // /proc/self/exe gives the path of this running test binary.
    std::string self = fs::read_symlink("/proc/self/exe");
    std::string filter = "--gtest_filter=" + gtestFilter;

    pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return std::nullopt;
    }
    // Without --gtest_also_run_disabled_tests, a DISABLED_ test named by the filter would be
    // skipped in the child.
    if (child == 0) {
        ::execle(self.c_str(), "integration_tests", "--gtest_also_run_disabled_tests", filter.c_str(),
            static_cast<char*>(nullptr), envp.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "waitpid failed";
        return std::nullopt;
    }
    // This is the raw wait status; callers decode it with WIFEXITED and WEXITSTATUS.
    return status;
}

} // namespace testsupport

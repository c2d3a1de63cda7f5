/*
 * Prepares a program root and runs the program or a tool as a forked child, reporting its exit
 * status. runProgramWithScreenshot gives the child XDG homes under the root plus the bundle and
 * screenshot options, then polls it through waitForExit. runCommand sends the child's standard
 * output and error to files in a scratch folder, blocks until the child ends, then reads both
 * files back.
 */
#include "ProgramRun.h"

#include "Files.h"
#include "RunningProgram.h"
#include "common/ScratchFolder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

void prepareProgramRoot(const fs::path& root)
{
    // Removing first means nothing an earlier case left under root survives; create_directories
    // then makes root itself as well.
    fs::remove_all(root);
    fs::create_directories(root / "bundle");
    fs::create_directories(root / "config");
    fs::copy_file(fs::path(SITESHELL_SOURCE_DIR) / "resources" / "Info.plist", root / "bundle" / "Info.plist");
}

int runProgramWithScreenshot(const fs::path& root, double timeoutSeconds, const fs::path& errors, const std::vector<std::string>& extraArguments)
{
    return runProgramWithScreenshot(SITESHELL_BINARY, root, timeoutSeconds, errors, extraArguments);
}

int runProgramWithScreenshot(const std::string& program, const fs::path& root, double timeoutSeconds, const fs::path& errors, const std::vector<std::string>& extraArguments)
{
    pid_t pid = ::fork();
    if (pid == 0) {
        // In the child, exit status 120 marks a failed redirect and 121 a failed exec.
        if (!errors.empty() && !std::freopen(errors.c_str(), "w", stderr))
            ::_exit(120);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        std::string bundle = (root / "bundle").string();
        std::string shot = (root / "shot.png").string();
        // `bundle` and `shot` must stay alive until execv, because `arguments` holds pointers into
        // them.
        std::vector<const char*> arguments { program.c_str(), "--bundle", bundle.c_str(), "--screenshot", shot.c_str() };
        for (auto& argument : extraArguments)
            arguments.push_back(argument.c_str());
        // execv reads arguments up to this null pointer.
        arguments.push_back(nullptr);
        ::execv(program.c_str(), const_cast<char* const*>(arguments.data()));
        ::_exit(121);
    }
    // Checks every 50 ms; a child still running at the time-out is killed and gives -1.
    return waitForExit(pid, timeoutSeconds, std::chrono::milliseconds(50));
}

CommandRun runCommand(const std::string& program, const std::vector<std::string>& arguments, bool withoutDisplay)
{
    // The counter gives each call a folder of its own, e.g. the second call uses "command-2".
    static int runs = 0;
    const ScratchFolder dir("command-" + std::to_string(++runs));
    pid_t pid = ::fork();
    if (pid == 0) {
        if (!std::freopen((dir / "out").c_str(), "w", stdout) || !std::freopen((dir / "err").c_str(), "w", stderr))
            ::_exit(120);
        // With both variables unset, the child has no X11 or Wayland display to open.
        if (withoutDisplay) {
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
        }
        std::vector<char*> argv { const_cast<char*>(program.c_str()) };
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(121);
    }
    CommandRun run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal reports -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read only after waitpid, so the files hold everything the child wrote.
    run.out = readFile(dir / "out");
    run.err = readFile(dir / "err");
    return run;
}

} // namespace testsupport

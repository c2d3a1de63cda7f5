#pragma once

// Runs of the real program and of the tools. One run of the real program in a scratch folder: the bundle it opens is root/bundle, its
// XDG config, data and cache homes are root/config, root/data and root/cache (so the cookies
// and site data one case's run keeps never reach another case) and its screenshot goes to
// root/shot.png.
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Makes root afresh with an empty config home and a bundle holding the resources' Info.plist.
void prepareProgramRoot(const std::filesystem::path& root);

// Runs the program on the root's bundle until it exits after its first load and screenshot;
// its exit status, or -1 when it did not exit normally or was killed after timeoutSeconds.
// With `errors`, the program's standard error goes to that file instead of the test's.
// `extraArguments` follow the bundle and screenshot options (a device profile, for example).
int runProgramWithScreenshot(const std::filesystem::path& root, double timeoutSeconds, const std::filesystem::path& errors = {},
    const std::vector<std::string>& extraArguments = {});
// The same with another program that starts the app's way (kit-page).
int runProgramWithScreenshot(const std::string& program, const std::filesystem::path& root, double timeoutSeconds,
    const std::filesystem::path& errors, const std::vector<std::string>& extraArguments);

// One run of a program (the app or a tool) to its end: its exit status (-1 when it did not exit
// normally) and what it wrote. Without a display, a run that got past its command line stops at
// once instead of opening a window.
struct CommandRun {
    int status { -1 };
    std::string out;
    std::string err;
};
CommandRun runCommand(const std::string& program, const std::vector<std::string>& arguments, bool withoutDisplay = false);

} // namespace testsupport

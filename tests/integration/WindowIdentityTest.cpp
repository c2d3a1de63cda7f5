// The window shows the app as the phone's home screen does: titled with the property list's
// display name (else the configured name), classed by the bundle identifier and carrying the
// bundle's app icon, read back from the X server with xprop.
#include "support/ProgramFixture.h"

#include "support/Files.h"
#include "support/RunningProgram.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace {

// One parameterised case: the Info.plist dict entries to write, whether the bundle gets the app
// icon, and the title and class the window must then carry; `name` labels the case in test names
// and failure output.
struct IdentityCase {
    const char* name;
    const char* infoEntries; // inside the property list's dict
    bool icon;
    const char* title;
    const char* windowClass;
};

// Found by googletest through argument-dependent lookup, so a failing case is printed by its name
// instead of as raw bytes.
void PrintTo(const IdentityCase& c, std::ostream* out) { *out << c.name; }

// Runs the command through the shell and returns all it wrote to standard output; the exit status
// is ignored, and the result is empty when the pipe cannot be opened.
std::string run(const std::string& command)
{
    std::string output;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        // Reads until `fread` returns 0, at end of output or on error.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

class WindowIdentity : public testsupport::ProgramFixture, public testing::WithParamInterface<IdentityCase> { };

TEST_P(WindowIdentity, TitleClassAndIconAreTheApps)
{
    const auto& c = GetParam();
    testsupport::writeFile(m_root / "bundle/Info.plist",
        std::string(R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)") + c.infoEntries + "</dict></plist>");
    // The configured name is the title whenever the property list has no display name; the plist's
    // CFBundleName never is.
    testsupport::writeFile(m_root / "bundle/config.json", R"({ "name": "Field Notes", "url": "http://127.0.0.1:9/" })");
    if (c.icon)
        fs::copy_file(fs::path(SITESHELL_SOURCE_DIR) / "resources" / "AppIcon60x60@3x.png", m_root / "bundle" / "AppIcon60x60@3x.png");
    testsupport::RunningProgram app(arguments(), { { "XDG_CONFIG_HOME", (m_root / "config").string() }, { "XDG_CACHE_HOME", (m_root / "cache").string() } },
        m_root / "app.txt");
    // This log line marks the launch's first activation, so the window is up by then.
    ASSERT_TRUE(app.waitForLog("application icon badge: 0")) << app.log();
    // The program's top-level window: of its shown windows, the one with a class.
    std::string window, id;
    // `--sync` makes xdotool wait until a shown window of the pid exists; the list is then read
    // again.
    ASSERT_FALSE(run("xdotool search --sync --all --onlyvisible --pid " + std::to_string(app.pid()) + " ''").empty());
    std::istringstream windows(run("xdotool search --all --onlyvisible --pid " + std::to_string(app.pid()) + " ''"));
    // Stops at the first window for which xprop prints a WM_CLASS value (" = "). `window` keeps
    // the newline so it equals xdotool's one-line output in the last check.
    for (std::string line; std::getline(windows, line) && id.empty();) {
        if (run("xprop -id " + line + " WM_CLASS").find(" = ") != std::string::npos) {
            window = line + "\n";
            id = line;
        }
    }
    ASSERT_FALSE(id.empty()) << "no top-level window";

    // The UTF-8 locale lets xprop print a title such as 野外笔记 in its own characters.
    EXPECT_EQ(run("LC_ALL=C.UTF-8 xprop -id " + id + " -notype _NET_WM_NAME"), std::string("_NET_WM_NAME = \"") + c.title + "\"\n");
    // Both the instance and the class part of WM_CLASS must be the expected class.
    EXPECT_EQ(run("LC_ALL=C.UTF-8 xprop -id " + id + " -notype WM_CLASS"), std::string("WM_CLASS = \"") + c.windowClass + "\", \"" + c.windowClass + "\"\n");
    // Only the start of the icon's long pixel list is kept; the check needs only its first words.
    const std::string icon = run("LC_ALL=C.UTF-8 xprop -id " + id + " -notype _NET_WM_ICON | head -c 200");
    if (c.icon)
        EXPECT_EQ(icon.rfind("_NET_WM_ICON = ", 0), 0u) << icon;
    else
        EXPECT_NE(icon.find("not found"), std::string::npos) << icon;
    // Found by its class, as scripts find it.
    EXPECT_EQ(run("xdotool search --all --onlyvisible --pid " + std::to_string(app.pid()) + " --class '^" + c.windowClass + "$' | head -1"), window);
}

// Three bundles: a display name wins over the configured and bundle names; without one the
// configured "Field Notes" is the title; without an identifier the class is "siteshell", and no
// icon is set when none is copied.
INSTANTIATE_TEST_SUITE_P(Bundles, WindowIdentity,
    testing::Values(IdentityCase { "DisplayName", "<key>CFBundleIdentifier</key><string>com.example.fieldnotes</string><key>CFBundleDisplayName</key><string>野外笔记</string><key>CFBundleName</key><string>Notes</string>", true, "野外笔记", "com.example.fieldnotes" },
        IdentityCase { "ConfiguredName", "<key>CFBundleIdentifier</key><string>com.example.fieldnotes</string><key>CFBundleName</key><string>Notes</string>", true, "Field Notes", "com.example.fieldnotes" },
        IdentityCase { "NoIdentifierNoIcon", "<key>CFBundleName</key><string>Notes</string>", false, "Field Notes", "siteshell" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

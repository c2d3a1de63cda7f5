// Opening URLs with the desktop through GIO. A handler for a made-up scheme is set up in a
// temporary XDG data home (a .desktop file whose command appends its URL to a file, and the
// MIME-apps list that makes it the scheme's default). GIO reads the XDG folders once per
// process, so the checks run in a child process started with those folders in its environment.
#include "gtk/GioURLOpener.h"
#include "support/Files.h"
#include "support/GtkTestLoop.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;
using testsupport::writeFile;

constexpr const char* handledScheme = "x-siteshell-test";
constexpr const char* handledURL = "x-siteshell-test://share/answer?errCode=0&x=a%20b";
constexpr const char* childMarker = "SITESHELL_OPENURL_CHILD";

// Runs in the child, with XDG_DATA_HOME and XDG_CONFIG_HOME pointing at the prepared folders
// (disabled in the suite's own list, so it runs only when the parent asks for it).
TEST(OpenURLGioChild, DISABLED_OpensHandledSchemesOnly)
{
    const char* received = std::getenv(childMarker);
    if (!received)
        GTEST_SKIP() << "runs only in the child process that OpenURLGio starts";
    auto& loop = testsupport::mainLoop();
    gtkbackend::GioURLOpener opener;

    struct { const char* url; bool canOpen; } cases[] = {
        { handledURL, true },
        { "X-SITESHELL-TEST:other", true },
        { "x-siteshell-unhandled://x", false },
        { "no scheme at all", false },
    };
    for (auto& c : cases)
        EXPECT_EQ(opener.canOpenURL(c.url), c.canOpen) << c.url;

    std::optional<bool> opened;
    opener.openURL(handledURL, base::Json::object(), [&](bool success) { opened = success; });
    ASSERT_TRUE(loop.runUntil([&] { return opened.has_value(); }, 20));
    EXPECT_TRUE(*opened);

    std::optional<bool> refused;
    opener.openURL("x-siteshell-unhandled://x", base::Json::object(), [&](bool success) { refused = success; });
    ASSERT_TRUE(loop.runUntil([&] { return refused.has_value(); }, 20));
    EXPECT_FALSE(*refused);

    // The handler runs on its own; wait for its line.
    EXPECT_TRUE(loop.runUntil([&] { return readFile(received).find('\n') != std::string::npos; }, 20));
}

TEST(OpenURLGio, HandlerReceivesTheURL)
{
    fs::path root = fs::temp_directory_path() / ("siteshell-openurl-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::path received = root / "received.txt";
    fs::path handler = root / "handler.sh";
    writeFile(handler, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + received.string() + "'\n");
    fs::permissions(handler, fs::perms::owner_all);
    writeFile(root / "data/applications/siteshell-test-handler.desktop",
        std::string("[Desktop Entry]\nType=Application\nName=siteshell test handler\nNoDisplay=true\n")
            + "Exec=" + handler.string() + " %u\nMimeType=x-scheme-handler/" + handledScheme + ";\n");
    std::string defaults = std::string("[Default Applications]\nx-scheme-handler/") + handledScheme + "=siteshell-test-handler.desktop\n";
    writeFile(root / "data/applications/mimeapps.list", defaults);
    writeFile(root / "config/mimeapps.list", defaults);

    // The child's environment is made before the fork: between fork and exec only exec runs.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        if (text.rfind("XDG_DATA_HOME=", 0) && text.rfind("XDG_CONFIG_HOME=", 0) && text.rfind(childMarker, 0))
            environment.push_back(text);
    }
    environment.push_back("XDG_DATA_HOME=" + (root / "data").string());
    environment.push_back("XDG_CONFIG_HOME=" + (root / "config").string());
    environment.push_back(std::string(childMarker) + "=" + received.string());
    std::vector<char*> envp;
    for (auto& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string self = fs::read_symlink("/proc/self/exe");

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execle(self.c_str(), "integration_tests", "--gtest_also_run_disabled_tests", "--gtest_filter=OpenURLGioChild.*",
            static_cast<char*>(nullptr), envp.data());
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(readFile(received), std::string(handledURL) + "\n");
    fs::remove_all(root);
}

} // namespace

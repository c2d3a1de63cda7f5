// Opening URLs with the desktop through GIO. A handler for a made-up scheme is set up in a
// temporary XDG data home; GIO reads the XDG folders once per process, so the checks run in a
// child process started with those folders in its environment.
#include "gtk/GioURLOpener.h"
#include "support/Files.h"
#include "support/GtkTestLoop.h"
#include "support/SchemeHandler.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sys/wait.h>

namespace {

using testsupport::readFile;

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

    struct {
        const char* url;
        bool canOpen;
    } cases[] = {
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
    testsupport::SchemeHandler handler(handledScheme);
    auto status = handler.runChild("OpenURLGioChild.*", childMarker);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "child status " << *status;
    EXPECT_EQ(readFile(handler.received()), std::string(handledURL) + "\n");
}

} // namespace

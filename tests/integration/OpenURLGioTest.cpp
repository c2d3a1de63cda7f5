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
    testsupport::mainLoop();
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
    ASSERT_TRUE(testsupport::runUntil([&] { return opened.has_value(); }, 20));
    EXPECT_TRUE(*opened);

    std::optional<bool> refused;
    opener.openURL("x-siteshell-unhandled://x", base::Json::object(), [&](bool success) { refused = success; });
    ASSERT_TRUE(testsupport::runUntil([&] { return refused.has_value(); }, 20));
    EXPECT_FALSE(*refused);

    // The handler runs on its own; wait for its line.
    EXPECT_TRUE(testsupport::runUntil([&] { return readFile(received).find('\n') != std::string::npos; }, 20));
}

// Runs in the child with the whole desktop backend installed, as the app runs.
TEST(OpenURLGioChild, DISABLED_OpensWithTheAppsEnvironment)
{
    const char* received = std::getenv(childMarker);
    if (!received)
        GTEST_SKIP() << "runs only in the child process that OpenURLGio starts";
    ASSERT_TRUE(testsupport::installGtkBackend());
    testsupport::mainLoop();
    gtkbackend::GioURLOpener opener;
    std::optional<bool> opened;
    opener.openURL(handledURL, base::Json::object(), [&](bool success) { opened = success; });
    ASSERT_TRUE(testsupport::runUntil([&] { return opened.has_value(); }, 20));
    EXPECT_TRUE(*opened);
    EXPECT_TRUE(testsupport::runUntil([&] { return readFile(received).find('\n') != std::string::npos; }, 20));
}

// The app sets switches for its own GTK and web engine (the engine's DMA-BUF renderer, GTK's GL):
// a browser it opens must not inherit them, while a value the user gave passes on as the rest of
// the environment does.
TEST(OpenURLGio, HandlerDoesNotInheritWhatTheAppSetForItsEngine)
{
    struct {
        const char* variable;
        const char* name;
        const char* userValue;
        const char* handlerSees;
    } cases[] = {
        { "WEBKIT_DISABLE_DMABUF_RENDERER", "not set by the user", nullptr, nullptr },
        { "WEBKIT_DISABLE_DMABUF_RENDERER", "set by the user", "0", "0" },
        { "GDK_GL", "not set by the user", nullptr, nullptr },
        { "GDK_GL", "set by the user", "software-draw", "software-draw" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + ", " + c.name);
        const char* variable = c.variable;
        if (c.userValue)
            ::setenv(variable, c.userValue, 1);
        else
            ::unsetenv(variable);
        testsupport::SchemeHandler handler(handledScheme);
        auto status = handler.runChild("OpenURLGioChild.DISABLED_OpensWithTheAppsEnvironment", childMarker);
        ::unsetenv(variable);
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "child status " << *status;
        std::string environment = readFile(handler.environment());
        ASSERT_NE(environment.find("XDG_DATA_HOME="), std::string::npos) << "the handler wrote its environment";
        auto line = environment.find(std::string("\n") + variable + "=");
        if (!c.handlerSees) {
            EXPECT_EQ(line, std::string::npos) << environment;
        } else {
            ASSERT_NE(line, std::string::npos) << environment;
            EXPECT_EQ(environment.substr(line + 1, environment.find('\n', line + 1) - line - 1), std::string(variable) + "=" + c.handlerSees);
        }
    }
}

TEST(OpenURLGio, HandlerReceivesTheURL)
{
    testsupport::SchemeHandler handler(handledScheme);
    auto status = handler.runChild("OpenURLGioChild.DISABLED_OpensHandledSchemesOnly", childMarker);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "child status " << *status;
    EXPECT_EQ(readFile(handler.received()), std::string(handledURL) + "\n");
}

} // namespace

// Leaving is prompt and clean: the program exits right after its screenshot even while a
// lookup waits on a server that never answers, and a run loop that is destroyed leaves no task
// behind on the main context.
#include "gtk/GLibRunLoop.h"
#include "common/ScratchFolder.h"
#include "support/Files.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramRun.h"

#include <chrono>
#include <glib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

TEST(Exit, DestroyedRunLoopLeavesNoTaskBehind)
{
    auto ran = std::make_shared<int>(0);
    {
        gtkbackend::GLibRunLoop loop;
        loop.post([ran] { ++*ran; }, 0);
        loop.post([ran] { ++*ran; }, 0.01);
        auto cancelled = loop.post([ran] { ++*ran; }, 0.01);
        loop.cancel(cancelled);
    }
    // Whatever the context still holds runs now; none of it may be the loop's.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(*ran, 0);
    EXPECT_EQ(ran.use_count(), 1) << "the tasks were released with their sources";
}

TEST(Exit, ScreenshotRunEndsWhileALookupWaits)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs a display (ctest runs under xvfb-run)";
    testsupport::LocalHttpServer server;
    server.setResponse("/page.html", testsupport::HttpResponse("<html><body>stored page</body></html>"));
    server.setResponse("/real", testsupport::HttpResponse().withoutAnswer());
    testsupport::ScratchFolder scratch("exit");
    const fs::path& root = scratch.path();
    testsupport::prepareProgramRoot(root);
    // A stored real address loads at once; the background refresh of it never gets an answer.
    testsupport::writeFile(root / "bundle" / "config.json",
        nlohmann::json({ { "url", server.url("/real") }, { "isLoadRealAddressByUrl", true } }).dump());
    testsupport::writeFile(root / "config" / "siteshell" / "com.example.siteshell.demo.json",
        nlohmann::json({ { "KXRealURL", server.url("/page.html") } }).dump());

    // The lookup's own time-out is a minute: a run that waited for it would be killed here.
    EXPECT_EQ(testsupport::runProgramWithScreenshot(root, 20), 0);
    EXPECT_TRUE(fs::exists(root / "shot.png"));
    EXPECT_EQ(server.requestsFor("/real").size(), 1u) << "the refresh was running at exit";
    server.stop();
}

} // namespace

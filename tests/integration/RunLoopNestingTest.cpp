// A nested wait on the GLib run loop (a synchronous script waiting for the engine) lets GLib's
// own sources run but holds the main queue's tasks and timers that come due meanwhile; they run
// afterwards, in their order, and a held task can still be cancelled.
#include "gtk/GLibRunLoop.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(RunLoopNesting, NestedWaitHoldsQueuedWorkUntilItEnds)
{
    gtkbackend::GLibRunLoop loop;
    std::vector<std::string> ran;
    bool engineAnswered = false;
    std::vector<std::string> ranWhileWaiting;
    base::TaskId cancelled = 0;

    loop.post([&] {
        ran.push_back("waiting task");
        // The engine's answer comes through a plain GLib source, as WebKit's replies do.
        g_timeout_add(
            60, [](gpointer data) -> gboolean {
                *static_cast<bool*>(data) = true;
                return G_SOURCE_REMOVE;
            },
            &engineAnswered);
        loop.post([&] { ran.push_back("posted while waiting"); }, 0);
        cancelled = loop.post([&] { ran.push_back("cancelled while held"); }, 0);
        // The engine's event handler cancels a task held meanwhile.
        struct Cancel {
            gtkbackend::GLibRunLoop* loop;
            base::TaskId id;
        };
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, 10, [](gpointer data) -> gboolean {
            auto* cancel = static_cast<Cancel*>(data);
            cancel->loop->cancel(cancel->id);
            return G_SOURCE_REMOVE; }, new Cancel { &loop, cancelled }, [](gpointer data) { delete static_cast<Cancel*>(data); });
        EXPECT_TRUE(loop.runNestedUntil([&] { return engineAnswered; }, 10)) << "the engine's own source ran";
        ranWhileWaiting = ran;
        ran.push_back("waiting task done");
    },
        0);
    loop.post([&] { ran.push_back("queued before"); }, 0);
    loop.post([&] { ran.push_back("timer"); }, 0.02);

    ASSERT_TRUE(loop.runUntil([&] { return ran.size() >= 5; }, 10));
    loop.runUntil([] { return false; }, 0.1);
    EXPECT_EQ(ranWhileWaiting, std::vector<std::string> { "waiting task" });
    EXPECT_EQ(ran, (std::vector<std::string> { "waiting task", "waiting task done", "queued before", "posted while waiting", "timer" }));
}

} // namespace

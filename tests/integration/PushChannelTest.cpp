// The push channel on a session bus of the test's own: another start hands over what a push
// file may hold and no more; a bigger envelope is refused unread, with the reason sent back.
#include "gtk/DBusPush.h"
#include "support/GtkTestLoop.h"
#include "support/SessionBus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t limit = 4 << 20;

struct SizeCase {
    std::size_t size;
    bool delivered;
};

const SizeCase sizes[] = { { 100, true }, { limit, true }, { limit + 1, false }, { 4 * limit, false } };

// One bus for the whole table: a process keeps the first session bus it connects to.
TEST(PushChannel, EnvelopesOverTheLimitAreRefusedUnread)
{
    testsupport::PrivateSessionBus bus;
    if (!bus.valid())
        GTEST_SKIP() << "no dbus-daemon";
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    ASSERT_TRUE(testsupport::installGtkBackend()) << "no display";
    const std::string name = gtkbackend::pushChannelBusName("test.push.sizes");
    std::vector<std::size_t> received;
    gtkbackend::InstanceHandlers handlers;
    handlers.maximumPushSize = limit;
    handlers.deliverPush = [&](const std::string& text) {
        received.push_back(text.size());
        return std::string();
    };
    ASSERT_EQ(gtkbackend::claimInstance(name, handlers), gtkbackend::InstanceClaim::Claimed);

    for (const SizeCase& row : sizes) {
        SCOPED_TRACE(row.size);
        received.clear();
        // The sender waits for its answer, so it is another thread while this one serves.
        std::atomic<bool> done { false };
        std::optional<gtkbackend::PushForward> outcome;
        std::string error;
        std::thread sender([&] {
            for (int attempt = 0; attempt < 100; ++attempt) {
                error.clear();
                outcome = gtkbackend::forwardPushToRunningInstance(name, std::string(row.size, 'x'), error);
                if (outcome != gtkbackend::PushForward::NoRunningInstance)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            done = true;
        });
        bool answered = testsupport::runUntil([&] { return done.load(); }, 30);
        sender.join();
        ASSERT_TRUE(answered);
        if (row.delivered) {
            EXPECT_EQ(outcome, gtkbackend::PushForward::Delivered) << error;
            EXPECT_EQ(received, std::vector<std::size_t> { row.size });
        } else {
            EXPECT_EQ(outcome, gtkbackend::PushForward::Refused);
            EXPECT_EQ(error, "a push of " + std::to_string(row.size) + " bytes is more than " + std::to_string(limit));
            EXPECT_TRUE(received.empty());
        }
    }
}

} // namespace

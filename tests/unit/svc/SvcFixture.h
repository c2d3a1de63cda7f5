#pragma once

// A fresh test backend for the outside-service tests: manual clock, recording URL opener,
// settable reachability, empty service log and overlay, and a configuration of the case's keys.
#include "../BackendFixture.h"
#include "services/ServiceLog.h"

namespace svctest {

class ServiceTest : public unittest::BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        services::ServiceLog::clear();
        configure(base::Json::object());
    }
};

// The overlay shows `text` as an info message until `seconds` have passed, and not after.
inline void expectInfoFor(testbackend::ManualRunLoop& loop, const std::string& text, double seconds)
{
    EXPECT_TRUE(ui::ProgressOverlay::isVisible());
    EXPECT_EQ(ui::ProgressOverlay::kind(), ui::ProgressOverlay::Kind::Info);
    EXPECT_EQ(ui::ProgressOverlay::status(), text);
    loop.advance(seconds - 0.05);
    EXPECT_TRUE(ui::ProgressOverlay::isVisible()) << "gone before " << seconds << " s";
    loop.advance(0.1);
    EXPECT_FALSE(ui::ProgressOverlay::isVisible()) << "still there after " << seconds << " s";
}

} // namespace svctest
